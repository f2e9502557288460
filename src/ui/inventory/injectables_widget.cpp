/*
 * Builds the page of injectable products: one store read supplies the rows, from which the
 * low-stock total and a card for each product are made. Cards hold their row and emit it when a
 * button is pressed; the page then runs the dialog or store call and refreshes. Adding by hand and
 * picking from the library also compare the number of products before and after, and emit
 * inventory_item_added when it rose. As refresh() may be postponed or find nothing new, that
 * comparison asks the store and not the cards.
 */
#include "ui/inventory/injectables_widget.h"

#include "database/database.h"
#include "styles.h"
#include "formats/dates.h"
#include "formats/numbers.h"
#include "clock.h"
#include "rules/stock_state.h"
#include "ui/inventory/supplies_stock.h"
#include "ui/common/summary_card.h"
#include "ui/library/injectables_dialog.h"
#include "ui/common/record_values.h"
#include "ui/common/screen_styles.h"
#include "ui/common/page_parts.h"
#include "ui/common/card_grid.h"
#include "ui/common/card_parts.h"
#include "ui/common/user_actions.h"
#include "ui/common/prompts.h"
#include "ui/library/peptide_library_dialog.h"
#include "ui/common/read_failure.h"
#include "ui/common/refresh_hold.h"
#include "ui/common/scroll_keeper.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

namespace ui {

namespace {

using ui::key;
using ui::records_of;
using ui::text_or;

const QString SCREEN_STYLE = ui::card_screen_style(QStringLiteral("ShelfCard")) + QStringLiteral(R"(
QScrollArea { border: none; }
)");

// The 8px side padding and the 1px border are repeated as numbers in the width sum of the
// InjectableCard constructor, so a change here needs one there.
const QString BENEFIT_CHIP_STYLE =
    themed("color: {accent}; font-size: 12px; font-weight: 600; border: 1px solid {accent}; "
           "border-radius: 8px; background-color: {accent_wash}; padding: 3px 8px;");

QLabel* muted(const QString& text, QWidget* parent) {
    return ui::text_label(text, QStringLiteral("MutedText"), parent);
}

} // namespace

// Returns one line of component amounts, or an empty string when there is nothing to show, which
// the card takes as a sign to leave the line out.
QString injectable_dose_breakdown(const db::Record& injectable) {
    // Without components there is nothing to break down, and asking the store
    // would read them again by id for every such card.
    if (records_of(injectable.value(key("components"))).isEmpty())
        return {};
    QStringList parts;
    try {
        const db::Records amounts = db::calculate_injectable_component_dose(injectable);
        // The limit of six counts positions, not printed parts: if two of the first six have no
        // amount, four are shown and a seventh is still left out.
        for (qsizetype i = 0; i < amounts.size() && i < 6; ++i) {
            const db::Record& entry = amounts.at(i);
            const QVariant amount = entry.value(key("amount"));
            // Skips an amount that is not set; a stored 0 is a valid value and stays in the list.
            if (!amount.isValid() || amount.isNull())
                continue;
            parts << formats::amount_text(amount, entry.value(key("unit")).toString()) + QLatin1Char(' ') +
                         entry.value(key("component_name")).toString();
        }
    } catch (const std::exception&) {
        // A failed calculation costs this card its breakdown line. Let through, the exception
        // would leave the card's constructor and stop the page from being filled.
        return {};
    }
    if (parts.isEmpty())
        return {};
    return QStringLiteral("Dose contains: ") + parts.join(QStringLiteral(" • "));
}

// The benefit, breakdown, expiry and notes labels are made only when there is text for them, so
// their pointers can stay null after construction.
InjectableCard::InjectableCard(const db::Record& injectable, QWidget* parent)
    : QFrame(parent), m_injectable(injectable) {
    auto* layout = ui::card_layout(this, QStringLiteral("ShelfCard"), 230, 8);
    layout->addWidget(ui::text_label(QStringLiteral("💉 ") + injectable.value(key("name")).toString(),
                                     QStringLiteral("SectionTitle"), this));

    const QString benefit = injectable.value(key("benefit_tag")).toString().trimmed();
    if (!benefit.isEmpty()) {
        const QString chip = QStringLiteral("✦ ") + benefit;
        m_benefit = new QLabel(chip, this);
        m_benefit->setStyleSheet(BENEFIT_CHIP_STYLE);
        m_benefit->setMaximumWidth(260);
        // A long benefit is shortened to the chip's width; the full text is the tooltip.
        m_benefit->ensurePolished();
        // The text gets 238 px: 260 less 8 px of padding on each side, 2 px for the two borders
        // and 4 px more. The measurement relies on ensurePolished() having applied the style
        // sheet's font; before that, the metrics could belong to another font.
        const QString shown = m_benefit->fontMetrics().elidedText(chip, Qt::ElideRight, 260 - 2 * 8 - 2 - 4);
        // The tooltip is set just when the text was cut, since otherwise it would repeat the chip.
        if (shown != chip) {
            m_benefit->setText(shown);
            m_benefit->setToolTip(chip);
        }
        layout->addWidget(m_benefit, 0, Qt::AlignLeft);
    }

    // The match is exact, so a missing or unknown supply type is shown as ready mixed.
    const bool dry = injectable.value(key("supply_type")).toString() == QStringLiteral("dry_powder");
    const QVariant count_value = injectable.value(key("component_count"));
    // A stored count wins, even if it is 0; the component list is counted when the row carries no
    // count.
    const qlonglong components = count_value.isValid() && !count_value.isNull()
                                     ? count_value.toLongLong()
                                     : records_of(injectable.value(key("components"))).size();
    // Serves as the fallback text and also as the value that pretty_date() is compared with below.
    // If the two wordings drift apart, a product without a date would get an "Expires: Not set"
    // line.
    const QString not_set = QStringLiteral("Not set");
    // All five texts go into one arg() call, which replaces the markers in a single pass. Chained
    // calls would also replace a "%2" that someone had typed into the category.
    m_details = muted(QStringLiteral("%1 • %2 • %3\nVial Size: %4 • Concentration: %5")
                          .arg(text_or(injectable.value(key("category")), QStringLiteral("Injectable")),
                               dry ? QStringLiteral("Dry powder / reconstitute") : QStringLiteral("Ready mixed"),
                               formats::counted(static_cast<double>(components), QStringLiteral("component")),
                               text_or(injectable.value(key("vial_size")), not_set),
                               text_or(injectable.value(key("concentration")), not_set)),
                      this);
    layout->addWidget(m_details);

    const QString breakdown = injectable_dose_breakdown(injectable);
    if (!breakdown.isEmpty()) {
        m_breakdown = muted(breakdown, this);
        layout->addWidget(m_breakdown);
    }

    // The date line gives the date; the status line says once what is wrong.
    const QVariant expiry = injectable.value(key("expiration_date"));
    if (formats::pretty_date(expiry) != not_set) {
        m_expiry = muted(QStringLiteral("Expires: ") + formats::pretty_date(expiry), this);
        layout->addWidget(m_expiry);
    }

    // Stock level and expiry are merged into one status with one severity, so the text and the
    // colour set below come from the same decision. Today's date is passed in, so the warning
    // holds for the day the card was built.
    const rules::StockStatusLine status =
        rules::stock_status_line(rules::counted_stock_level(formats::safe_float(injectable.value(key("quantity"))),
                                                            formats::safe_float(injectable.value(key("reorder_at")))),
                                 rules::expiry_warning(expiry, tvx::today()), QStringLiteral("✅ In stock"));
    m_status = ui::text_label(status.text, QStringLiteral("CardTitle"), this, false);
    // Without a severity no style is set, and the label keeps the colour of the theme.
    if (status.severity != rules::Severity::None)
        m_status->setStyleSheet(QStringLiteral("color: %1;").arg(ui::severity_colour(status.severity)));
    layout->addWidget(m_status);

    const QString notes = injectable.value(key("notes")).toString().trimmed();
    if (!notes.isEmpty()) {
        m_notes = muted(notes, this);
        layout->addWidget(m_notes);
    }
    // Takes up the spare height, which keeps the buttons at the bottom however many optional lines
    // the card has.
    layout->addStretch(1);

    auto* edit = ui::card_button(QStringLiteral("✏️ Edit"), QStringLiteral("injectable_edit"), this);
    auto* archive = ui::card_button(QStringLiteral("📁 Archive"), QStringLiteral("injectable_archive"), this);
    auto* remove = ui::card_button(QStringLiteral("🗑️ Delete"), QStringLiteral("injectable_delete"), this);
    layout->addLayout(ui::card_button_row({edit, archive, remove}));

    // These signals lead to handlers that end in refresh(), which can remove this very card from
    // the grid, so a handler should be done with the record by then.
    ui::emit_copy_on_click(edit, this, m_injectable, &InjectableCard::edit_requested);
    ui::emit_copy_on_click(archive, this, m_injectable, &InjectableCard::archive_requested);
    ui::emit_copy_on_click(remove, this, m_injectable, &InjectableCard::delete_requested);
}

// A row without an id gives 0, as QVariant does for an invalid value.
qint64 InjectableCard::injectable_id() const {
    return m_injectable.value(key("id")).toLongLong();
}

InjectablesWidget::InjectablesWidget(QWidget* parent) : QWidget(parent) {
    setStyleSheet(SCREEN_STYLE);
    auto* layout = ui::page_layout(this);

    const ui::PageHeader header = ui::page_header(
        this, QStringLiteral("💉 Injectable Medications"),
        QStringLiteral("Every product you inject, single or blended: what it holds, its dose, stock and expiry."),
        QStringLiteral("➕ Add Injectable"), QStringLiteral("add_injectable"));
    m_add_button = header.button;
    m_browse_button = ui::card_button(QStringLiteral("📚 Browse Library"), QStringLiteral("browse_library"), this);
    m_browse_button->setMinimumHeight(42);
    // Inserting at the index of the add button puts the browse button just before it. Were the add
    // button not in this row, indexOf() would give -1 and the browse button would go to the end.
    header.row->insertWidget(header.row->indexOf(m_add_button), m_browse_button, 0, Qt::AlignTop);
    layout->addLayout(header.row);

    m_count_card = new ui::SummaryCard(QStringLiteral("Injectables"), 0, this, true);
    m_low_card = new ui::SummaryCard(QStringLiteral("Low Stock"), 0, this, true);
    m_summary_row = ui::summary_row({m_count_card, m_low_card});
    layout->addLayout(m_summary_row);

    const ui::CardGrid grid = ui::card_grid(this, 2);
    m_grid = grid.grid;
    layout->addWidget(grid.scroll, 1);

    connect(m_add_button, &QPushButton::clicked, this, &InjectablesWidget::add_injectable);
    connect(m_browse_button, &QPushButton::clicked, this, &InjectablesWidget::browse_library);
    // Needs the summary cards and the grid, so it stays after they are made.
    refresh();
}

// Collected from the grid at each call. The pointers should not be kept across a refresh(), which
// may replace the cards.
QList<InjectableCard*> InjectablesWidget::cards() const {
    return ui::grid_cards<InjectableCard>(m_grid);
}

// A true result from postpone_refresh() means the callback will be run later, so this call ends
// without reading.
void InjectablesWidget::refresh() {
    if (ui::postpone_refresh(this, [this] { refresh(); }))
        return;
    ui::read_or_keep(this, m_memo, [this] { read_and_show(); });
}

void InjectablesWidget::read_and_show() {
    // Nothing moved in the store since the cards were read: nothing to do.
    if (m_memo.unmoved())
        return;
    // Read before anything on the page is touched, so an exception leaves the present cards and
    // totals as they are.
    const db::Records injectables = db::get_injectable_medications();
    if (ui::same_as_shown(m_shown, QList<db::Records>{injectables}))
        return;
    // Created before the grid is emptied and kept alive to the end of the function, so it covers
    // the rebuild on both ways out.
    const ui::ScrollKeeper keep(m_grid->parentWidget());
    ui::reset_grid(m_grid);

    int low = 0;
    for (const db::Record& injectable : injectables) {
        if (is_low_stock(injectable))
            ++low;
    }
    // Set before the check for an empty list, so the totals also fall to zero when the last
    // product goes.
    m_count_card->set_value(injectables.size());
    m_low_card->set_value(low);

    if (injectables.isEmpty()) {
        ui::show_grid_message(
            m_grid, QStringLiteral("No injectable medications yet. Click ➕ Add Injectable to enter your first "
                                   "product, or 📚 Browse Library to pick it from the library."));
        return;
    }

    ui::fill_card_grid(m_grid, injectables, [this](const db::Record& injectable, QWidget* host) {
        auto* card = new InjectableCard(injectable, host);
        connect(card, &InjectableCard::edit_requested, this, &InjectablesWidget::edit_injectable);
        connect(card, &InjectableCard::archive_requested, this, &InjectablesWidget::archive_injectable);
        connect(card, &InjectableCard::delete_requested, this, &InjectablesWidget::delete_injectable);
        return card;
    });
}

// Asks the store for a fresh count. A failed read gives -1, which keeps it apart from 0, a store
// with no products.
int InjectablesWidget::active_count() const {
    try {
        return static_cast<int>(db::get_injectable_medications().size());
    } catch (const std::exception&) {
        return -1;
    }
}

// An accepted dialog is not proof of a new product, so the signal depends on the count: 3 before
// and 4 after emits, 3 and 3 does not.
void InjectablesWidget::add_injectable() {
    const int before = active_count();
    InjectableDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    refresh();
    // The test on the first count matters because a failed read gives -1, and any later count
    // would look like a rise. A failed second read cannot exceed a count of 0 or more, so it emits
    // nothing.
    if (before >= 0 && active_count() > before)
        Q_EMIT inventory_item_added();
}

void InjectablesWidget::browse_library() {
    const int before = active_count();
    // Covers building the dialog as well as running it. After a failure the message is shown and
    // the method ends, with neither a refresh nor a signal.
    try {
        PeptideLibraryDialog dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return;
    } catch (const std::exception& error) {
        prompts::critical(this, QStringLiteral("Library Error"), QString::fromUtf8(error.what()));
        return;
    }
    refresh();
    // The signal goes out once however many products were picked: a rise from 3 to 6 emits the
    // same single signal as 3 to 4.
    if (before >= 0 && active_count() > before)
        Q_EMIT inventory_item_added();
}

// An edit does not announce a new product, so no counts are taken. This dialog takes its parent
// first and the record second, the reverse of the fridge dialogs.
void InjectablesWidget::edit_injectable(const db::Record& injectable) {
    InjectableDialog dialog(this, injectable);
    if (dialog.exec() == QDialog::Accepted)
        refresh();
}

void InjectablesWidget::archive_injectable(const db::Record& injectable) {
    const QString name = injectable.value(key("name")).toString();
    if (!prompts::question(this, QStringLiteral("Archive injectable?"),
                           QStringLiteral("Archive %1? It will be moved to Records → Archived Vials and all data will "
                                          "be kept.")
                               .arg(name)))
        return;
    // A failure is reported as a warning, and the refresh below runs in either case, so the cards
    // are compared with what the store now holds.
    ui::run_or_warn(this, QStringLiteral("Could not archive injectable"),
                    [&injectable] { db::archive_injectable_medication(injectable.value(key("id")).toLongLong()); });
    refresh();
}

// Answering no leaves store and page untouched. Unlike the archive question, this one does not say
// that data is kept, so the two store calls must not be swapped.
void InjectablesWidget::delete_injectable(const db::Record& injectable) {
    const QString name = injectable.value(key("name")).toString();
    if (!prompts::question(this, QStringLiteral("Delete injectable?"), QStringLiteral("Delete %1?").arg(name)))
        return;
    ui::run_or_warn(this, QStringLiteral("Could not delete injectable"),
                    [&injectable] { db::delete_injectable_medication(injectable.value(key("id")).toLongLong()); });
    refresh();
}

} // namespace ui
