#include "ui/common/form_parts.h"

#include "formats/numbers.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace ui {

FormScroll::FormScroll(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("FormScroll"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // A form never scrolls sideways: its minimum width is the scroll box's.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QSize FormScroll::sizeHint() const {
    const int frame = 2 * frameWidth();
    if (!widget())
        return QScrollArea::sizeHint();
    return widget()->sizeHint() + QSize(frame, frame);
}

QSize FormScroll::minimumSizeHint() const {
    const int frame = 2 * frameWidth();
    const int width = widget() ? widget()->minimumSizeHint().width() : 0;
    // As narrow as the form allows with the scroll bar beside it, as short as the scroll bar allows.
    return QSize(width + frame + verticalScrollBar()->sizeHint().width(), QScrollArea::minimumSizeHint().height());
}

namespace {

// Room kept free around a dialog on its screen: the title bar and the frame.
constexpr int SCREEN_ROOM = 48;

// The width a line edit leaves its text: inside its frame and padding, and
// the two pixels QLineEdit keeps clear on either side.
int text_room(const QLineEdit* edit) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins margins = edit->textMargins();
    return contents.width() - margins.left() - margins.right() - 4;
}

// How many pixels the narrowest field of the dialog lacks to show its example whole.
int placeholder_shortfall(const QDialog* dialog) {
    int short_by = 0;
    for (const QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
        // Spin boxes and combo boxes own line edits of their own.
        const QWidget* owner = edit->parentWidget();
        if (edit->placeholderText().isEmpty() || !edit->isVisibleTo(dialog) ||
            qobject_cast<const QAbstractSpinBox*>(owner) || qobject_cast<const QComboBox*>(owner))
            continue;
        short_by = std::max(short_by, edit->fontMetrics().horizontalAdvance(edit->placeholderText()) - text_room(edit));
    }
    return short_by;
}

// How tall the scroll box's form is at the width its viewport has now.
int form_height(const QScrollArea* scroll) {
    const QWidget* form = scroll->widget();
    if (form->hasHeightForWidth())
        return std::max(form->heightForWidth(scroll->viewport()->width()), form->minimumSizeHint().height());
    return form->sizeHint().height();
}

void fit_to_form(QDialog* dialog) {
    QSize most = dialog->maximumSize();
    if (const QScreen* screen = dialog->screen())
        most = most.boundedTo(screen->availableGeometry().size() - QSize(SCREEN_ROOM, SCREEN_ROOM));
    // Grown to the hint as far as the screen allows, never below the size set by hand.
    QSize size = dialog->sizeHint().boundedTo(most).expandedTo(dialog->size());
    dialog->resize(size);
    // Wide enough that every field of a form shows its example whole (a field
    // gets part of what the dialog gains: a few rounds).
    for (int round = 0; round < 8 && size.width() < most.width(); ++round) {
        const int short_by = placeholder_shortfall(dialog);
        if (short_by <= 0)
            break;
        size.setWidth(std::min(most.width(), size.width() + short_by));
        dialog->resize(size);
    }
    // The hint reads wrapped lines at the form's preferred width; at the width the
    // dialog has now they may need more height.
    int missing = 0;
    for (const FormScroll* scroll : dialog->findChildren<FormScroll*>()) {
        if (scroll->widget() && scroll->isVisibleTo(dialog))
            missing = std::max(missing, form_height(scroll) - scroll->viewport()->height());
    }
    if (missing > 0 && size.height() < most.height())
        dialog->resize(size.width(), std::min(most.height(), size.height() + missing));
}

// Fits its dialog once, at the first show, before the dialog centres itself over its parent.
class FitAtFirstShow : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched == parent()) {
            fit_to_form(static_cast<QDialog*>(watched));
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

} // namespace

void open_showing_form(QDialog* dialog) {
    static const char* const ASKED = "tvx_open_showing_form";
    if (dialog->property(ASKED).toBool())
        return;
    dialog->setProperty(ASKED, true);
    dialog->installEventFilter(new FitAtFirstShow(dialog));
}

ScrollingForm add_scrolling_form(QDialog* dialog, QBoxLayout* layout) {
    ScrollingForm parts;
    parts.scroll = new FormScroll(dialog);
    parts.scroll->setStyleSheet(
        QStringLiteral("QScrollArea#FormScroll, QWidget#FormHost { background: transparent; }"));
    parts.host = new QWidget(parts.scroll);
    parts.host->setObjectName(QStringLiteral("FormHost"));
    parts.form = new QFormLayout(parts.host);
    // Room at the right for the scroll bar, when there is one.
    parts.form->setContentsMargins(0, 0, 8, 0);
    parts.scroll->setWidget(parts.host);
    // All the spare height: nothing else in the dialog's column stretches.
    layout->addWidget(parts.scroll, 1);
    open_showing_form(dialog);
    return parts;
}

QFormLayout* scrolling_form(QDialog* dialog, QBoxLayout* layout) {
    return add_scrolling_form(dialog, layout).form;
}

void align_form_labels(QFormLayout* form) {
    for (int row = 0; row < form->rowCount(); ++row) {
        QLayoutItem* label_item = form->itemAt(row, QFormLayout::LabelRole);
        QLayoutItem* field_item = form->itemAt(row, QFormLayout::FieldRole);
        auto* label = label_item ? qobject_cast<QLabel*>(label_item->widget()) : nullptr;
        if (!label || !field_item)
            continue;
        int height = 0;
        if (QWidget* field = field_item->widget()) {
            if (qobject_cast<QTextEdit*>(field))
                continue;
            field->ensurePolished();
            height = field->sizeHint().height();
        } else if (field_item->layout()) {
            height = field_item->layout()->sizeHint().height();
        }
        label->setMinimumHeight(height);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
}

QPushButton* add_dialog_buttons(QDialog* dialog, QBoxLayout* layout, const QString& save_text, const QString& save_name,
                                const QString& cancel_name) {
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(cancel_name);
    auto* save = new QPushButton(save_text, dialog);
    save->setObjectName(save_name);
    save->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(save);
    layout->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return save;
}

QLineEdit* line_field(const QString& object_name, const QString& placeholder, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(object_name);
    edit->setPlaceholderText(placeholder);
    return edit;
}

std::optional<double> typed_number(const QString& text) {
    if (text.trimmed().isEmpty())
        return 0.0;
    const double value = formats::safe_float(text, std::nan(""));
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

namespace {

// A notes box asks for its minimum height, not a text editor's 192 pixels: a
// form's size hint is its rows, and the room a larger dialog has goes to the notes.
class NotesEdit : public QTextEdit {
public:
    using QTextEdit::QTextEdit;
    QSize sizeHint() const override { return {QTextEdit::sizeHint().width(), minimumHeight()}; }
};

} // namespace

QTextEdit* notes_field(QWidget* parent, const QString& object_name, int minimum_height, const QString& placeholder) {
    auto* field = new NotesEdit(parent);
    field->setObjectName(object_name);
    field->setAcceptRichText(false);
    field->setMinimumHeight(minimum_height);
    field->setPlaceholderText(placeholder);
    return field;
}

} // namespace ui
