#pragma once

#include <QString>
#include <QStringList>

// The style sheets the card screens and their dialogs share: one card look, one form look.
namespace ui {

// A card frame named `card_name` that lights up under the pointer.
QString card_frame_style(const QString& card_name);
// Such cards, summary cards, and the compact buttons of the card screens.
QString card_screen_style(const QString& card_name);
// Dark form fields of the given widget types with a cyan frame while focused;
// `scope` ("QDialog ") goes before every selector.
QString form_field_style(const QStringList& types, const QString& scope = QString());
// The buttons of the dialogs, framed cyan under the pointer.
QString dialog_button_style(const QString& scope = QString());
// The form look of the inventory dialogs (fields, buttons, transparent labels).
QString inventory_dialog_style();

} // namespace ui
