#pragma once

#include "database/connection.h"
#include "peptide_library.h"
#include "ui/common/no_wheel_inputs.h"
#include "ui/common/staged_build.h"

#include <QSet>
#include <QString>

#include <functional>

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// Pieces the library screens share: the dialog look, the filter row and its
// rule, the text column of an entry card, and the scrolling column of cards.
namespace ui {

class NoWheelComboBox;

// The first entry of the category filters.
inline const QString ALL_CATEGORIES = QStringLiteral("All Categories");

// The dark dialog look of the library dialogs, with their large choice buttons.
QString library_dialog_style();

// The square "➕" that runs the add flow for `name`, and its look.
QPushButton* add_entry_button(const QString& name, const QString& object_name, int size, QWidget* parent);
QString add_entry_button_style(const QString& object_name);

// "Dry powder / needs recon", "Mixing water" or "Ready to inject".
QString supply_text(const tvx::LibraryEntry& entry);

// The names in `rows` under `field`, trimmed and lower-cased.
QSet<QString> folded_names(const db::Records& rows, const QString& field);

// The search box (two thirds of the row) and the category filter (one third).
struct LibraryFilter {
    QHBoxLayout* row = nullptr;
    QLineEdit* search = nullptr;
    NoWheelComboBox* category = nullptr;

    // Whether the entry passes the search text (over name and benefit tag) and
    // the category chosen (the entry's category begins with it).
    bool matches(const tvx::LibraryEntry& entry) const;
};
LibraryFilter library_filter_row(QWidget* parent);

// Shows the cards the filter lets through and hides the others; `shown` gets
// one flag per card (the cards' own visibility says nothing before the screen
// is first shown). Returns how many pass.
template <typename Card> int apply_filter(const LibraryFilter& filter, const QList<Card*>& cards, QList<bool>& shown) {
    shown.resize(cards.size());
    int passed = 0;
    for (qsizetype i = 0; i < cards.size(); ++i) {
        shown[i] = filter.matches(cards.at(i)->entry());
        cards.at(i)->setVisible(shown.at(i));
        passed += shown.at(i) ? 1 : 0;
    }
    return passed;
}

// A frameless vertical scroll area whose column of cards ends in a stretch
// (added by `finish`, once the cards are in).
struct ScrollColumn {
    QScrollArea* scroll = nullptr;
    QWidget* host = nullptr;
    QVBoxLayout* column = nullptr;
    void finish();
    // Finishes the column with `count` cards from `make(index)`, built a
    // screenful at a time (see StagedBuild) above the stretch; returns what
    // builds them, for those who need every card at once.
    StagedBuild* finish_staged(int count, std::function<QWidget*(int)> make);
};
ScrollColumn scroll_column(QWidget* parent, int spacing, const QString& scroll_name = QString());

// "{icon}  {name}", the category and the benefit tag, one under the other.
QVBoxLayout* entry_text_column(const tvx::LibraryEntry& entry, const QString& icon, QWidget* parent);

} // namespace ui
