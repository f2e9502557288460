#pragma once

#include "database/connection.h"
#include "ui/common/display.h"

#include <QDate>
#include <QGridLayout>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class QBoxLayout;
class QDialog;
class QFormLayout;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QTextEdit;
class QVBoxLayout;
class QWidget;

// The building blocks of the card screens (the inventory tabs, the schedule
// board) and of their dialogs: one page shape, one card look, one form look.
namespace ui {

// A record key from one of our column names.
inline QString key(const char* name) {
    return QString::fromLatin1(name);
}

// The value's text, trimmed, or the fallback when that is empty.
QString text_or(const QVariant& value, const QString& fallback);

// A list of records held either as db::Records or as a variant list of maps.
db::Records records_of(const QVariant& value);

// Each fridge vial's stock unit ("mg" or "ml") by vial id.
QHash<qint64, QString> vial_stock_units(const db::Records& fridge_vials);

// A label with an object name from the theme (SectionTitle, MutedText, ...).
QLabel* text_label(const QString& text, const QString& object_name, QWidget* parent, bool wrap = true);

// --- Style sheets ---------------------------------------------------------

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

// --- Pages ----------------------------------------------------------------

// The page's own layout: the margins and spacing every card screen uses.
QVBoxLayout* page_layout(QWidget* page);

// Title and subtitle on the left, the page's main button at the top right.
struct PageHeader {
    QHBoxLayout* row = nullptr;
    QLabel* title = nullptr;
    QLabel* subtitle = nullptr;
    QPushButton* button = nullptr;
};
// A negative spacing leaves the gap between title and subtitle to the page layout.
PageHeader page_header(QWidget* page, const QString& title, const QString& subtitle, const QString& button_text,
                       const QString& button_name, int spacing = 4);

// The summary cards in a row, left-aligned; a negative spacing leaves it to the page layout.
QHBoxLayout* summary_row(const QList<SummaryCard*>& cards, int spacing = 12);

// A frameless scroll area holding a grid of cards; the first `columns` columns
// share the width. Object names are set when given.
struct CardGrid {
    QScrollArea* scroll = nullptr;
    QWidget* host = nullptr;
    QGridLayout* grid = nullptr;
};
CardGrid card_grid(QWidget* page, int columns, const QString& scroll_name = QString(),
                   const QString& host_name = QString());

// Empties the grid for a refresh and forgets its row stretches (and, when asked, its column stretches).
void reset_grid(QGridLayout* grid, bool column_stretches = false);

// One muted line in place of the cards (nothing stored yet, or a read that
// failed: a message box would come back on every activation).
void show_grid_message(QGridLayout* grid, const QString& text, int column_span = 2, Qt::Alignment alignment = {});

// One card per record, two to a row in record order; the row below the last
// takes the spare height. `make_card(record, host)` builds and connects a card.
template <typename MakeCard> void fill_card_grid(QGridLayout* grid, const db::Records& records, MakeCard make_card) {
    int index = 0;
    for (const db::Record& record : records) {
        grid->addWidget(make_card(record, grid->parentWidget()), index / 2, index % 2);
        ++index;
    }
    grid->setRowStretch((index + 1) / 2, 1);
}

// The cards of one type in the grid, in grid order (cards a refresh took out are not counted).
template <typename Card> QList<Card*> grid_cards(const QGridLayout* grid) {
    QList<Card*> found;
    for (int i = 0; i < grid->count(); ++i) {
        if (auto* card = qobject_cast<Card*>(grid->itemAt(i)->widget()))
            found.append(card);
    }
    return found;
}

// --- Cards ----------------------------------------------------------------

// Names the card and gives it the card layout (16 px margins).
QVBoxLayout* card_layout(QFrame* card, const QString& object_name, int minimum_height, int spacing);

QPushButton* card_button(const QString& text, const QString& object_name, QWidget* parent);

// The card's buttons side by side, 8 px apart, optionally pushed to the left.
QHBoxLayout* card_button_row(const QList<QPushButton*>& buttons, bool trailing_stretch = true);

// Emits `signal` with a copy of `record` when the button is clicked. The copy
// matters: the handlers refresh the screen, which may delete the card (and the
// record it holds) while they still read it.
template <typename Card>
void emit_copy_on_click(QPushButton* button, Card* card, const db::Record& record,
                        void (Card::*signal)(const db::Record&)) {
    QObject::connect(button, &QPushButton::clicked, card, [card, &record, signal] {
        const db::Record copy = record;
        Q_EMIT(card->*signal)(copy);
    });
}

// --- Actions --------------------------------------------------------------

// Runs a store action the user started; a failure is shown as a warning with
// the given title ("Could not …") and the error's text. True when it succeeded.
bool run_or_warn(QWidget* parent, const QString& failure_title, const std::function<void()>& action);

// True when the inventory offers at least one compound; otherwise says so
// ("Add Inventory First" with `missing_text`) or shows why it could not be read.
bool has_inventory_to_offer(QWidget* parent, const QString& missing_text);

// --- Forms ----------------------------------------------------------------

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
