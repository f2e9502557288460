#pragma once

#include "ui/common/no_wheel_inputs.h"

#include <QDate>
#include <QString>

#include <optional>

class QBoxLayout;
class QDialog;
class QFormLayout;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QWidget;

// The pieces of the dialogs' forms: scrolling, labels level with their fields, the buttons, the fields.
namespace ui {

// A form that scrolls inside its dialog when the dialog's own size cannot
// hold every row (the buttons below stay put); added to `layout` with the spare height.
QFormLayout* scrolling_form(QDialog* dialog, QBoxLayout* layout);

// Form labels sit level with their single-line fields instead of at the row's top.
void align_form_labels(QFormLayout* form);

// Cancel and the dialog's default save button at the bottom right; returns the save button.
QPushButton* add_dialog_buttons(QDialog* dialog, QBoxLayout* layout, const QString& save_text, const QString& save_name,
                                const QString& cancel_name);

QLineEdit* line_field(const QString& object_name, const QString& placeholder, QWidget* parent);

// A typed number: empty is 0, anything that is not a finite number is no value.
std::optional<double> typed_number(const QString& text);

// A plain-text notes box.
QTextEdit* notes_field(QWidget* parent, const QString& object_name, int minimum_height,
                       const QString& placeholder = QStringLiteral("Optional notes"));

// A date field with a calendar pop-up, shown as MM/dd/yyyy; deaf to the wheel
// unless another edit type is asked for.
template <typename Edit = NoWheelDateEdit>
Edit* date_field(QWidget* parent, const QString& object_name, const QDate& date = QDate()) {
    auto* edit = new Edit(parent);
    edit->setObjectName(object_name);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    if (date.isValid())
        edit->setDate(date);
    return edit;
}

} // namespace ui
