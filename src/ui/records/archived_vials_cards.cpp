#include "ui/records/archived_vials_cards.h"

#include "database/database.h"
#include "styles.h"
#include "ui/common/record_values.h"
#include "ui/common/card_parts.h"
#include "formats/dates.h"
#include "formats/icons.h"
#include "formats/numbers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

namespace {

const QString BULLET = QStringLiteral("   •   ");
const QString GREY = themed("color: {note};");
const QString SMALL_GREY = themed("color: {faint}; font-size: 11px;");

// Each half has its own fallback: with no supplier and lot "A12" the line reads "Supplier not
// set", the bullet, then "Lot: A12".
QString supplier_and_lot(const db::Record& row) {
    return QStringLiteral("🏭 ") + text_or(row.value(key("supplier")), QStringLiteral("Supplier not set")) + BULLET +
           QStringLiteral("🔖 Lot: ") + text_or(row.value(key("lot_number")), QStringLiteral("Not set"));
}

QString archived_on(const db::Record& row) {
    return QStringLiteral("📁 Archived: ") + formats::pretty_date(row.value(key("archived_date")));
}

} // namespace

// --- Shared frame ------------------------------------------------------------------

ArchiveCardBase::ArchiveCardBase(const db::Record& row, int minimum_height, QWidget* parent)
    : QFrame(parent), m_row(row) {
    // Set up in the base constructor because the subclasses add their lines from their own
    // constructors, which run right after it.
    m_lines = card_layout(this, QStringLiteral("ArchivedCard"), minimum_height, 8);
}

// Lines appear in the order of the calls. The label is returned so that a caller can give it a
// style of its own.
QLabel* ArchiveCardBase::add_line(const QString& text, const QString& object_name) {
    QLabel* label = text_label(text, object_name, this);
    m_lines->addWidget(label);
    return label;
}

QLabel* ArchiveCardBase::add_grey_line(const QString& text, const QString& object_name) {
    QLabel* label = add_line(text, object_name);
    // Set on the label itself, where it wins over a colour from a parent's style sheet. Rules that
    // a parent sets for the object name, such as font size, still apply.
    label->setStyleSheet(GREY);
    return label;
}

// Notes that are empty or only blanks add no line, so the card has no gap for them.
void ArchiveCardBase::add_notes() {
    const QString notes = m_row.value(key("notes")).toString().trimmed();
    if (!notes.isEmpty())
        add_line(QStringLiteral("📝 ") + notes, QStringLiteral("MutedText"));
}

// Must be the last call of a card's constructor: the stretch pushes the button row to the bottom,
// and a line added afterwards would land below the buttons.
void ArchiveCardBase::add_buttons(bool with_restore) {
    m_lines->addStretch(1);
    auto* row = new QHBoxLayout();
    // Without restore, no such button is made and m_restore is not set here; the delete button
    // stays at the right edge because of the stretch before it.
    if (with_restore) {
        m_restore = card_button(QStringLiteral("↩️ Restore"), QStringLiteral("RestoreButton"), this);
        row->addWidget(m_restore);
        emit_copy_on_click(m_restore, this, m_row, &ArchiveCardBase::restore_requested);
    }
    row->addStretch(1);
    m_delete = card_button(QStringLiteral("🗑️ Delete"), QStringLiteral("DeleteButton"), this);
    row->addWidget(m_delete);
    emit_copy_on_click(m_delete, this, m_row, &ArchiveCardBase::delete_requested);
    m_lines->addLayout(row);
}

// --- Cards ---------------------------------------------------------------------------

ArchivedCard::ArchivedCard(const db::Record& vial, QWidget* parent) : ArchiveCardBase(vial, 220, parent) {
    // Decides the rest of the card: a vial that had to be mixed shows milligrams, liquids and
    // mixing dates, while a ready-to-use item shows volume, type and bottle count.
    const bool reconstituted = !db::is_ready_to_use(vial.value(key("requires_reconstitution")));
    const QString category = vial.value(key("category")).toString().trimmed();
    add_grey_line(formats::get_icon(category) + QLatin1Char(' ') + vial.value(key("peptide_name")).toString() +
                      QStringLiteral("  📁"),
                  QStringLiteral("SectionTitle"));
    QString label = vial.value(key("label")).toString().trimmed();
    // Falls back step by step: the vial's own label, then its category, then a general text. A
    // ready-to-use item with neither label nor category reads "Inventory item".
    if (label.isEmpty())
        label = category.isEmpty() ? (reconstituted ? QStringLiteral("Mixed vial") : QStringLiteral("Inventory item"))
                                   : category;
    add_line(label, QStringLiteral("MutedText"));

    const QString mg = QStringLiteral("mg");
    const QString ml = QStringLiteral("ml");
    // The unit is passed in because the columns serve both kinds of item: despite their names,
    // remaining_mg and original_strength_mg are shown as ml for ready-to-use ones. Capturing the
    // vial by reference is fine as the lambdas are used only within this constructor.
    auto remaining = [&vial](const QString& unit) {
        return formats::amount_text(vial.value(key("remaining_mg")), unit);
    };
    auto original = [&vial](const QString& unit) {
        return formats::amount_text(vial.value(key("original_strength_mg")), unit);
    };
    QStringList details;
    if (reconstituted) {
        add_grey_line(QStringLiteral("💉 Final remaining: %1 / %2").arg(remaining(mg), original(mg)),
                      QStringLiteral("CardTitle"));
        details << QStringLiteral("💧 BAC: %1%2AA: %3")
                       .arg(formats::amount_text(vial.value(key("bac_ml")), ml), BULLET,
                            formats::amount_text(vial.value(key("acetic_ml")), ml))
                << QStringLiteral("📅 Mixed: ") + formats::pretty_date(vial.value(key("mixed_date"))) + BULLET +
                       QStringLiteral("Discard: ") + formats::pretty_date(vial.value(key("discard_date")));
    } else {
        add_grey_line(QStringLiteral("💧 Volume: %1 / %2").arg(remaining(ml), original(ml)),
                      QStringLiteral("CardTitle"));
        // The cast drops any fraction, and a result of zero or less becomes 1: 2.7 is shown as 2
        // bottles, while 0.4 becomes 0 and then 1.
        qlonglong bottles = static_cast<qlonglong>(formats::safe_float(vial.value(key("quantity"))));
        if (bottles <= 0)
            bottles = 1;
        // For a ready-to-use item nothing was mixed, so the mixed_date column is shown as the day
        // it was added.
        details << QStringLiteral("🏷️ Type: ") +
                       text_or(vial.value(key("inventory_type")), QStringLiteral("Inventory item")) + BULLET +
                       QStringLiteral("📦 Qty: ") + formats::counted(double(bottles), QStringLiteral("bottle"))
                << QStringLiteral("📅 Added: ") + formats::pretty_date(vial.value(key("mixed_date")));
    }
    details << supplier_and_lot(vial) << archived_on(vial);
    // Both branches supply two entries and two more follow, so this is a single label of four
    // lines rather than four labels with the layout's spacing between them.
    add_line(details.join(QLatin1Char('\n')), QStringLiteral("MutedText"));
    add_notes();
    add_buttons(true);
}

ArchivedInjectableCard::ArchivedInjectableCard(const db::Record& injectable, QWidget* parent)
    : ArchiveCardBase(injectable, 180, parent) {
    add_grey_line(QStringLiteral("💉 ") + injectable.value(key("name")).toString() + QStringLiteral("  📁"),
                  QStringLiteral("SectionTitle"));
    add_line(text_or(injectable.value(key("category")), QStringLiteral("Injectable medication")),
             QStringLiteral("MutedText"));
    const QString dose = text_or(injectable.value(key("dose")), QStringLiteral("Dose not set"));
    // A dose of "0.5" with the unit "mg" gives "0.5 mg". The dose does not go through fmt_num as
    // the quantity does, because a range such as "1-2" is not a number.
    const QString unit = injectable.value(key("dose_units")).toString().trimmed();
    // A typed dose ("0.5", "1-2") keeps its text; only the blank before the unit is ours.
    const QString dose_text = unit.isEmpty() ? dose : dose + QLatin1Char(' ') + unit;
    const QStringList details = {QStringLiteral("📦 Quantity at archive: ") +
                                     formats::fmt_num(injectable.value(key("quantity"))) + BULLET +
                                     QStringLiteral("💊 ") + dose_text,
                                 supplier_and_lot(injectable), archived_on(injectable)};
    add_line(details.join(QLatin1Char('\n')), QStringLiteral("MutedText"));
    add_notes();
    add_buttons(true);
}

ArchivedRoomTempCard::ArchivedRoomTempCard(const db::Record& item, QWidget* parent)
    : ArchiveCardBase(item, 160, parent) {
    // display_name is preferred, with the plain name as fallback when it is blank.
    add_grey_line(QStringLiteral("🌡️ ") +
                      text_or(item.value(key("display_name")), item.value(key("name")).toString()) +
                      QStringLiteral("  📁"),
                  QStringLiteral("SectionTitle"));
    const QString benefit = item.value(key("benefit_tag")).toString().trimmed();
    if (!benefit.isEmpty()) {
        QLabel* tag = add_line(benefit, QStringLiteral("BenefitTag"));
        // SMALL_GREY ends with a semicolon, so a further declaration can simply be appended to it.
        tag->setStyleSheet(SMALL_GREY + QStringLiteral(" font-style: italic;"));
    }
    // Writes the supplier itself instead of calling supplier_and_lot, because it reads
    // display_supplier and shows the unit where the other cards show the lot.
    add_line(QStringLiteral("📦 Storage: ") + text_or(item.value(key("storage")), QStringLiteral("Room Temp")) +
                 QLatin1Char('\n') + QStringLiteral("🏭 ") +
                 text_or(item.value(key("display_supplier")), QStringLiteral("Supplier not set")) + BULLET +
                 QStringLiteral("Unit: ") + text_or(item.value(key("unit")), QStringLiteral("N/A")),
             QStringLiteral("MutedText"));
    add_buttons(true);
}

CompletionCard::CompletionCard(const db::Record& log, QWidget* parent) : ArchiveCardBase(log, 0, parent) {
    // Replaces the margins and spacing from the base constructor; together with a minimum height
    // of 0 this makes a log entry more compact than the other cards.
    lines()->setContentsMargins(14, 12, 14, 12);
    lines()->setSpacing(4);
    QLabel* name = add_line(QStringLiteral("✅  ") + text_or(log.value(key("supply_name")), QStringLiteral("Unknown")),
                            QStringLiteral("CompletionTitle"));
    // Built once, when the first card of this kind is made, and then shared by all later ones.
    static const QString title_style = themed("color: {taken}; font-size: 13px; font-weight: bold;");
    name->setStyleSheet(title_style);
    // Fractions are dropped as on the vial card, but there is no minimum of 1: a completed supply
    // may have none left, so 0 stays 0.
    const qlonglong bottles = static_cast<qlonglong>(formats::safe_float(log.value(key("bottles_remaining"))));
    add_line(QStringLiteral("📅 %1   •   %2 remaining")
                 .arg(formats::pretty_date(log.value(key("completed_date"))),
                      formats::counted(double(bottles), QStringLiteral("bottle"))),
             QStringLiteral("MutedText"));
    const QString notes = log.value(key("notes")).toString().trimmed();
    // Does not use add_notes, since the notes here have no icon and take the small grey style.
    if (!notes.isEmpty())
        add_line(notes, QStringLiteral("CompletionNotes"))->setStyleSheet(SMALL_GREY);
    // A completion can only be deleted from its card, not restored.
    add_buttons(false);
}

} // namespace ui
