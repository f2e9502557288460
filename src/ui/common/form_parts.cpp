#include "ui/common/form_parts.h"

#include "formats/numbers.h"

#include <QDialog>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>

#include <cmath>

namespace ui {

QFormLayout* scrolling_form(QDialog* dialog, QBoxLayout* layout) {
    auto* scroll = new QScrollArea(dialog);
    scroll->setObjectName(QStringLiteral("FormScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea#FormScroll, QWidget#FormHost { background: transparent; }"));
    auto* host = new QWidget(scroll);
    host->setObjectName(QStringLiteral("FormHost"));
    auto* form = new QFormLayout(host);
    // Room at the right for the scroll bar, when there is one.
    form->setContentsMargins(0, 0, 8, 0);
    scroll->setWidget(host);
    layout->addWidget(scroll, 1);
    return form;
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

QTextEdit* notes_field(QWidget* parent, const QString& object_name, int minimum_height, const QString& placeholder) {
    auto* field = new QTextEdit(parent);
    field->setObjectName(object_name);
    field->setAcceptRichText(false);
    field->setMinimumHeight(minimum_height);
    field->setPlaceholderText(placeholder);
    return field;
}

} // namespace ui
