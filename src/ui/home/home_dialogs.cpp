#include "ui/home/home_dialogs.h"

#include "clock.h"
#include "database/database.h"
#include "ui/common/display.h"
#include "ui/common/dose_input.h"
#include "ui/common/prompts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <exception>
#include <memory>

namespace ui {

namespace {

const QString SUCCESS_STYLE = QStringLiteral(R"(
QDialog { background-color: #0b0d1a; }
QFrame#SuccessBox { background-color: #101326; border: 1px solid #22d38f; border-radius: 18px; }
QLabel { background: transparent; }
QLabel#SuccessTitle { font-size: 24px; font-weight: bold; color: #5df0b8; }
QLabel#SuccessText { font-size: 14px; color: #f2f2f2; }
)");

const QString RECON_STYLE = QStringLiteral(R"(
QDialog { background-color: #0b0d1a; }
QFrame#ReconBox { background-color: #1a1000; border: 2px solid #ff9900; border-radius: 18px; }
QLabel { background: transparent; }
QLabel#ReconTitle { font-size: 20px; font-weight: 800; color: #ffcc66; }
QLabel#ReconText { font-size: 14px; color: #f2f2f2; }
)");

const QString MANUAL_STYLE = QStringLiteral(R"(
QDialog { background-color: #0b0d1a; color: #f2f2f2; }
QLabel { background: transparent; }
QLineEdit, QComboBox, QTextEdit, QDateEdit, QTimeEdit {
    background-color: #111426; border: 1px solid #30385f; border-radius: 8px; padding: 7px;
}
QPushButton {
    background-color: #171b33; color: #f2f2f2; border: 1px solid #30385f; border-radius: 10px; padding: 8px 12px;
}
QPushButton:hover { border: 1px solid #00eaff; background-color: #1d2444; }
QPushButton#PrimaryButton { background-color: #ff3df2; color: #05060a; border: none; }
QPushButton#PrimaryButton:hover { background-color: #ff73f7; }
)");

QLabel* wrapped_label(const QString& text, const QString& object_name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(object_name);
    label->setWordWrap(true);
    return label;
}

} // namespace

// --- SuccessDialog -------------------------------------------------------------

SuccessDialog::SuccessDialog(const QString& title, const QString& message, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SuccessDialog"));
    setWindowTitle(QStringLiteral("Updated"));
    setModal(true);
    resize(390, 225);
    setStyleSheet(SUCCESS_STYLE);

    auto* outer = new QVBoxLayout(this);
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("SuccessBox"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);
    layout->addStretch(1);
    for (auto [text, name] :
         {std::pair{title, QStringLiteral("SuccessTitle")}, std::pair{message, QStringLiteral("SuccessText")},
          std::pair{QStringLiteral("Nice work 💜"), QStringLiteral("SuccessText")}}) {
        QLabel* label = wrapped_label(text, name, box);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    layout->addStretch(1);
    outer->addWidget(box);
}

void SuccessDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_timer_started) {
        m_timer_started = true;
        QTimer::singleShot(CLOSE_AFTER_MS, this, &QDialog::accept);
    }
}

// --- ReconReminderDialog -------------------------------------------------------

ReconReminderDialog::ReconReminderDialog(const QString& peptide_name, const QString& reason, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("ReconReminderDialog"));
    setWindowTitle(QStringLiteral("Reconstitute a New Vial"));
    setModal(true);
    resize(420, 260);
    setStyleSheet(RECON_STYLE);

    auto* outer = new QVBoxLayout(this);
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("ReconBox"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(22, 22, 22, 22);
    layout->setSpacing(12);
    layout->addWidget(
        wrapped_label(QStringLiteral("⚠️ Reconstitute a New Vial Soon"), QStringLiteral("ReconTitle"), box));
    layout->addWidget(
        wrapped_label(QStringLiteral("That dose of %1 was logged, but %2. Mix a new vial now so you're not "
                                     "caught without one ready for your next dose.")
                          .arg(peptide_name, reason),
                      QStringLiteral("ReconText"), box));
    layout->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("Got it"), box);
    ok->setObjectName(QStringLiteral("PrimaryButton"));
    ok->setMinimumHeight(40);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(ok);
    layout->addLayout(row);
    outer->addWidget(box);
}

bool log_dose_by_hand(QWidget* parent, const db::Record& schedule_item, const QString& default_date) {
    std::unique_ptr<ManualDoseDialog> dialog;
    try {
        dialog = std::make_unique<ManualDoseDialog>(parent, schedule_item, default_date);
    } catch (const std::exception& error) {
        prompts::warning(parent, QStringLiteral("Could not open the dose form"), QString::fromUtf8(error.what()));
        return false;
    }
    return dialog->exec() == QDialog::Accepted;
}

// --- ManualDoseDialog ----------------------------------------------------------

ManualDoseDialog::ManualDoseDialog(QWidget* parent, const db::Record& schedule_item, const QString& default_date)
    : QDialog(parent), m_item(schedule_item) {
    setObjectName(QStringLiteral("ManualDoseDialog"));
    setWindowTitle(QStringLiteral("Log Dose"));
    setModal(true);
    resize(470, 580);
    setStyleSheet(MANUAL_STYLE);

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("💉 Log Dose"), this);
    heading->setObjectName(QStringLiteral("SectionTitle"));
    layout->addWidget(heading);

    auto* form = new QFormLayout;
    m_person = new QComboBox(this);
    m_person->setObjectName(QStringLiteral("PersonCombo"));
    fill_person_choices(m_person);

    m_vial = new QComboBox(this);
    m_vial->setObjectName(QStringLiteral("VialCombo"));
    for (const db::Record& vial : fill_fridge_vial_choices(m_vial))
        m_vial_peptide.insert(vial.value(QStringLiteral("id")).toLongLong(),
                              vial.value(QStringLiteral("peptide_id")).toLongLong());

    m_peptide = new QComboBox(this);
    m_peptide->setObjectName(QStringLiteral("PeptideCombo"));
    for (const db::Record& peptide : db::get_peptides())
        m_peptide->addItem(peptide.value(QStringLiteral("name")).toString(), peptide.value(QStringLiteral("id")));

    m_dose = new QLineEdit(this);
    m_dose->setObjectName(QStringLiteral("DoseAmountEdit"));
    m_dose->setPlaceholderText(QStringLiteral("Example: 200 or 2.5"));

    m_unit = new QComboBox(this);
    m_unit->setObjectName(QStringLiteral("DoseUnitCombo"));
    m_unit->addItems({QStringLiteral("mcg"), QStringLiteral("mg")});

    m_units = new QLineEdit(this);
    m_units->setObjectName(QStringLiteral("SyringeUnitsEdit"));
    m_units->setPlaceholderText(QStringLiteral("Optional syringe units"));

    m_date = new QDateEdit(this);
    m_date->setObjectName(QStringLiteral("DoseDateEdit"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    const QDate wanted = QDate::fromString(default_date.trimmed(), Qt::ISODate);
    m_date->setDate(wanted.isValid() ? wanted : tvx::today());

    m_time = new ui::NoWheelTimeEdit(this);
    m_time->setObjectName(QStringLiteral("DoseTimeEdit"));
    m_time->setDisplayFormat(QStringLiteral("hh:mm AP"));
    m_time->setTime(tvx::now().time());

    m_notes = new QTextEdit(this);
    m_notes->setObjectName(QStringLiteral("NotesEdit"));
    m_notes->setPlaceholderText(QStringLiteral("Optional notes"));
    m_notes->setMinimumHeight(50);
    m_notes->setMaximumHeight(80);

    form->addRow(QStringLiteral("Person"), m_person);
    form->addRow(QStringLiteral("Fridge vial"), m_vial);
    form->addRow(QStringLiteral("Peptide"), m_peptide);
    form->addRow(QStringLiteral("Dose amount"), m_dose);
    form->addRow(QStringLiteral("Dose unit"), m_unit);
    form->addRow(QStringLiteral("Syringe units"), m_units);
    form->addRow(QStringLiteral("Date"), m_date);
    form->addRow(QStringLiteral("Time taken"), m_time);
    form->addRow(QStringLiteral("Notes"), m_notes);
    layout->addLayout(form);

    auto* note = new QLabel(
        QStringLiteral("Use this to back-date a dose. Linked fridge vial doses subtract from remaining mg."), this);
    note->setObjectName(QStringLiteral("MutedText"));
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    auto* save_button = new QPushButton(QStringLiteral("Save Dose"), this);
    save_button->setObjectName(QStringLiteral("SaveDoseButton"));
    save_button->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save_button);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_button, &QPushButton::clicked, this, &ManualDoseDialog::save);
    connect(m_vial, &QComboBox::currentIndexChanged, this, &ManualDoseDialog::follow_vial_peptide);

    if (!m_item.isEmpty()) {
        select_data(m_person, m_item.value(QStringLiteral("person_id")));
        select_data(m_peptide, m_item.value(QStringLiteral("peptide_id")));
        select_data(m_vial, m_item.value(QStringLiteral("fridge_vial_id")));
        const double amount = ui::safe_float_home(m_item.value(QStringLiteral("dose_amount")));
        if (amount != 0.0)
            m_dose->setText(ui::fmt_num(amount));
        // A unit other than mcg or mg (units, ml) is offered as it is: logging
        // such a dose as mcg would record, and draw, a thousandth of it.
        const QString unit = m_item.value(QStringLiteral("dose_unit")).toString().trimmed();
        if (!unit.isEmpty()) {
            int index = m_unit->findText(unit, Qt::MatchFixedString);
            if (index < 0) {
                m_unit->addItem(unit);
                index = m_unit->count() - 1;
            }
            m_unit->setCurrentIndex(index);
        }
    }
}

void ManualDoseDialog::select_data(QComboBox* combo, const QVariant& id) {
    if (id.isNull() || !id.isValid())
        return;
    const int index = combo->findData(id.toLongLong());
    if (index >= 0)
        combo->setCurrentIndex(index);
}

void ManualDoseDialog::follow_vial_peptide() {
    const QVariant vial = m_vial->currentData();
    if (vial.isNull() || !vial.isValid())
        return;
    const auto found = m_vial_peptide.constFind(vial.toLongLong());
    if (found == m_vial_peptide.constEnd())
        return;
    const int index = m_peptide->findData(*found);
    if (index >= 0)
        m_peptide->setCurrentIndex(index);
}

void ManualDoseDialog::save() {
    const std::optional<ui::DoseInput> input =
        ui::read_dose_input(this, m_person, m_peptide, m_dose->text(), m_units->text());
    if (!input)
        return;

    db::Record data;
    data.insert(QStringLiteral("person_id"), input->person_id);
    const QVariant vial = m_vial->currentData();
    data.insert(QStringLiteral("fridge_vial_id"), vial.isNull() ? QVariant() : QVariant(vial.toLongLong()));
    data.insert(QStringLiteral("peptide_id"), input->peptide_id);
    const QVariant schedule = m_item.value(QStringLiteral("id"));
    data.insert(QStringLiteral("schedule_id"),
                m_item.isEmpty() || schedule.isNull() ? QVariant() : QVariant(schedule.toLongLong()));
    data.insert(QStringLiteral("dose_amount"), input->dose);
    data.insert(QStringLiteral("dose_unit"), m_unit->currentText());
    data.insert(QStringLiteral("units_drawn"), input->units_drawn);
    data.insert(QStringLiteral("dose_date"), m_date->date().toString(Qt::ISODate));
    data.insert(QStringLiteral("dose_time"), m_time->time().toString(QStringLiteral("hh:mm AP")));
    data.insert(QStringLiteral("notes"), m_notes->toPlainText().trimmed());
    try {
        db::add_dose_log(data);
    } catch (const std::exception& error) {
        prompts::warning(this, QStringLiteral("Could not log dose"), QString::fromUtf8(error.what()));
        return;
    }
    accept();
}

} // namespace ui
