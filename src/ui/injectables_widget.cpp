/*
 * Shows the injectables that the store returns as a two-column grid of cards, under a header and
 * two summary numbers. refresh() is the centre: it reads the records, sets the numbers, builds a
 * card for each record and connects the card's three request signals to the screen's handlers. A
 * card only announces which button was clicked; the screen opens the dialog or asks for
 * confirmation, calls the store and then refreshes. Cards are replaced and not updated, and the
 * screen keeps no record list between refreshes, so what is shown comes from the latest read.
 */
#include "ui/injectables_widget.h"

#include "database/database.h"
#include "ui/display.h"
#include "ui/injectables_dialog.h"
#include "ui/prompts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

namespace {

// Set on the whole screen, so it also reaches the cards that refresh() adds later. The ShelfCard
// rules match by object name, which the InjectableCard constructor sets; a different name there
// would lose the border and the hover colour.
const QString SCREEN_STYLE = QStringLiteral(R"(
QFrame#ShelfCard { background-color: #0e1020; border: 1px solid #23284a; border-radius: 18px; }
QFrame#ShelfCard:hover { border: 1px solid #00eaff; background-color: #12162b; }
QFrame#SummaryCard { background-color: #101326; border: 1px solid #23284a; border-radius: 16px; }
QFrame#ShelfCard QLabel, QFrame#SummaryCard QLabel { background: transparent; }
QPushButton {
    background-color: #171b33; color: #f2f2f2; border: 1px solid #30385f; border-radius: 10px; padding: 7px 10px;
}
QPushButton:hover { border: 1px solid #00eaff; background-color: #1d2444; }
QScrollArea { border: none; }
)");

// The 8 px side padding and the 1 px border are also counted in the width sum where the card
// shortens the benefit text, so a change here needs the same change there.
const QString BENEFIT_CHIP_STYLE =
    QStringLiteral("color: #00eaff; font-size: 12px; font-weight: 600; border: 1px solid #00eaff; "
                   "border-radius: 8px; background-color: rgba(0, 234, 255, 20); padding: 3px 8px;");
const QString AMBER = QStringLiteral("color: #ffd166;");

// A misspelt field name raises no error: the lookup gives an invalid QVariant, which then reads as
// empty text or 0.
QString key(const char* name) {
    return QString::fromLatin1(name);
}

// The components field may hold a db::Records as such or a plain list of maps, and both come out
// as records. A missing or unrelated value converts to an empty list, so callers need only test
// isEmpty().
db::Records records_of(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<db::Records>())
        return value.value<db::Records>();
    db::Records rows;
    for (const QVariant& item : value.toList())
        rows.append(item.toMap());
    return rows;
}

// Text made of spaces alone counts as empty and gives the fallback.
QString text_or(const QVariant& value, const QString& fallback) {
    const QString text = value.toString().trimmed();
    return text.isEmpty() ? fallback : text;
}

QLabel* muted(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("MutedText"));
    label->setWordWrap(true);
    return label;
}

// A reorder level of 0 or less switches the check off, so an item without a level is not counted
// even at quantity 0. The level itself counts as low: with a level of 2, a quantity of 2 is low
// and 3 is not.
bool is_low_stock(const db::Record& injectable) {
    const double reorder = ui::safe_float(injectable.value(key("reorder_at")));
    return reorder > 0 && ui::safe_float(injectable.value(key("quantity"))) <= reorder;
}

} // namespace

QString injectable_dose_breakdown(const db::Record& injectable) {
    // Without components there is nothing to break down, and asking the store
    // would read them again by id for every such card.
    if (records_of(injectable.value(key("components"))).isEmpty())
        return {};
    QStringList parts;
    try {
        const db::Records amounts = db::calculate_injectable_component_dose(injectable);
        // The limit applies to the entries looked at, not to those shown: with eight entries of
        // which the second has no amount, the text lists five.
        for (qsizetype i = 0; i < amounts.size() && i < 6; ++i) {
            const db::Record& entry = amounts.at(i);
            const QVariant amount = entry.value(key("amount"));
            // A component whose amount is unknown is left out, since printing it would suggest a
            // dose of 0.
            if (!amount.isValid() || amount.isNull())
                continue;
            // The three texts go into one arg() call, which fills the places in a single pass, so
            // a percent sign with a digit inside a component name is not taken for a placeholder.
            parts << QStringLiteral("%1 %2 %3")
                         .arg(ui::fmt_num(amount), entry.value(key("unit")).toString(),
                              entry.value(key("component_name")).toString());
        }
    } catch (const std::exception&) {
        // The breakdown is an extra on the card. A failed calculation drops this one line and lets
        // the card, and the rest of the grid, still be built.
        return {};
    }
    if (parts.isEmpty())
        return {};
    return QStringLiteral("Dose contains: ") + parts.join(QStringLiteral(" • "));
}

// Builds the card once from its own copy of the record. The optional labels (benefit, breakdown,
// expiry, notes) are created only when there is text for them, so code that uses those members
// must allow for a label that was not made.
InjectableCard::InjectableCard(const db::Record& injectable, QWidget* parent)
    : QFrame(parent), m_injectable(injectable) {
    setObjectName(QStringLiteral("ShelfCard"));
    setMinimumHeight(230);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);

    auto* title = new QLabel(QStringLiteral("💉 ") + injectable.value(key("name")).toString(), this);
    title->setObjectName(QStringLiteral("SectionTitle"));
    title->setWordWrap(true);
    layout->addWidget(title);

    const QString benefit = injectable.value(key("benefit_tag")).toString().trimmed();
    if (!benefit.isEmpty()) {
        const QString chip = QStringLiteral("✦ ") + benefit;
        m_benefit = new QLabel(chip, this);
        m_benefit->setStyleSheet(BENEFIT_CHIP_STYLE);
        m_benefit->setMaximumWidth(260);
        // A long benefit is shortened to the chip's width; the full text is the tooltip.
        m_benefit->ensurePolished();
        // The space left for text is the maximum width less the padding on both sides, the two
        // border lines and 4 px to spare: 260 - 16 - 2 - 4 = 238 px.
        const QString shown = m_benefit->fontMetrics().elidedText(chip, Qt::ElideRight, 260 - 2 * 8 - 2 - 4);
        if (shown != chip) {
            m_benefit->setText(shown);
            m_benefit->setToolTip(chip);
        }
        layout->addWidget(m_benefit, 0, Qt::AlignLeft);
    }

    const bool dry = injectable.value(key("supply_type")).toString() == QStringLiteral("dry_powder");
    // A stored component_count wins, even when it is 0; the component list is counted only when
    // that field is missing or null.
    const QVariant count_value = injectable.value(key("component_count"));
    const qlonglong components = count_value.isValid() && !count_value.isNull()
                                     ? count_value.toLongLong()
                                     : records_of(injectable.value(key("components"))).size();
    const QString not_set = QStringLiteral("Not set");
    m_details = muted(QStringLiteral("%1 • %2 • %3 component(s)\nVial Size: %4 • Concentration: %5")
                          .arg(text_or(injectable.value(key("category")), QStringLiteral("Injectable")),
                               dry ? QStringLiteral("Dry powder / reconstitute") : QStringLiteral("Ready mixed"),
                               QString::number(components), text_or(injectable.value(key("vial_size")), not_set),
                               text_or(injectable.value(key("concentration")), not_set)),
                      this);
    layout->addWidget(m_details);

    const QString breakdown = injectable_dose_breakdown(injectable);
    if (!breakdown.isEmpty()) {
        m_breakdown = muted(breakdown, this);
        layout->addWidget(m_breakdown);
    }

    const ui::DateStatus expiry = ui::expiration_status(injectable.value(key("expiration_date")));
    const bool warn = expiry.state == QStringLiteral("expired") || expiry.state == QStringLiteral("soon");
    // The date line is left out when the status text equals the same "Not set" wording used above,
    // so this comparison depends on expiration_status() spelling it that way.
    if (expiry.text != not_set) {
        m_expiry = muted(QStringLiteral("Expires: ") + expiry.text, this);
        // A style sheet on the label itself takes precedence over rules inherited from the screen,
        // so the amber holds whatever they say about muted text.
        if (warn)
            m_expiry->setStyleSheet(AMBER);
        layout->addWidget(m_expiry);
    }

    // The text follows the expiry state alone; a state other than the two warning ones leaves this
    // first value in place.
    QString status = QStringLiteral("✅ In stock");
    if (expiry.state == QStringLiteral("expired"))
        status = QStringLiteral("⚠️ Expired");
    else if (expiry.state == QStringLiteral("soon"))
        status = QStringLiteral("⚠️ Expiring soon");
    m_status = new QLabel(status, this);
    m_status->setObjectName(QStringLiteral("CardTitle"));
    if (warn)
        m_status->setStyleSheet(AMBER);
    layout->addWidget(m_status);

    const QString notes = injectable.value(key("notes")).toString().trimmed();
    if (!notes.isEmpty()) {
        m_notes = muted(notes, this);
        layout->addWidget(m_notes);
    }
    // Takes up the spare height, so the buttons sit at the bottom edge and line up between two
    // cards of one row whose texts differ in length.
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    auto* edit = new QPushButton(QStringLiteral("✏️ Edit"), this);
    edit->setObjectName(QStringLiteral("injectable_edit"));
    auto* archive = new QPushButton(QStringLiteral("📁 Archive"), this);
    archive->setObjectName(QStringLiteral("injectable_archive"));
    auto* remove = new QPushButton(QStringLiteral("🗑️ Delete"), this);
    remove->setObjectName(QStringLiteral("injectable_delete"));
    buttons->addWidget(edit);
    buttons->addWidget(archive);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // The record is copied before each signal: the handlers refresh the screen,
    // which may delete this card while they still read the record.
    connect(edit, &QPushButton::clicked, this, [this] {
        const db::Record copy = m_injectable;
        Q_EMIT edit_requested(copy);
    });
    connect(archive, &QPushButton::clicked, this, [this] {
        const db::Record copy = m_injectable;
        Q_EMIT archive_requested(copy);
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        const db::Record copy = m_injectable;
        Q_EMIT delete_requested(copy);
    });
}

// Gives 0 when the record has no id or one that is not a number.
qint64 InjectableCard::injectable_id() const {
    return m_injectable.value(key("id")).toLongLong();
}

// Builds the fixed parts once. refresh() has to come last, because it writes to the grid and to
// both summary cards, which must exist by then.
InjectablesWidget::InjectablesWidget(QWidget* parent) : QWidget(parent) {
    setStyleSheet(SCREEN_STYLE);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);

    auto* header = new QHBoxLayout();
    auto* titles = new QVBoxLayout();
    titles->setSpacing(4);
    auto* title = new QLabel(QStringLiteral("💉 Injectable Medications"), this);
    title->setObjectName(QStringLiteral("AppTitle"));
    auto* subtitle = new QLabel(
        QStringLiteral("Track Lipo C now, with room for B12, MIC, Bioboost, and other injectable vitamins later."),
        this);
    subtitle->setObjectName(QStringLiteral("Subtitle"));
    subtitle->setWordWrap(true);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    m_add_button = new QPushButton(QStringLiteral("➕ Add Injectable"), this);
    m_add_button->setObjectName(QStringLiteral("add_injectable"));
    m_add_button->setMinimumHeight(42);
    header->addWidget(m_add_button, 0, Qt::AlignTop);
    layout->addLayout(header);

    m_summary_row = new QHBoxLayout();
    m_summary_row->setSpacing(12);
    m_count_card = new ui::SummaryCard(QStringLiteral("Injectables"), 0, this, true);
    m_low_card = new ui::SummaryCard(QStringLiteral("Low Stock"), 0, this, true);
    m_summary_row->addWidget(m_count_card);
    m_summary_row->addWidget(m_low_card);
    m_summary_row->addStretch(1);
    layout->addLayout(m_summary_row);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_grid_host = new QWidget(scroll);
    m_grid = new QGridLayout(m_grid_host);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(14);
    // Equal stretch gives both columns the same width, and a single card fills half the row
    // instead of all of it.
    m_grid->setColumnStretch(0, 1);
    m_grid->setColumnStretch(1, 1);
    scroll->setWidget(m_grid_host);
    layout->addWidget(scroll, 1);

    connect(m_add_button, &QPushButton::clicked, this, &InjectablesWidget::add_injectable);
    refresh();
}

// Lists the cards in the order they were added to the grid. The cast skips the label that stands
// in for the cards when the list is empty or could not be loaded.
QList<InjectableCard*> InjectablesWidget::cards() const {
    QList<InjectableCard*> found;
    for (int i = 0; i < m_grid->count(); ++i) {
        if (auto* c = qobject_cast<InjectableCard*>(m_grid->itemAt(i)->widget()))
            found.append(c);
    }
    return found;
}

// Rebuilds the grid from a fresh read. There are three outcomes: an error text, a hint for an
// empty list, or the cards.
void InjectablesWidget::refresh() {
    ui::clear_layout(m_grid);
    // A grid layout keeps its rows and their stretch after its items are gone. With two cards row
    // 1 was the stretching one; if five cards follow, row 1 holds cards and would be pulled tall
    // unless reset here.
    for (int row = 0; row < m_grid->rowCount(); ++row)
        m_grid->setRowStretch(row, 0);

    db::Records injectables;
    try {
        injectables = db::get_injectable_medications();
    } catch (const std::exception& error) {
        // A refresh runs on every activation; a message box here would come back
        // each time it closes, so the problem is shown in place of the cards.
        m_grid->addWidget(
            muted(QStringLiteral("Could not load injectables: ") + QString::fromUtf8(error.what()), m_grid_host), 0, 0,
            1, 2);
        // The message spans both columns in row 0, and the empty row 1 takes the spare height so
        // that it stays at the top. The early return leaves the summary numbers as they were.
        m_grid->setRowStretch(1, 1);
        return;
    }

    int low = 0;
    for (const db::Record& injectable : injectables) {
        if (is_low_stock(injectable))
            ++low;
    }
    // Set before the test for an empty list, so both numbers go back to 0 when the last injectable
    // is gone.
    m_count_card->set_value(injectables.size());
    m_low_card->set_value(low);

    if (injectables.isEmpty()) {
        auto* empty = muted(QStringLiteral("No injectable medications yet. Click ➕ Add Injectable to enter Lipo C."),
                            m_grid_host);
        empty->setObjectName(QStringLiteral("MutedText"));
        m_grid->addWidget(empty, 0, 0, 1, 2);
        m_grid->setRowStretch(1, 1);
        return;
    }

    int index = 0;
    for (const db::Record& injectable : injectables) {
        auto* card = new InjectableCard(injectable, m_grid_host);
        connect(card, &InjectableCard::edit_requested, this, &InjectablesWidget::edit_injectable);
        connect(card, &InjectableCard::archive_requested, this, &InjectablesWidget::archive_injectable);
        connect(card, &InjectableCard::delete_requested, this, &InjectablesWidget::delete_injectable);
        // Fills left to right, then down: index 3 lands in row 1, column 1.
        m_grid->addWidget(card, index / 2, index % 2);
        ++index;
    }
    // Stretches the first row below the cards so that they stay packed at the top. Five cards use
    // rows 0 to 2 and (5 + 1) / 2 = 3; four cards use rows 0 and 1 and give 2.
    m_grid->setRowStretch((index + 1) / 2, 1);
}

// Returns -1 when the store cannot be read, which keeps a failure apart from a true count of 0.
int InjectablesWidget::active_count() const {
    try {
        return static_cast<int>(db::get_injectable_medications().size());
    } catch (const std::exception&) {
        return -1;
    }
}

void InjectablesWidget::add_injectable() {
    // Counted before the dialog opens, because the dialog's result alone does not tell whether the
    // store gained a record.
    const int before = active_count();
    InjectableDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    refresh();
    // The signal is sent only for a proven increase. If the first count failed, before is -1 and
    // any later count would look like growth, hence the first test; a failed second count gives -1
    // and cannot exceed before.
    if (before >= 0 && active_count() > before)
        Q_EMIT inventory_item_added();
}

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
    try {
        db::archive_injectable_medication(injectable.value(key("id")).toLongLong());
    } catch (const std::exception& error) {
        prompts::warning(this, QStringLiteral("Could not archive injectable"), QString::fromUtf8(error.what()));
    }
    // Runs after a failure as well, so the grid shows what the store holds now, whichever way the
    // call ended.
    refresh();
}

// Follows the same path as archiving: ask, call the store, warn on failure, and re-read the list
// in either case. Declining the question returns before anything is touched.
void InjectablesWidget::delete_injectable(const db::Record& injectable) {
    const QString name = injectable.value(key("name")).toString();
    if (!prompts::question(this, QStringLiteral("Delete injectable?"), QStringLiteral("Delete %1?").arg(name)))
        return;
    try {
        db::delete_injectable_medication(injectable.value(key("id")).toLongLong());
    } catch (const std::exception& error) {
        prompts::warning(this, QStringLiteral("Could not delete injectable"), QString::fromUtf8(error.what()));
    }
    refresh();
}
