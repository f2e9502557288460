/*
 * Asks how one vial of a freezer lot is mixed and hands the answer to the store. The constructor
 * only builds the form from the lot's name and strength; the work is in save(), which checks the
 * liquids, looks in the fridge for the supplies they would draw from, asks before going on without
 * them, and then makes the one call that changes data. Until that call each refusal, failed read
 * or declined question returns to the open dialog with its entries kept.
 */
#include "ui/inventory/freezer_dialogs.h"
#include "peptide_library.h"

#include "clock.h"
#include "database/database.h"
#include "formats/numbers.h"
#include "ui/common/form_parts.h"
#include "ui/common/prompts.h"
#include "ui/common/record_values.h"
#include "ui/common/screen_styles.h"
#include "ui/common/user_actions.h"
#include "ui/inventory/freezer_dialog_parts.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace ui {

using namespace freezer_dialog_parts;

namespace {

// A liquid field: empty counts as 0; anything else must be a number of 0 or more.
std::optional<double> liquid_value(const QLineEdit* field) {
    // Trimmed first, so a field of spaces counts as empty too.
    const QString text = field->text().trimmed();
    if (text.isEmpty())
        return 0.0;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

} // namespace

// The formatting is left to formats::amount_text, which also prints the mg strength in the mix
// dialog, so both amounts follow one style.
QString liquid_amount_text(double ml) {
    return formats::amount_text(ml, QStringLiteral("ml"));
}

// --- MixVialDialog -----------------------------------------------------------

MixVialDialog::MixVialDialog(const db::Record& vial, QWidget* parent) : QDialog(parent), m_vial(vial) {
    setWindowTitle(QStringLiteral("Mix Vial"));
    resize(460, 470);
    setStyleSheet(inventory_dialog_style());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(12);

    QString name = vial.value(key("peptide_name")).toString().trimmed();
    // A lot without a compound name gets the heading "🧊 Mix Vial".
    if (name.isEmpty())
        name = QStringLiteral("Vial");
    layout->addWidget(heading(QStringLiteral("🧊 Mix ") + name, this));
    layout->addWidget(
        ui::text_label(QStringLiteral("This will move one %1 vial from the freezer to the "
                                      "refrigerator and reduce freezer quantity by 1.")
                           .arg(formats::amount_text(vial.value(key("strength_mg")), QStringLiteral("mg"))),
                       QStringLiteral("MutedText"), this));

    auto* form = new QFormLayout();
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setSpacing(10);
    layout->addLayout(form);
    m_label = line_field(QStringLiteral("mix_label"), QStringLiteral("Optional label, example: Tirz 30mg / 3ml"), this);
    form->addRow(QStringLiteral("Label"), m_label);
    // Both liquid fields start blank and blank reads as 0, so someone using a single liquid fills
    // in just that one.
    m_bac = line_field(QStringLiteral("mix_bac"), QStringLiteral("Example: 3"), this);
    form->addRow(QStringLiteral("BAC water ml"), m_bac);
    m_acetic = line_field(QStringLiteral("mix_acetic"), QStringLiteral("Example: 0 or 0.5"), this);
    form->addRow(QStringLiteral("Acetic acid ml"), m_acetic);
    m_mixed = wheel_date_field(this, QStringLiteral("mix_mixed_date"));
    m_mixed->setDate(tvx::today());
    form->addRow(QStringLiteral("Mixed date"), m_mixed);
    m_discard = wheel_date_field(this, QStringLiteral("mix_discard_date"));
    // Counted from today, not from the mixed date field: opened on 1 March it proposes 29 March,
    // and changing the mixed date later does not move it.
    m_discard->setDate(tvx::today().addDays(28));
    form->addRow(QStringLiteral("Discard date"), m_discard);
    m_notes = notes_field(this, QStringLiteral("mix_notes"), 85);
    form->addRow(QStringLiteral("Notes"), m_notes);
    align_form_labels(form);
    layout->addStretch(1);
    QPushButton* save_button = add_buttons(this, layout, QStringLiteral("Mix Vial"), QStringLiteral("mix_save"));
    connect(save_button, &QPushButton::clicked, this, &MixVialDialog::save);
}

void MixVialDialog::save() {
    // The liquid volume decides the vial's concentration and so every dose drawn
    // from it: text that is no amount is refused rather than read as 0.
    const std::optional<double> bac = liquid_value(m_bac);
    const std::optional<double> acetic = liquid_value(m_acetic);
    // This tests for unreadable input, not for zero: a field holding 0 has a value and passes.
    if (!bac || !acetic) {
        prompts::warning(this, QStringLiteral("Invalid liquid"),
                         QStringLiteral("BAC water ml and acetic acid ml must be numbers of 0 or more."));
        return;
    }
    // Negative amounts were refused above, so this catches two zeros. 0 and 0.5 pass; a blank
    // field next to a 0 does not.
    if (*bac <= 0 && *acetic <= 0) {
        prompts::warning(this, QStringLiteral("Missing liquid"),
                         QStringLiteral("Please enter BAC water ml, acetic acid ml, or both."));
        return;
    }

    // Declared outside the lambda because the question below needs it after the fridge has been
    // read.
    QStringList untracked;
    // Reads only, so a failure here ends the mix before any stock has changed.
    if (!ui::run_or_warn(this, QStringLiteral("Could not mix vial"), [&] {
            QStringList names;
            for (const db::Record& row : db::get_fridge_vials())
                names << row.value(key("peptide_name")).toString().trimmed().toLower();
            // Names were trimmed and lowercased above. Water is recognised by tvx::is_bac_water,
            // acetic acid by the exact name "acetic acid". Just the presence of a row counts here,
            // not how much it has left.
            const bool has_water = std::any_of(names.cbegin(), names.cend(), tvx::is_bac_water);
            // Say how to stock it, in the names of the real tabs and buttons.
            const QString how = QStringLiteral(
                "To stock it, add %1 in 💉 Injectables (📚 Browse Library has it), then in ❄️ Freezer click "
                "➕ "
                "Add "
                "Freezer Vial, choose it with Storage set to Fridge and enter how many ml you have; each mix then "
                "draws from it.");
            // A liquid is reported only if this mix uses it. The + binds before <<, so warning and
            // instructions become one list entry, and two missing liquids give two paragraphs in
            // the question.
            if (*bac > 0 && !has_water)
                untracked << QStringLiteral("BAC Water (%1 used) is not stocked in the Fridge. ")
                                     .arg(liquid_amount_text(*bac)) +
                                 how.arg(QStringLiteral("BAC Water"));
            if (*acetic > 0 && !names.contains(QStringLiteral("acetic acid")))
                untracked << QStringLiteral("Acetic Acid (%1 used) is not stocked in the Fridge. ")
                                     .arg(liquid_amount_text(*acetic)) +
                                 how.arg(QStringLiteral("Acetic Acid"));
        }))
        return;
    // The question is skipped when nothing is missing, because && stops at the empty list.
    if (!untracked.isEmpty() &&
        !prompts::question(this, QStringLiteral("Recon supply not tracked"),
                           untracked.join(QStringLiteral("\n\n")) + QStringLiteral("\n\nProceed with the mix anyway?")))
        return;

    db::Record data;
    data.insert(key("label"), m_label->text().trimmed());
    data.insert(key("bac_ml"), *bac);
    data.insert(key("acetic_ml"), *acetic);
    data.insert(key("mixed_date"), m_mixed->date().toString(Qt::ISODate));
    data.insert(key("discard_date"), m_discard->date().toString(Qt::ISODate));
    data.insert(key("notes"), m_notes->toPlainText().trimmed());
    // The lot is passed by id, and data holds only what was entered here. The returned id is kept
    // for fridge_vial_id(), which stays 0 until a mix has succeeded.
    if (!ui::run_or_warn(this, QStringLiteral("Could not mix vial"),
                         [&] { m_fridge_vial_id = db::mix_freezer_vial(m_vial.value(key("id")).toLongLong(), data); }))
        return;
    accept();
}

} // namespace ui
