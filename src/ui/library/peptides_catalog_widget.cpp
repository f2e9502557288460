/*
 * Shows the entries of tvx::PEPTIDE_LIBRARY as cards that can be searched, filtered by category
 * and added to Inventory or the Watchlist. The entries are program data; the database only
 * supplies the names that decide each card's status line. Cards are built in stages, so status and
 * filter are applied in two places: by the builder for a new card, and by read_and_show and
 * filter_items for those that exist. m_cards and m_shown run in parallel and must grow together.
 * After an add that gave a result, handle_add refreshes the status lines.
 */
#include "ui/library/peptides_catalog_widget.h"

#include "database/database.h"
#include "styles.h"
#include "ui/common/record_values.h"
#include "ui/common/screen_styles.h"
#include "ui/common/page_parts.h"
#include "ui/common/card_parts.h"
#include "formats/icons.h"
#include "ui/library/peptide_add_helper.h"
#include "ui/common/read_failure.h"
#include "ui/common/refresh_hold.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

namespace ui {

namespace {

const QString SCREEN_STYLE = card_frame_style(QStringLiteral("LibraryCard")) + themed(R"(
QFrame#LibraryCard QLabel { background: transparent; }
QLabel#LibraryName { color: {bright}; font-size: 15px; font-weight: bold; }
QLabel#LibraryCategory { color: {muted_dim}; font-size: 11px; }
QLabel#LibraryBenefit { color: {accent}; font-size: 11px; }
QScrollArea { border: none; }
)") + add_entry_button_style(QStringLiteral("AddCardBtn"));

const QString STATUS_IN_INVENTORY = themed("color: {success}; font-size: 10px; font-style: italic;");
// Used both for entries on the watchlist and for those in neither list.
const QString STATUS_OTHER = themed("color: {disabled}; font-size: 10px; font-style: italic;");

} // namespace

PeptideLibraryCard::PeptideLibraryCard(const tvx::LibraryEntry& entry, bool in_inventory, bool on_watchlist,
                                       AddHandler on_add, QWidget* parent)
    : QFrame(parent), m_entry(entry) {
    setObjectName(QStringLiteral("LibraryCard"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(12);
    QVBoxLayout* column = entry_text_column(entry, formats::get_library_icon(entry.category, true), this);
    // Starts empty; set_status at the end of the constructor fills in text and colour.
    m_status = text_label(QString(), QStringLiteral("LibraryStatus"), this);
    column->addWidget(m_status);
    layout->addLayout(column, 1);

    m_add = add_entry_button(entry.name, QStringLiteral("AddCardBtn"), 34, this);
    layout->addWidget(m_add, 0, Qt::AlignVCenter);
    // The handler gets its own copy: the flow outlives nothing of this card.
    connect(m_add, &QPushButton::clicked, this, [this, on_add] { on_add(tvx::LibraryEntry(m_entry)); });
    set_status(in_inventory, on_watchlist);
}

// Rebuilds the whole line each time, so it can be called repeatedly. The supply text comes first,
// then at most one mark: an entry that is both in inventory and on the watchlist shows only the
// inventory mark.
void PeptideLibraryCard::set_status(bool in_inventory, bool on_watchlist) {
    m_in_inventory = in_inventory;
    QStringList parts{supply_text(m_entry)};
    if (in_inventory)
        parts << QStringLiteral("✓ In Inventory");
    else if (on_watchlist)
        parts << QStringLiteral("👀 On Watchlist");
    m_status->setText(parts.join(QStringLiteral("   •   ")));
    m_status->setStyleSheet(in_inventory ? STATUS_IN_INVENTORY : STATUS_OTHER);
}

PeptidesCatalogWidget::PeptidesCatalogWidget(QWidget* parent) : QWidget(parent) {
    setStyleSheet(SCREEN_STYLE);
    QVBoxLayout* layout = page_layout(this);
    layout->setSpacing(12);
    layout->addWidget(text_label(QStringLiteral("🧬 Peptides"), QStringLiteral("AppTitle"), this, false));
    layout->addWidget(text_label(QStringLiteral("Every peptide, blend, vitamin, and reconstitution supply in the "
                                                "built-in library. Use + on any entry to add it to Inventory or your "
                                                "Watchlist."),
                                 QStringLiteral("Subtitle"), this));
    m_filter = library_filter_row(this);
    layout->addLayout(m_filter.row);
    m_count = text_label(QString(), QStringLiteral("MutedText"), this);
    layout->addWidget(m_count);

    ScrollColumn cards = scroll_column(this, 8, QStringLiteral("catalog_scroll"));
    layout->addWidget(cards.scroll, 1);
    connect(m_filter.search, &QLineEdit::textChanged, this, &PeptidesCatalogWidget::filter_items);
    connect(m_filter.category, &QComboBox::currentTextChanged, this, &PeptidesCatalogWidget::filter_items);
    // Both calls come before the builder is set up. No card exists yet, so filter_items mainly
    // sets the count, and refresh reads the names the builder looks up in m_shown_names.
    filter_items();
    refresh();

    // A card built later shows the status and filter of its moment.
    const PeptideLibraryCard::AddHandler add = [this](const tvx::LibraryEntry& entry) { handle_add(entry); };
    QWidget* host = cards.host;
    m_staged = cards.finish_staged(static_cast<int>(tvx::PEPTIDE_LIBRARY.size()), [this, add, host](int index) {
        const tvx::LibraryEntry& entry = tvx::PEPTIDE_LIBRARY.at(index);
        // Starts with neither status, which is what the card keeps if no names have been read yet.
        // A later read_and_show then corrects it along with the others.
        auto* card = new PeptideLibraryCard(entry, false, false, add, host);
        if (m_shown_names) {
            // The same key as in read_and_show, so a card gets the same status whichever of the
            // two sets it.
            const QString name = tvx::library_key(entry.name);
            card->set_status(m_shown_names->first.contains(name), m_shown_names->second.contains(name));
        }
        const bool shown = m_filter.matches(entry);
        card->setVisible(shown);
        m_cards.append(card);
        // Appended together with the card: shown_cards uses one index for both lists, so a missing
        // entry would shift every later answer.
        m_shown.append(shown);
        return card;
    });
}

const QList<PeptideLibraryCard*>& PeptidesCatalogWidget::cards() const {
    // Completes the build even though the getter is const; the builder appends to m_cards through
    // its own pointer to the widget.
    m_staged->finish();
    return m_cards;
}

// Goes by m_shown rather than by the widgets' visibility, because Qt reports a child as not
// visible while its page is hidden. The build is finished first, or matching cards not yet made
// would be left out.
QList<PeptideLibraryCard*> PeptidesCatalogWidget::shown_cards() const {
    m_staged->finish();
    QList<PeptideLibraryCard*> shown;
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        if (m_shown.at(i))
            shown.append(m_cards.at(i));
    }
    return shown;
}

void PeptidesCatalogWidget::refresh() {
    // When the refresh is put off, this call ends here and the lambda is what starts it again
    // later.
    if (postpone_refresh(this, [this] { refresh(); }))
        return;
    // The library itself is program data and stays browsable; only the status
    // lines wait for a read that works.
    read_or_keep(this, m_memo, [this] { read_and_show(); });
}

void PeptidesCatalogWidget::read_and_show() {
    if (m_memo.unmoved())
        return;
    // Both queries finish before any card is touched, so an exception from the second cannot leave
    // the cards half updated.
    const QSet<QString> inventory = folded_names(db::get_injectable_medications(), key("name"));
    const QSet<QString> watchlist = folded_names(db::get_watchlist(), key("peptide_name"));
    // Sets of names are compared, not rows. If two inventory rows share a name and one goes, the
    // sets stay equal and the cards need no update.
    if (same_as_shown(m_shown_names, std::pair(inventory, watchlist)))
        return;
    // The cards stay; only their status lines follow the store.
    for (PeptideLibraryCard* card : m_cards) {
        const QString name = tvx::library_key(card->entry().name);
        card->set_status(inventory.contains(name), watchlist.contains(name));
    }
    filter_items();
}

void PeptidesCatalogWidget::filter_items() {
    apply_filter(m_filter, m_cards, m_shown);
    // Counts over the library rather than the cards, since some cards may not be built yet. If 30
    // of 100 entries match while only 10 cards exist, the text still reads "30 of 100 peptides".
    const auto shown = std::count_if(tvx::PEPTIDE_LIBRARY.begin(), tvx::PEPTIDE_LIBRARY.end(),
                                     [this](const tvx::LibraryEntry& entry) { return m_filter.matches(entry); });
    m_count->setText(QStringLiteral("%1 of %2 peptides").arg(shown).arg(tvx::PEPTIDE_LIBRARY.size()));
}

// Three outcomes: no result changes nothing, INVENTORY emits the signal and refreshes, and any
// other result only refreshes.
void PeptidesCatalogWidget::handle_add(const tvx::LibraryEntry& entry) {
    std::optional<QString> result;
    {
        // Held just for the prompt. The block ends before refresh() below, so that this hold does
        // not put that refresh off as well; result is declared outside to survive it.
        const RefreshHold hold;
        result = prompt_add_peptide(entry.name, this, entry);
    }
    if (result == INVENTORY)
        Q_EMIT added_to_inventory();
    if (result)
        refresh();
}

} // namespace ui
