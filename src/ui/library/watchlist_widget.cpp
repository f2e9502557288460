/*
 * Shows the watchlist rows as cards in a grid and lets the user remove an entry or move it to
 * Inventory. A card only reports clicks through its signals; the widget asks, writes to the
 * database and then refreshes. Refreshing reads all rows and, if they differ from those shown,
 * replaces every card while keeping the scroll position. Moving an entry saves the injectable
 * first and deletes the watchlist row second, so a failure in between leaves the entry in both
 * places rather than in neither.
 */
#include "ui/library/watchlist_widget.h"

#include "database/database.h"
#include "formats/dates.h"
#include "styles.h"
#include "ui/common/record_values.h"
#include "ui/common/page_parts.h"
#include "ui/common/card_grid.h"
#include "ui/common/card_parts.h"
#include "ui/common/user_actions.h"
#include "ui/common/prompts.h"
#include "ui/library/injectables_dialog.h"
#include "ui/common/read_failure.h"
#include "ui/common/refresh_hold.h"
#include "ui/common/scroll_keeper.h"

#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

namespace ui {

namespace {

const QString SCREEN_STYLE = themed(R"(
QFrame#WatchCard { background-color: {card}; border: 1px solid {border}; border-radius: 18px; }
QFrame#WatchCard:hover { border: 1px solid {accent}; background-color: {raised}; }
QFrame#WatchCard QLabel { background: transparent; }
QLabel#WatchName { color: {bright}; font-size: 16px; font-weight: 800; }
QLabel#WatchNote { color: {watch_note}; font-size: 13px; }
QPushButton#MoveBtn {
    background-color: {accent_tint}; color: {accent}; border: 1px solid {accent}; border-radius: 10px; padding: 7px 12px;
    font-weight: bold;
}
QPushButton#MoveBtn:hover { background-color: {accent_tint_hover}; }
QPushButton#RemoveBtn {
    background-color: {remove_button}; color: {remove}; border: 1px solid {remove}; border-radius: 10px; padding: 7px 12px;
    font-weight: bold;
}
QPushButton#RemoveBtn:hover { background-color: {remove_hover}; }
QScrollArea { border: none; }
)");

const QString WATCHLIST_FAILURE = QStringLiteral("Could not update the watchlist");

QString row_name(const db::Record& row) {
    return row.value(key("peptide_name")).toString();
}

} // namespace

// Blank input gives an empty string, which the card takes as "no line". Otherwise the stored time
// is turned into local time before the date is taken: 23:30 UTC on 5 March is 01:30 on 6 March at
// UTC+2, so the 6th is shown.
QString watchlist_added_text(const QVariant& created_at) {
    const QString stored = created_at.toString().trimmed();
    if (stored.isEmpty())
        return {};
    // The engine writes UTC; the user's calendar day is the local one.
    const QDateTime moment = formats::local_time_of_stored_utc(stored);
    if (moment.isValid())
        return QStringLiteral("Added ") + formats::pretty_date(moment.date());
    // The text could not be read as a time, so its first ten characters, the length of a
    // YYYY-MM-DD date, are used without any shift to local time.
    return QStringLiteral("Added ") + formats::pretty_date(stored.left(10));
}

WatchlistCard::WatchlistCard(const db::Record& row, QWidget* parent) : QFrame(parent), m_row(row) {
    QVBoxLayout* layout = card_layout(this, QStringLiteral("WatchCard"), 0, 8);
    layout->addWidget(text_label(row_name(row), QStringLiteral("WatchName"), this));
    const QString note = row.value(key("note")).toString().trimmed();
    // A note of nothing but blanks counts as none, the same test that remove() uses for its
    // question.
    if (!note.isEmpty())
        layout->addWidget(text_label(note, QStringLiteral("WatchNote"), this));
    const QString added = watchlist_added_text(row.value(key("created_at")));
    if (!added.isEmpty())
        layout->addWidget(text_label(added, QStringLiteral("MutedText"), this));
    // Pushes the buttons to the bottom edge, so they line up across a row when one card has a note
    // and the other has not.
    layout->addStretch(1);
    m_move = card_button(QStringLiteral("📦 Move to Inventory"), QStringLiteral("MoveBtn"), this);
    m_remove = card_button(QStringLiteral("🗑️ Remove"), QStringLiteral("RemoveBtn"), this);
    layout->addLayout(card_button_row({m_move, m_remove}));
    // The slots behind these signals can refresh the grid and so replace this card. The row they
    // work on must therefore not depend on m_row staying alive.
    emit_copy_on_click(m_move, this, m_row, &WatchlistCard::move_requested);
    emit_copy_on_click(m_remove, this, m_row, &WatchlistCard::remove_requested);
}

WatchlistWidget::WatchlistWidget(QWidget* parent) : QWidget(parent) {
    setStyleSheet(SCREEN_STYLE);
    QVBoxLayout* layout = page_layout(this);
    layout->setSpacing(12);
    layout->addWidget(text_label(QStringLiteral("👀 Watchlist"), QStringLiteral("AppTitle"), this, false));
    layout->addWidget(text_label(QStringLiteral("Peptides you're considering but haven't purchased yet. Add them "
                                                "from either subtab of Peptide Library, then move them into "
                                                "Inventory here once you actually buy something."),
                                 QStringLiteral("Subtitle"), this));
    const CardGrid grid = card_grid(this, COLUMNS, QStringLiteral("watchlist_scroll"));
    m_scroll = grid.scroll;
    m_grid = grid.grid;
    m_grid->setSpacing(12);
    layout->addWidget(m_scroll, 1);
    // Comes last because the read fills m_grid and needs m_scroll, both set just above.
    refresh();
}

QList<WatchlistCard*> WatchlistWidget::cards() const {
    // The grid itself is the only record of the cards, so there is no second list to keep in step
    // when it is reset.
    return grid_cards<WatchlistCard>(m_grid);
}

void WatchlistWidget::clear_grid() {
    reset_grid(m_grid);
}

void WatchlistWidget::refresh() {
    if (postpone_refresh(this, [this] { refresh(); }))
        return;
    read_or_keep(this, m_memo, [this] { read_and_show(); });
}

void WatchlistWidget::read_and_show() {
    if (m_memo.unmoved())
        return;
    const db::Records rows = db::get_watchlist();
    // Whole rows are compared, so an edited note triggers a rebuild as much as an added or removed
    // entry does. Equal rows leave the existing cards in place.
    if (same_as_shown(m_shown, rows))
        return;

    // Created before the grid is cleared, while the old scroll position can still be read, and
    // alive until the new content is in, on the early return for an empty list too.
    const ScrollKeeper keep(m_scroll);
    clear_grid();
    if (rows.isEmpty()) {
        show_grid_message(m_grid,
                          QStringLiteral("Nothing on your watchlist yet. Add peptides you're considering from either "
                                         "subtab of Peptide Library."),
                          COLUMNS);
        return;
    }
    fill_card_grid(m_grid, rows, [this](const db::Record& row, QWidget* host) {
        auto* card = new WatchlistCard(row, host);
        connect(card, &WatchlistCard::move_requested, this, &WatchlistWidget::move_to_inventory);
        connect(card, &WatchlistCard::remove_requested, this, &WatchlistWidget::remove);
        // Shown now rather than by the layout's queued show: the scroll area
        // would otherwise measure a grid of hidden cards first and scroll to the top.
        card->show();
        return card;
    });
}

void WatchlistWidget::remove(const db::Record& row) {
    const QString name = row_name(row);
    QString question = QStringLiteral("Remove %1 from your Watchlist?").arg(name);
    // The extra sentence appears only when the card shows a note, so the question mentions just
    // what the user can see being lost.
    if (!row.value(key("note")).toString().trimmed().isEmpty())
        question += QStringLiteral(" Its note will be deleted too.");
    // Taken out before the question is asked; the lambda then needs only the number, not the row.
    const qint64 id = row.value(key("id")).toLongLong();
    // The grid is refreshed only if ask_and_run returns true; otherwise the cards stay as they
    // are.
    if (ask_and_run(this, QStringLiteral("Remove from Watchlist?"), question, WATCHLIST_FAILURE,
                    [id] { db::remove_from_watchlist(id); }))
        refresh();
}

void WatchlistWidget::move_to_inventory(const db::Record& row) {
    const QString name = row_name(row);
    {
        // Covers the dialog and the removal, so the grid is not rebuilt between the two writes.
        // The block closes before refresh() below, which this hold would otherwise put off.
        const RefreshHold hold;
        InjectableDialog dialog(this);
        dialog.set_name(name);
        // Cancelling the dialog leaves the watchlist row untouched.
        if (dialog.exec() != QDialog::Accepted)
            return;
        try {
            // Runs only after the dialog was accepted. Doing it earlier would lose the entry if
            // the user then cancelled.
            db::remove_from_watchlist(row.value(key("id")).toLongLong());
        } catch (const std::exception& error) {
            // The injectable is stored; say so, and why the entry is still listed.
            prompts::warning(this, WATCHLIST_FAILURE,
                             QStringLiteral("%1 was added to your Inventory but is still on the Watchlist: %2")
                                 .arg(name, QString::fromUtf8(error.what())));
            return;
        }
    }
    // Comes before the message, so the list behind it no longer shows the moved entry.
    refresh();
    prompts::information(this, QStringLiteral("Moved to Inventory"),
                         QStringLiteral("%1 was added to your Inventory and removed from the Watchlist.").arg(name));
}

} // namespace ui
