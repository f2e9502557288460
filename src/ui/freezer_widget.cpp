/*
 * Shows the freezer stock as a two-column grid of cards below three summary figures, and runs the
 * dialogs that change it. FreezerWidget::refresh() is the centre: it empties the grid, reads the
 * vials from the database, recomputes the figures and builds a new FreezerCard for each vial. A
 * card changes no data itself; a button click sends its record by signal to the matching
 * FreezerWidget method. After a change that method calls refresh() again, so the screen is rebuilt
 * from the database, not patched. Adding and mixing then also emit a signal of the widget itself.
 */
#include "ui/freezer_widget.h"

#include "database/database.h"
#include "ui/display.h"
#include "ui/freezer_dialogs.h"
#include "ui/prompts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <exception>

namespace {

// The #FreezerCard selectors match the object name set in the card's constructor, so renaming one
// without the other loses the style. The name is needed because QLabel is a QFrame too: a plain
// QFrame rule would also draw the border around the labels inside a card.
const QString SCREEN_STYLE = QStringLiteral(R"(
QFrame#FreezerCard { background-color: #0e1020; border: 1px solid #23284a; border-radius: 18px; }
QFrame#FreezerCard:hover { border: 1px solid #00eaff; background-color: #12162b; }
QFrame#SummaryCard { background-color: #101326; border: 1px solid #23284a; border-radius: 16px; }
QFrame#FreezerCard QLabel, QFrame#SummaryCard QLabel { background: transparent; }
QPushButton {
    background-color: #171b33; color: #f2f2f2; border: 1px solid #30385f; border-radius: 10px; padding: 7px 10px;
}
QPushButton:hover { border: 1px solid #00eaff; background-color: #1d2444; }
QPushButton:disabled { color: #5d6488; border: 1px solid #23284a; }
QScrollArea { border: none; }
)");

// Complete style rules, ready for setStyleSheet(), not bare colour values.
const QString RED = QStringLiteral("color: #ff6b6b;");
const QString AMBER = QStringLiteral("color: #ffd166;");

QString key(const char* name) {
    return QString::fromLatin1(name);
}

// A missing key gives an invalid QVariant, which turns into an empty string, so missing, null and
// blank values end in the fallback. Other text comes back trimmed: "  " gives the fallback, " A1 "
// gives "A1".
QString text_or(const QVariant& value, const QString& fallback) {
    const QString text = value.toString().trimmed();
    return text.isEmpty() ? fallback : text;
}

// The object name selects the text style from the style sheets, so it is part of the look and not
// just an identifier.
QLabel* label(const QString& text, const QString& object_name, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(object_name);
    l->setWordWrap(true);
    return l;
}

// A missing or null flag counts as "needs mixing", so a vial without the flag can still be mixed.
// A stored 0 turns it off, and so does text that is not a number, because toLongLong() then
// returns 0.
bool requires_reconstitution(const db::Record& vial) {
    const QVariant flag = vial.value(key("requires_reconstitution"));
    return !flag.isValid() || flag.isNull() || flag.toLongLong() != 0;
}

double quantity_of(const db::Record& vial) {
    return ui::safe_float(vial.value(key("quantity")), 0.0);
}

} // namespace

FreezerCard::FreezerCard(const db::Record& vial, QWidget* parent) : QFrame(parent), m_vial(vial) {
    setObjectName(QStringLiteral("FreezerCard"));
    setMinimumHeight(245);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(9);

    const QString category = vial.value(key("category")).toString();
    const double quantity = quantity_of(vial);
    layout->addWidget(label(ui::get_icon(category) + QLatin1Char(' ') + vial.value(key("peptide_name")).toString(),
                            QStringLiteral("SectionTitle"), this));
    layout->addWidget(label(text_or(category, QStringLiteral("Freezer inventory")), QStringLiteral("MutedText"), this));
    // The two-argument arg() fills both places in one pass. Chained calls would search the
    // inserted text again, which matters for the free text used further down: a supplier named
    // "%2" stays as typed.
    m_strength = label(QStringLiteral("💉 %1 mg   •   📦 Qty: %2")
                           .arg(ui::fmt_num(vial.value(key("strength_mg"))), ui::fmt_num(quantity)),
                       QStringLiteral("CardTitle"), this);
    layout->addWidget(m_strength);
    const bool recon = requires_reconstitution(vial);
    m_storage = label(
        QStringLiteral("❄️ %1   •   %2")
            .arg(text_or(vial.value(key("storage_location")), QStringLiteral("Freezer")),
                 recon ? QStringLiteral("Waiting for reconstitution") : QStringLiteral("Ready-to-use / no recon")),
        QStringLiteral("MutedText"), this);
    layout->addWidget(m_storage);

    const ui::DateStatus expiry = ui::expiration_status(vial.value(key("expiration_date")));
    m_details = label(QStringLiteral("🏭 %1\n🔖 Lot: %2\n📅 Expires: %3")
                          .arg(text_or(vial.value(key("supplier")), QStringLiteral("Supplier not set")),
                               text_or(vial.value(key("lot_number")), QStringLiteral("Not set")), expiry.text),
                      QStringLiteral("MutedText"), this);
    layout->addWidget(m_details);

    // The tests run from the lowest limit up and the first match wins: 0 is empty, 1 and 2 are
    // low, 3 or more keeps the "In stock" text.
    QString stock = QStringLiteral("✅ In stock");
    if (quantity <= 0)
        stock = QStringLiteral("⚠️ Empty stock");
    else if (quantity <= 1)
        stock = QStringLiteral("⚠️ Low stock: 1 vial left");
    else if (quantity <= 2)
        stock = QStringLiteral("⚠️ Low stock: 2 vials left");
    m_status = label(stock, QStringLiteral("CardTitle"), this);
    // The text above tells of stock alone, while the colour takes the worse of stock and expiry.
    // Five vials past their date read "In stock" in red; five that expire soon read the same in
    // amber. Red is tested first so that an expired vial with low stock does not turn amber.
    if (quantity <= 0 || expiry.state == QStringLiteral("expired"))
        m_status->setStyleSheet(RED);
    else if (quantity <= 2 || expiry.state == QStringLiteral("soon"))
        m_status->setStyleSheet(AMBER);
    layout->addWidget(m_status);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    m_mix = new QPushButton(QStringLiteral("🧊 Mix Vial"), this);
    m_mix->setObjectName(QStringLiteral("freezer_mix"));
    // Mixing needs both a vial on hand and a vial that takes reconstitution, so a ready-to-use
    // item keeps this button disabled at any quantity.
    m_mix->setEnabled(quantity > 0 && recon);
    auto* edit = new QPushButton(QStringLiteral("✏️ Edit"), this);
    edit->setObjectName(QStringLiteral("freezer_edit"));
    auto* remove = new QPushButton(QStringLiteral("🗑️ Delete"), this);
    remove->setObjectName(QStringLiteral("freezer_delete"));
    buttons->addWidget(m_mix);
    buttons->addWidget(edit);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // The record is copied before each signal: the handlers refresh the screen,
    // which may delete this card while they still read the record.
    connect(m_mix, &QPushButton::clicked, this, [this] {
        const db::Record copy = m_vial;
        Q_EMIT mix_requested(copy);
    });
    connect(edit, &QPushButton::clicked, this, [this] {
        const db::Record copy = m_vial;
        Q_EMIT edit_requested(copy);
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        const db::Record copy = m_vial;
        Q_EMIT delete_requested(copy);
    });
}

// Returns 0 if the record has no id or the id is not a number.
qint64 FreezerCard::vial_id() const {
    return m_vial.value(key("id")).toLongLong();
}

// Builds the fixed frame once: header, summary cards and an empty scrolling grid. The cards come
// from refresh(), which writes to the summary cards and the grid, so it has to stay the last step
// here.
FreezerWidget::FreezerWidget(QWidget* parent) : QWidget(parent) {
    setStyleSheet(SCREEN_STYLE);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);

    auto* header = new QHBoxLayout();
    auto* titles = new QVBoxLayout();
    titles->setSpacing(4);
    titles->addWidget(label(QStringLiteral("❄️ Freezer"), QStringLiteral("AppTitle"), this));
    titles->addWidget(label(QStringLiteral("Unmixed vials live here. Add inventory, then click 🧊 Mix Vial to move "
                                           "one vial into the refrigerator."),
                            QStringLiteral("Subtitle"), this));
    header->addLayout(titles, 1);
    m_add_button = new QPushButton(QStringLiteral("➕ Add Freezer Vial"), this);
    m_add_button->setObjectName(QStringLiteral("add_freezer_vial"));
    m_add_button->setMinimumHeight(42);
    header->addWidget(m_add_button, 0, Qt::AlignTop);
    layout->addLayout(header);

    auto* summary = new QHBoxLayout();
    summary->setSpacing(12);
    m_types_card = new ui::SummaryCard(QStringLiteral("Injectable Types"), 0, this);
    m_total_card = new ui::SummaryCard(QStringLiteral("Total Vials"), 0, this);
    m_low_card = new ui::SummaryCard(QStringLiteral("Low Stock"), 0, this);
    summary->addWidget(m_types_card);
    summary->addWidget(m_total_card);
    summary->addWidget(m_low_card);
    summary->addStretch(1);
    layout->addLayout(summary);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the width of the scroll area. Without it the grid would keep its own
    // size and the columns would not share the window.
    scroll->setWidgetResizable(true);
    m_grid_host = new QWidget(scroll);
    m_grid = new QGridLayout(m_grid_host);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(14);
    // Equal stretch gives both columns half the width, so a single card does not spread over the
    // whole row.
    m_grid->setColumnStretch(0, 1);
    m_grid->setColumnStretch(1, 1);
    // The grid layout is already installed on the host at this point, as QScrollArea needs; a
    // layout added after setWidget() can leave the content invisible.
    scroll->setWidget(m_grid_host);
    layout->addWidget(scroll, 1);

    connect(m_add_button, &QPushButton::clicked, this, &FreezerWidget::add_vial);
    refresh();
}

// Reads the cards back from the grid instead of keeping a second list that could go stale. Items
// that are not cards, such as the message label, fail the cast and are skipped. The pointers are
// good until the next refresh().
QList<FreezerCard*> FreezerWidget::cards() const {
    QList<FreezerCard*> found;
    for (int i = 0; i < m_grid->count(); ++i) {
        if (auto* c = qobject_cast<FreezerCard*>(m_grid->itemAt(i)->widget()))
            found.append(c);
    }
    return found;
}

void FreezerWidget::refresh() {
    // QGridLayout remembers rows and their stretch after its items are gone, so the stretch is
    // reset as well. Otherwise, after going from 6 vials to 8, row 3 would hold cards and still
    // carry the old filler stretch.
    ui::clear_layout(m_grid);
    for (int row = 0; row < m_grid->rowCount(); ++row)
        m_grid->setRowStretch(row, 0);

    db::Records vials;
    try {
        vials = db::get_freezer_vials();
    } catch (const std::exception& error) {
        // Shown in place of the cards: a message box would return on every activation.
        m_grid->addWidget(label(QStringLiteral("Could not load the freezer: ") + QString::fromUtf8(error.what()),
                                QStringLiteral("MutedText"), m_grid_host),
                          0, 0, 1, 2);
        m_grid->setRowStretch(1, 1);
        return;
    }

    // A set, because several lots of one compound count as one type: three vials with peptide ids
    // 4, 4 and 7 give two.
    QSet<qint64> compounds;
    double total = 0;
    int low = 0;
    for (const db::Record& vial : vials) {
        compounds.insert(vial.value(key("peptide_id")).toLongLong());
        const double quantity = quantity_of(vial);
        total += quantity;
        // Empty entries are left out of the low count. Quantities 0, 1, 2 and 5 give a total of 8
        // and a low count of 2.
        if (quantity >= 1 && quantity <= 2)
            ++low;
    }
    m_types_card->set_value(compounds.size());
    m_total_card->set_value(ui::fmt_num(total));
    m_low_card->set_value(low);

    if (vials.isEmpty()) {
        m_grid->addWidget(label(QStringLiteral("No freezer inventory yet. Click ➕ Add Freezer Vial to enter your "
                                               "first unopened vial."),
                                QStringLiteral("MutedText"), m_grid_host),
                          0, 0, 1, 2);
        m_grid->setRowStretch(1, 1);
        return;
    }

    int index = 0;
    for (const db::Record& vial : vials) {
        auto* card = new FreezerCard(vial, m_grid_host);
        connect(card, &FreezerCard::mix_requested, this, &FreezerWidget::mix_vial);
        connect(card, &FreezerCard::edit_requested, this, &FreezerWidget::edit_vial);
        connect(card, &FreezerCard::delete_requested, this, &FreezerWidget::delete_vial);
        // Fills left to right, then down: index 3 goes to row 1, column 1.
        m_grid->addWidget(card, index / 2, index % 2);
        ++index;
    }
    // The row below the last card takes the spare height, which keeps the cards at the top. The +
    // 1 rounds up: 5 cards fill rows 0 to 2 and row 3 stretches; 4 cards fill rows 0 and 1 and row
    // 2 stretches.
    m_grid->setRowStretch((index + 1) / 2, 1);
}

// The inventory is read just to see whether there is anything to choose from; the list is not
// handed to the dialog. The signal follows refresh(), so a directly connected receiver finds this
// screen already up to date. Cancelling skips both.
void FreezerWidget::add_vial() {
    db::Records offered;
    try {
        offered = db::get_inventory_peptides();
    } catch (const std::exception& error) {
        prompts::warning(this, QStringLiteral("Could not load injectables"), QString::fromUtf8(error.what()));
        return;
    }
    if (offered.isEmpty()) {
        prompts::information(this, QStringLiteral("Add Inventory First"),
                             QStringLiteral("Add an injectable on the Inventory tab before placing a vial in the "
                                            "Freezer."));
        return;
    }
    FreezerVialDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    refresh();
    Q_EMIT freezer_vial_added();
}

void FreezerWidget::mix_vial(const db::Record& vial) {
    // The card disables its button at zero, but the slot checks again because it works on whatever
    // record it is given.
    if (quantity_of(vial) <= 0) {
        prompts::warning(this, QStringLiteral("No vials left"),
                         QStringLiteral("This freezer item has a quantity of zero."));
        return;
    }
    MixVialDialog dialog(vial, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    prompts::information(
        this, QStringLiteral("Vial mixed"),
        QStringLiteral("The vial was moved to the refrigerator and freezer quantity was reduced by 1."));
    refresh();
    Q_EMIT vial_mixed();
}

// Passing the record is what separates editing from adding, where the dialog gets none. No signal
// of the widget is emitted here.
void FreezerWidget::edit_vial(const db::Record& vial) {
    FreezerVialDialog dialog(this, vial);
    if (dialog.exec() == QDialog::Accepted)
        refresh();
}

void FreezerWidget::delete_vial(const db::Record& vial) {
    if (!prompts::question(
            this, QStringLiteral("Delete freezer item?"),
            QStringLiteral("Delete %1 from freezer inventory?").arg(vial.value(key("peptide_name")).toString())))
        return;
    try {
        db::delete_freezer_vial(vial.value(key("id")).toLongLong());
    } catch (const std::exception& error) {
        prompts::warning(this, QStringLiteral("Could not delete freezer item"), QString::fromUtf8(error.what()));
    }
    // Runs after a failed delete too, so the grid shows what the database really holds.
    refresh();
}
