/*
 * Shows archived records as side-by-side columns of cards and carries out their Restore and Delete
 * buttons. A refresh reads four record lists from the store, writes the count line, and rebuilds
 * the columns only when the lists differ from what is shown. Each card's signals are connected
 * together with a kind string, by which restore and remove pick the question and the store call. A
 * confirmed action ends in another refresh, so cards change by reading the store again, not by
 * editing them in place.
 */
#include "ui/records/archived_vials_widget.h"

#include "database/database.h"
#include "formats/numbers.h"
#include "styles.h"
#include "ui/common/record_values.h"
#include "ui/common/page_parts.h"
#include "ui/common/card_parts.h"
#include "ui/common/elided_label.h"
#include "ui/common/user_actions.h"
#include "ui/common/layout_helpers.h"
#include "ui/common/prompts.h"
#include "ui/records/archived_vials_cards.h"
#include "ui/common/read_failure.h"
#include "ui/common/refresh_hold.h"
#include "ui/common/scroll_keeper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

namespace ui {

namespace {

const QString SCREEN_STYLE = themed(R"(
QFrame#ArchivedCard { background-color: {archived_card}; border: 1px solid {rule}; border-radius: 18px; }
QFrame#ArchivedCard:hover { border: 1px solid {archived_hover_border}; background-color: {archived_hover}; }
QFrame#ArchivedCard QLabel { background: transparent; }
QPushButton {
    background-color: {control}; color: {text_soft}; border: 1px solid {border_raised}; border-radius: 10px; padding: 7px 10px;
}
QPushButton:hover { border: 1px solid {accent}; background-color: {selection}; }
)");

// The kinds of archived rows, each with its display name, questions and store operations.
const QString FRIDGE = QStringLiteral("fridge");
const QString INJECTABLE = QStringLiteral("injectable");
const QString ROOM_TEMP = QStringLiteral("room_temp");
// Finished-bottle records have a kind for deletion only: restore has no branch for it, and their
// column is built without the restore connection.
const QString COMPLETION = QStringLiteral("completion");

QString display_name(const db::Record& row, const QString& kind) {
    if (kind == FRIDGE)
        return row.value(key("peptide_name")).toString();
    if (kind == ROOM_TEMP)
        return text_or(row.value(key("display_name")), row.value(key("name")).toString());
    return row.value(key("name")).toString();
}

qint64 id_of(const db::Record& row) {
    return row.value(key("id")).toLongLong();
}

} // namespace

QString archive_count_text(const ArchiveContents& contents) {
    // One part per column shown, named as its heading; finished-bottle records
    // are shown (and so counted) only beside something archived.
    const bool any =
        !contents.fridge_vials.isEmpty() || !contents.injectables.isEmpty() || !contents.room_temp_items.isEmpty();
    // The parts follow the order of the columns on screen. With 2 fridge vials, no injectables, 1
    // room-temperature item and 3 finished-bottle records, the total is 6 and three parts follow
    // it. With only the 3 records, any is false, their count becomes 0 and the text is the bare
    // total of 0.
    const QList<QPair<qsizetype, QString>> columns = {
        {contents.fridge_vials.size(), QStringLiteral("fridge vial")},
        {contents.injectables.size(), QStringLiteral("injectable")},
        {contents.room_temp_items.size(), QStringLiteral("room temp item")},
        {any ? contents.completions.size() : 0, QStringLiteral("room temp vial")},
    };
    qsizetype total = 0;
    QStringList parts;
    for (const auto& [count, noun] : columns) {
        total += count;
        if (count > 0)
            parts << formats::counted(double(count), noun);
    }
    QString text = formats::counted(double(total), QStringLiteral("archived item"));
    if (total > 0)
        text += QStringLiteral("  (%1)").arg(parts.join(QStringLiteral(", ")));
    return text;
}

ArchivedVialsWidget::ArchivedVialsWidget(QWidget* parent) : QWidget(parent) {
    setStyleSheet(SCREEN_STYLE);
    auto* layout = page_layout(this);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(4);
    titles->addWidget(text_label(QStringLiteral("📁 Archived Vials"), QStringLiteral("AppTitle"), this, false));
    titles->addWidget(text_label(QStringLiteral("Completed, finished, or manually archived fridge vials and "
                                                "injectables. All data is preserved."),
                                 QStringLiteral("Subtitle"), this));
    layout->addLayout(titles);
    m_count = text_label(QString(), QStringLiteral("MutedText"), this);
    layout->addWidget(m_count);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("ArchiveScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    auto* host = new QWidget(m_scroll);
    host->setObjectName(QStringLiteral("ArchiveList"));
    m_list = new QVBoxLayout(host);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(14);
    m_scroll->setWidget(host);
    layout->addWidget(m_scroll, 1);
    // Must come last: the refresh writes to m_count, m_scroll and m_list, so they have to exist by
    // now.
    refresh();
}

QStringList ArchivedVialsWidget::column_headings() const {
    QStringList headings;
    for (const QLabel* label : m_headings)
        headings << label->text();
    return headings;
}

// The cards may still be the old ones on return: when postpone_refresh takes the call, it is left
// with a callback that runs this refresh again.
void ArchivedVialsWidget::refresh() {
    if (postpone_refresh(this, [this] { refresh(); }))
        return;
    read_or_keep(this, m_memo, [this] { read_and_show(); });
}

// Reads everything first and shows it afterwards. An exception from one of the four reads leaves
// the function before the count line or a card is touched, so the old screen stays whole.
void ArchivedVialsWidget::read_and_show() {
    if (m_memo.unmoved())
        return;
    ArchiveContents contents;
    contents.fridge_vials = db::get_archived_fridge_vials();
    contents.injectables = db::get_archived_injectable_medications();
    contents.room_temp_items = db::get_archived_room_temp_items();
    contents.completions = db::get_supply_completion_logs(100);
    m_count->setText(archive_count_text(contents));
    if (same_as_shown(m_shown, contents))
        return;
    // A named local, so it lives until the function ends and spans the whole rebuild, in which all
    // cards are taken out and made again.
    const ScrollKeeper keep(m_scroll);
    rebuild(contents);
}

// Adds one column, heading first and cards below. An empty list adds nothing, not even a heading,
// so the other columns share its width. Headings and cards are appended to m_headings and m_cards,
// which rebuild must have cleared before.
template <typename Card>
void ArchivedVialsWidget::add_column(QLayout* row, const QString& heading, const db::Records& rows, bool restorable) {
    if (rows.isEmpty())
        return;
    QWidget* host = m_scroll->widget();
    auto* column = new QVBoxLayout();
    column->setSpacing(10);
    // One line: a heading that wraps reads as two headings over a narrow column,
    // and one that keeps its width makes the four columns scroll sideways.
    auto* title = new ElidedLabel(QStringLiteral("%1  (%2)").arg(heading).arg(rows.size()), host);
    title->setObjectName(QStringLiteral("SectionTitle"));
    m_headings << title;
    column->addWidget(title);
    // The kind follows from the card type at compile time, so a column cannot pair cards of one
    // type with the actions of another. A new card type without its own test here would be treated
    // as a completion record.
    const QString kind = std::is_same_v<Card, ArchivedCard>             ? FRIDGE
                         : std::is_same_v<Card, ArchivedInjectableCard> ? INJECTABLE
                         : std::is_same_v<Card, ArchivedRoomTempCard>   ? ROOM_TEMP
                                                                        : COMPLETION;
    for (const db::Record& record : rows) {
        auto* card = new Card(record, host);
        if (restorable)
            connect(card, &ArchiveCardBase::restore_requested, this,
                    [this, kind](const db::Record& r) { restore(r, kind); });
        connect(card, &ArchiveCardBase::delete_requested, this, [this, kind](const db::Record& r) { remove(r, kind); });
        column->addWidget(card);
        m_cards << card;
    }
    column->addStretch(1);
    // The cast is unchecked, so row must be a QHBoxLayout; QLayout itself has no addLayout with a
    // stretch factor. The equal factor of 1 makes the columns share the width evenly, whether two
    // or four are shown.
    static_cast<QHBoxLayout*>(row)->addLayout(column, 1);
}

void ArchivedVialsWidget::rebuild(const ArchiveContents& contents) {
    // The pointer lists are emptied before the layout is cleared, so neither can hand out a
    // heading or card that is being taken down.
    m_headings.clear();
    m_cards.clear();
    clear_layout(m_list);

    QWidget* host = m_scroll->widget();
    if (contents.fridge_vials.isEmpty() && contents.injectables.isEmpty() && contents.room_temp_items.isEmpty()) {
        // Completion records are listed only beside something archived.
        m_list->addWidget(text_label(QStringLiteral("No archived items yet. Vials auto-archive when remaining drops "
                                                    "to 0, or archive manually from the Fridge or Injectables tabs."),
                                     QStringLiteral("MutedText"), host));
        m_list->addStretch(1);
        return;
    }
    auto* row = new QHBoxLayout();
    row->setSpacing(14);
    // The order of these calls is the order on screen, and also that of column_headings(), cards()
    // and the parts of the count line.
    add_column<ArchivedCard>(row, QStringLiteral("🧊 Fridge Vials"), contents.fridge_vials, true);
    add_column<ArchivedInjectableCard>(row, QStringLiteral("💉 Archived Injectables"), contents.injectables, true);
    add_column<ArchivedRoomTempCard>(row, QStringLiteral("🌡️ Room Temp Items"), contents.room_temp_items, true);
    add_column<CompletionCard>(row, QStringLiteral("🌡️ Room Temp Vials"), contents.completions, false);
    m_list->addLayout(row);
    m_list->addStretch(1);
}

// Asks, then runs the store call of the row's kind. The id goes into the action by value and row
// is not read after the question, which matters because the refresh may take down the card it came
// from. A kind without a branch asks nothing and leaves yes false.
void ArchivedVialsWidget::restore(const db::Record& row, const QString& kind) {
    const QString name = display_name(row, kind);
    const qint64 id = id_of(row);
    bool yes = false;
    if (kind == FRIDGE)
        yes = ask_and_run(this, QStringLiteral("Restore vial?"),
                          QStringLiteral("Move %1 back to the active Fridge?").arg(name),
                          QStringLiteral("Could not restore vial"), [id] { db::unarchive_fridge_vial(id); });
    else if (kind == INJECTABLE)
        yes = ask_and_run(this, QStringLiteral("Restore injectable?"),
                          QStringLiteral("Move %1 back to active Injectables?").arg(name),
                          QStringLiteral("Could not restore injectable"),
                          [id] { db::unarchive_injectable_medication(id); });
    else if (kind == ROOM_TEMP)
        yes = ask_and_run(this, QStringLiteral("Restore item?"),
                          QStringLiteral("Move %1 back to active Room Temp Items?").arg(name),
                          QStringLiteral("Could not restore item"), [id] { db::unarchive_room_temp_item(id); });
    if (yes)
        refresh();
}

void ArchivedVialsWidget::remove(const db::Record& row, const QString& kind) {
    const qint64 id = id_of(row);
    bool yes = false;
    if (kind == COMPLETION) {
        yes = ask_and_run(this, QStringLiteral("Delete record?"),
                          QStringLiteral("Remove this completion record? This cannot be undone."),
                          QStringLiteral("Could not delete record"), [id] { db::delete_supply_completion_log(id); });
    } else {
        // These three kinds share one question and differ only in the store call. The last branch
        // takes whatever is neither fridge nor injectable and deletes it as a room-temperature
        // item, so a new kind needs its own branch before it.
        std::function<void()> action;
        if (kind == FRIDGE)
            action = [id] { db::delete_fridge_vial(id); };
        else if (kind == INJECTABLE)
            action = [id] { db::delete_injectable_medication(id); };
        else
            action = [id] { db::delete_supply_item_permanent(id); };
        yes = ask_and_run(this, QStringLiteral("Permanently delete?"),
                          QStringLiteral("Permanently delete %1? This cannot be undone.").arg(display_name(row, kind)),
                          QStringLiteral("Could not delete item"), action);
    }
    if (yes)
        refresh();
}

} // namespace ui
