/*
 * Builds the pop-ups that surround logging a dose: a success notice that closes itself, a reminder
 * to mix a new vial, and the form for logging a dose by hand. The two notices only show the text
 * they are given and write nothing. The form goes through log_dose_by_hand(), which opens it,
 * waits for it and reports whether a dose was stored. That answer holds because save() accepts the
 * dialog only after the database call has returned without throwing. The schedule item handed in
 * serves twice, first to prefill the fields and then to link the stored dose to its schedule.
 */
#include "ui/home/home_dialogs.h"

#include "clock.h"
#include "database/database.h"
#include "styles.h"
#include "formats/numbers.h"
#include "formats/dates.h"
#include "formats/times.h"
#include "ui/common/no_wheel_inputs.h"
#include "ui/common/dose_form.h"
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

// The names in inner braces, such as {panel}, are not Qt style sheet syntax, so the text has to
// pass through themed() before a widget gets it. This happens once, during static initialisation.
// The # selectors match object names set in the constructors below, so a name must change in both
// places.
const QString SUCCESS_STYLE = themed(R"(
QDialog { background-color: {dialog}; }
QFrame#SuccessBox { background-color: {panel}; border: 1px solid {taken}; border-radius: 18px; }
QLabel { background: transparent; }
QLabel#SuccessTitle { font-size: 24px; font-weight: bold; color: {taken_text}; }
QLabel#SuccessText { font-size: 14px; color: {text_soft}; }
)");

const QString RECON_STYLE = themed(R"(
QDialog { background-color: {dialog}; }
QFrame#ReconBox { background-color: {alert_panel}; border: 2px solid {alert}; border-radius: 18px; }
QLabel { background: transparent; }
QLabel#ReconTitle { font-size: 20px; font-weight: 800; color: {alert_text}; }
QLabel#ReconText { font-size: 14px; color: {text_soft}; }
)");

const QString MANUAL_STYLE = themed(R"(
QDialog { background-color: {dialog}; color: {text_soft}; }
QLabel { background: transparent; }
QLineEdit, QComboBox, QTextEdit, QDateEdit, QTimeEdit {
    background-color: {input}; border: 1px solid {border_raised}; border-radius: 8px; padding: 7px;
}
QPushButton {
    background-color: {control}; color: {text_soft}; border: 1px solid {border_raised}; border-radius: 10px; padding: 8px 12px;
}
QPushButton:hover { border: 1px solid {accent}; background-color: {selection}; }
QPushButton#PrimaryButton { background-color: {primary}; color: {background}; border: none; }
QPushButton#PrimaryButton:hover { background-color: {primary_hover}; }
)");

// The object name is what ties a label to its rule in the style sheets above; without a matching
// name it gets only the plain QLabel rule. Word wrap lets long messages grow downwards instead of
// widening the dialog.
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
    // This stretch and the equal one after the labels share the spare height, which keeps the text
    // vertically centred.
    layout->addStretch(1);
    // Each pair is a label's text and its object name. All three must deduce to the same pair
    // type, here two QStrings, or the braced list will not compile.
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

// Closes the dialog by itself after CLOSE_AFTER_MS, counted from the first time it is shown and
// not from its construction. Show events can come again, for instance when a minimised window is
// restored, so the flag keeps a second timer from starting. With the dialog as context object, the
// timer does nothing once the dialog has been destroyed.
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
    // The reason is set in the middle of a sentence, so it should be a clause without a capital or
    // full stop, such as "the vial is almost empty". Passing both texts to one arg() call fills
    // them in a single pass, so a "%2" inside the peptide name stays as typed.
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
    // Lets Enter dismiss the reminder.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(ok);
    layout->addLayout(row);
    outer->addWidget(box);
}

// Returns true only when a dose was stored. Cancelling and failing to open both give false, so a
// caller cannot tell them apart, though the user has seen a warning for the failure.
bool log_dose_by_hand(QWidget* parent, const db::Record& schedule_item, const QString& default_date) {
    // Declared outside the try block so the dialog outlives it. Only the construction is guarded;
    // exec() runs after the block, and errors while storing are caught in save().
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

    // Created in tab order; the shared form names, fills and links them.
    auto* form = new QFormLayout;
    m_form.person = new QComboBox(this);
    m_form.vial = new QComboBox(this);
    m_form.peptide = new QComboBox(this);
    m_form.dose = new QLineEdit(this);
    m_form.unit = new QComboBox(this);
    m_form.units = new QLineEdit(this);

    m_form.date = new QDateEdit(this);
    m_form.date->setCalendarPopup(true);
    m_form.date->setDisplayFormat(formats::date_field_format());
    // An empty date, or an impossible one such as 30 February, parses to an invalid QDate, and the
    // form then starts at today.
    const QDate wanted = QDate::fromString(default_date.trimmed(), Qt::ISODate);
    m_form.date->setDate(wanted.isValid() ? wanted : tvx::today());

    m_time = new ui::NoWheelTimeEdit(this);
    m_time->setObjectName(QStringLiteral("DoseTimeEdit"));
    m_time->setDisplayFormat(formats::time_field_format());
    // Starts at the present time even when the date above is an earlier day, so back-dating
    // usually means setting both.
    m_time->setTime(tvx::now().time());

    m_form.notes = new QTextEdit(this);
    m_form.notes->setPlaceholderText(QStringLiteral("Optional notes"));
    m_form.notes->setMinimumHeight(50);
    m_form.notes->setMaximumHeight(80);

    // Needs the input widgets created above, and must come before the preselection below, which
    // looks for entries in the filled lists.
    m_form.set_up({QStringLiteral("mcg"), QStringLiteral("mg")});
    m_form.add_rows(form, QStringLiteral("Time taken"), m_time);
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
    // Goes to save() and not straight to accept(), so that a rejected input or a failed write can
    // keep the dialog open.
    connect(save_button, &QPushButton::clicked, this, &ManualDoseDialog::save);

    // An empty item means a dose without a schedule, and the fields keep their starting values.
    if (!m_item.isEmpty()) {
        select_by_id(m_form.person, m_item.value(QStringLiteral("person_id")));
        select_by_id(m_form.peptide, m_item.value(QStringLiteral("peptide_id")));
        select_by_id(m_form.vial, m_item.value(QStringLiteral("fridge_vial_id")));
        // An amount of 0 leaves the dose field untouched, so the user does not have to clear a
        // zero first.
        const double amount =
            formats::safe_float(m_item.value(QStringLiteral("dose_amount")), 0.0, formats::Blank::Zero);
        if (amount != 0.0)
            m_form.dose->setText(formats::fmt_num(amount));
        // A unit other than mcg or mg (units, ml) is offered as it is: logging
        // such a dose as mcg would record, and draw, a thousandth of it.
        const QString unit = m_item.value(QStringLiteral("dose_unit")).toString().trimmed();
        if (!unit.isEmpty()) {
            // MatchFixedString ignores case, so "MCG" selects the existing "mcg". With only mcg
            // and mg listed, "ml" gives -1, is appended as the third entry and is selected at
            // index 2.
            int index = m_form.unit->findText(unit, Qt::MatchFixedString);
            if (index < 0) {
                m_form.unit->addItem(unit);
                index = m_form.unit->count() - 1;
            }
            m_form.unit->setCurrentIndex(index);
        }
    }
}

// Stores the dose and closes the dialog. If the form yields no input, nothing is written and the
// dialog stays open.
void ManualDoseDialog::save() {
    const std::optional<ui::DoseInput> input = m_form.read(this);
    if (!input)
        return;

    db::Record data = m_form.record(*input);
    const QVariant schedule = m_item.value(QStringLiteral("id"));
    // The key is always present: a null value marks a dose tied to no schedule, either because the
    // item was empty or because it had no id. Converting a null id would give 0, which would look
    // like a real id.
    data.insert(QStringLiteral("schedule_id"),
                m_item.isEmpty() || schedule.isNull() ? QVariant() : QVariant(schedule.toLongLong()));
    // Kept as the schedule writes a time, so the card, the board's slot match
    // and the export all read it the same way.
    data.insert(QStringLiteral("dose_time"), formats::time_of_day_text(m_time->time()));
    // A failed write leaves the dialog open with everything the user entered, ready for another
    // try.
    try {
        db::add_dose_log(data);
    } catch (const std::exception& error) {
        prompts::warning(this, QStringLiteral("Could not log dose"), QString::fromUtf8(error.what()));
        return;
    }
    // Reached only after the write succeeded; log_dose_by_hand() reads Accepted as "stored".
    accept();
}

} // namespace ui
