#pragma once

#include "ui/common/card_parts.h"
#include "ui/common/form_parts.h"

#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QVBoxLayout>

// What the freezer's dialogs share: their headings, date fields and buttons.
namespace ui::freezer_dialog_parts {

inline QLabel* heading(const QString& text, QWidget* parent) {
    return ui::text_label(text, QStringLiteral("SectionTitle"), parent, false);
}

// The freezer's date fields take the wheel like any plain date edit: the dialog does not scroll.
inline QDateEdit* wheel_date_field(QWidget* parent, const QString& object_name) {
    return ui::date_field<QDateEdit>(parent, object_name);
}

// Cancel and the dialog's own save button, at the bottom right.
inline QPushButton* add_buttons(QDialog* dialog, QVBoxLayout* layout, const QString& save_text,
                                const QString& save_name) {
    return ui::add_dialog_buttons(dialog, layout, save_text, save_name, QStringLiteral("dialog_cancel"));
}

} // namespace ui::freezer_dialog_parts
