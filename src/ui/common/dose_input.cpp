/*
 * Turns the choices and typed text of a dose dialog into checked values, and fills the lists those
 * choices come from. The fill functions store each row's id as item data, and read_dose_input
 * later takes the person and peptide ids back from there. The checks run in a fixed order and stop
 * at the first failure, so the user sees one warning at a time.
 */
#include "ui/common/dose_input.h"

#include "database/database.h"
#include "formats/numbers.h"
#include "ui/common/prompts.h"

#include <QComboBox>

#include <cmath>

namespace ui {

namespace {

// Index -1 means that nothing is selected, as in an empty list.
std::optional<qint64> chosen_id(const QComboBox* combo) {
    return combo->currentIndex() < 0 ? std::nullopt : db::optional_id(combo->currentData());
}

} // namespace

std::optional<DoseInput> read_dose_input(QWidget* parent, const QComboBox* person, const QComboBox* peptide,
                                         const QString& dose_text, const QString& units_text) {
    DoseInput input;
    const std::optional<qint64> person_id = chosen_id(person);
    if (!person_id) {
        prompts::warning(parent, QStringLiteral("Missing person"), QStringLiteral("Please choose a person."));
        return std::nullopt;
    }
    const std::optional<qint64> peptide_id = chosen_id(peptide);
    if (!peptide_id) {
        prompts::warning(parent, QStringLiteral("Missing peptide"), QStringLiteral("Please choose a peptide."));
        return std::nullopt;
    }
    input.person_id = *person_id;
    input.peptide_id = *peptide_id;
    input.dose = formats::safe_float(dose_text);
    // Written as a negated comparison so that NaN, which fails every comparison, is refused along
    // with zero and negatives; isfinite then stops infinity.
    if (!(input.dose > 0.0) || !std::isfinite(input.dose)) {
        prompts::warning(parent, QStringLiteral("Missing dose"), QStringLiteral("Please enter the dose amount."));
        return std::nullopt;
    }
    const QString units = units_text.trimmed();
    // Blank text skips the parsing and leaves units_drawn at 0.0, so a typed "0" and an empty
    // field give the same result.
    if (!units.isEmpty()) {
        bool ok = false;
        input.units_drawn = units.toDouble(&ok);
        if (!ok || input.units_drawn < 0.0 || !std::isfinite(input.units_drawn)) {
            prompts::warning(parent, QStringLiteral("Invalid syringe units"),
                             QStringLiteral("Please enter the syringe units as a number, or leave it blank."));
            return std::nullopt;
        }
    }
    return input;
}

void fill_person_choices(QComboBox* combo) {
    for (const db::Record& person : db::get_people())
        combo->addItem(person.value(QStringLiteral("name")).toString(), person.value(QStringLiteral("id")));
}

QString fridge_vial_choice_text(const QVariant& label, const QVariant& peptide_name, const QVariant& original,
                                const QVariant& remaining, const QString& unit) {
    QString name = label.toString().trimmed();
    // A label of spaces alone counts as none, because it was trimmed first.
    if (name.isEmpty())
        name = peptide_name.toString() + QLatin1Char(' ') + formats::amount_text(original, unit);
    // Both values go in through one arg call, so a "%2" inside a label is not taken for the
    // placeholder.
    return QStringLiteral("%1  —  remaining %2").arg(name, formats::amount_text(remaining, unit));
}

db::Records fill_fridge_vial_choices(QComboBox* combo) {
    // The invalid QVariant marks the entry as having no vial; DoseForm::record tests for it.
    combo->addItem(QStringLiteral("No refrigerator vial / manual log"), QVariant());
    const db::Records vials = db::get_fridge_vials();
    for (const db::Record& vial : vials) {
        combo->addItem(
            fridge_vial_choice_text(vial.value(QStringLiteral("label")), vial.value(QStringLiteral("peptide_name")),
                                    vial.value(QStringLiteral("original_strength_mg")),
                                    vial.value(QStringLiteral("remaining_mg")),
                                    db::vial_stock_unit(vial.value(QStringLiteral("requires_reconstitution")))),
            vial.value(QStringLiteral("id")));
    }
    // In the order of the entries, but without the manual one, so callers must add 1 to get from a
    // vial to its entry.
    return vials;
}

} // namespace ui
