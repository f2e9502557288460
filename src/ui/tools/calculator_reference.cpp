/*
 * Builds a page with a small unit converter above a set of fixed lookup tables. The converter
 * hands the typed text and the two chosen unit names to rules::convert_units and shows the text it
 * returns, so no arithmetic is done here. The tables are constant text that nothing calculates, so
 * a changed figure has to be edited by hand. The constructor builds the widgets first and connects
 * them last, after which an edit or a unit change runs convert.
 */
#include "ui/tools/calculator_reference.h"

#include "ui/common/card_parts.h"
#include "ui/common/form_parts.h"
#include "ui/common/no_wheel_inputs.h"
#include "ui/tools/calculator_common.h"
#include "rules/calculator_formulas.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPair>
#include <QVBoxLayout>

namespace ui {

namespace {

struct RefTable {
    QString title;
    QList<QPair<QString, QString>> rows;
};

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// The recon rows count 100 units to the ml: 10 mg in 2 ml is 5 mg/ml, and a hundredth of a ml
// holds 0.05 mg, or 50 mcg. On a 50-unit syringe a unit holds twice that.
const QList<RefTable>& reference_tables() {
    static const QList<RefTable> tables = {
        {QStringLiteral("Weight Conversions"),
         {{QStringLiteral("1 mg"), QStringLiteral("= 1,000 mcg")},
          {QStringLiteral("1 g"), QStringLiteral("= 1,000 mg  =  1,000,000 mcg")},
          {QStringLiteral("500 mcg"), QStringLiteral("= 0.5 mg")},
          {QStringLiteral("250 mcg"), QStringLiteral("= 0.25 mg")},
          {QStringLiteral("100 mcg"), QStringLiteral("= 0.1 mg")}}},
        {QStringLiteral("Syringe Units (100u/ml syringe)"),
         {{QStringLiteral("1 unit"), QStringLiteral("= 0.01 ml")},
          {QStringLiteral("10 units"), QStringLiteral("= 0.1 ml")},
          {QStringLiteral("50 units"), QStringLiteral("= 0.5 ml")},
          {QStringLiteral("100 units"), QStringLiteral("= 1 ml  (full syringe)")}}},
        {QStringLiteral("Syringe Units (50u/ml syringe)"),
         {{QStringLiteral("1 unit"), QStringLiteral("= 0.02 ml")},
          {QStringLiteral("10 units"), QStringLiteral("= 0.2 ml")},
          {QStringLiteral("25 units"), QStringLiteral("= 0.5 ml")},
          {QStringLiteral("50 units"), QStringLiteral("= 1 ml  (full syringe)")}}},
        {QStringLiteral("Common Recon Examples"),
         {{QStringLiteral("10mg vial + 2ml BAC"), QStringLiteral("= 5 mg/ml  →  each unit = 50 mcg")},
          {QStringLiteral("10mg vial + 1ml BAC"), QStringLiteral("= 10 mg/ml  →  each unit = 100 mcg")},
          {QStringLiteral("5mg vial + 2ml BAC"), QStringLiteral("= 2.5 mg/ml  →  each unit = 25 mcg")},
          {QStringLiteral("2mg vial + 2ml BAC"), QStringLiteral("= 1 mg/ml  →  each unit = 10 mcg")}}},
    };
    return tables;
}

QComboBox* converter_combo(const QString& object_name, const QString& accessible, const QString& current,
                           QWidget* parent) {
    auto* combo = new NoWheelComboBox(parent);
    combo->setObjectName(object_name);
    combo->setAccessibleName(accessible);
    combo->addItems(rules::CONVERTER_UNITS);
    // QComboBox::setCurrentText picks the entry with the given text, so current has to be spelled
    // as in rules::CONVERTER_UNITS; without a match the first entry stays chosen.
    combo->setCurrentText(current);
    combo->setMinimumWidth(150);
    return combo;
}

} // namespace

ConversionRefTab::ConversionRefTab(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* column = scroll_column(this);

    QFrame* converter = calc_card(QStringLiteral("Quick Unit Converter"), QString(), this);
    m_value = line_field(QStringLiteral("ConvertValue"), QStringLiteral("Enter value"), converter);
    m_value->setAccessibleName(QStringLiteral("Value to convert"));
    m_from =
        converter_combo(QStringLiteral("ConvertFrom"), QStringLiteral("From unit"), QStringLiteral("mcg"), converter);
    m_to = converter_combo(QStringLiteral("ConvertTo"), QStringLiteral("To unit"), QStringLiteral("mg"), converter);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(m_value, 1);
    row->addWidget(text_label(QStringLiteral("→"), QStringLiteral("CalcSubtitle"), converter, false));
    row->addWidget(m_from);
    row->addWidget(text_label(QStringLiteral("to"), QStringLiteral("CalcSubtitle"), converter, false));
    row->addWidget(m_to);
    card_layout_of(converter)->addLayout(row);
    m_result = text_label(QStringLiteral("—"), QStringLiteral("BigResult"), converter);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    card_layout_of(converter)->addWidget(m_result);
    column->addWidget(converter);

    QFrame* reference = calc_card(QStringLiteral("Reference Tables"), QString(), this);
    // Replaces the object name calc_card gave the frame, so style rules and lookups by name see
    // this card as RefCard.
    reference->setObjectName(QStringLiteral("RefCard"));
    QVBoxLayout* reference_layout = card_layout_of(reference);
    for (const RefTable& table : reference_tables()) {
        reference_layout->addWidget(text_label(table.title, QStringLiteral("RefHeader"), reference));
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(24);
        grid->setVerticalSpacing(4);
        int line = 0;
        for (const auto& [left, right] : table.rows) {
            grid->addWidget(text_label(left, QStringLiteral("MutedText"), reference, false), line, 0);
            grid->addWidget(text_label(right, QStringLiteral("MutedText"), reference), line, 1);
            ++line;
        }
        // The second column takes the spare width, which keeps the left texts close to their
        // values. Each table has a grid of its own, so columns line up within a table but not
        // between tables.
        grid->setColumnStretch(1, 1);
        reference_layout->addLayout(grid);
        auto* rule = new QFrame(reference);
        rule->setObjectName(QStringLiteral("RefRule"));
        rule->setFixedHeight(1);
        reference_layout->addWidget(rule);
    }
    column->addWidget(reference);
    column->addStretch(1);

    // Connected after m_result and both combos exist, because convert reads or writes all of them.
    // Choosing the starting units above therefore runs nothing, and the dash stays until the first
    // change.
    connect(m_value, &QLineEdit::textChanged, this, &ConversionRefTab::convert);
    connect(m_from, &QComboBox::currentIndexChanged, this, &ConversionRefTab::convert);
    connect(m_to, &QComboBox::currentIndexChanged, this, &ConversionRefTab::convert);
}

// Passes the text unparsed, so convert_units decides what blank or non-numeric input shows.
void ConversionRefTab::convert() {
    m_result->setText(rules::convert_units(m_value->text(), m_from->currentText(), m_to->currentText()));
}

} // namespace ui
