#pragma once

#include "formats/dates.h"
#include "ui/common/no_wheel_inputs.h"

#include <QDate>
#include <QScrollArea>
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

// The scroll box of a dialog's form. It asks its layout for the whole form's
// height (a plain QScrollArea asks for at most 24 lines), so a dialog opened at
// its size hint shows every row, and it can still shrink to a few rows, where
// its scroll bar appears: only when the dialog is smaller than its form.
class FormScroll : public QScrollArea {
    Q_OBJECT
public:
    explicit FormScroll(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

// Makes the dialog open, when it is first shown, at least as large as its
// layout asks and tall enough for every form scroll box in it to show its whole
// form, never larger than the room its screen has; a size set by hand is the
// least it opens at. Every dialog with a form calls it (scrolling_form does).
void open_showing_form(QDialog* dialog);

// A form in a frameless scroll box that takes all of the dialog's spare height
// (the buttons below stay put); the fields go on `host`. The dialog opens
// showing the whole form (open_showing_form).
struct ScrollingForm {
    FormScroll* scroll = nullptr;
    QWidget* host = nullptr;
    QFormLayout* form = nullptr;
};
ScrollingForm add_scrolling_form(QDialog* dialog, QBoxLayout* layout);
// The same, when only the form is needed.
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
    edit->setDisplayFormat(formats::date_field_format());
    if (date.isValid())
        edit->setDate(date);
    return edit;
}

} // namespace ui
