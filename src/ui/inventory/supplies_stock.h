#pragma once

#include "database/connection.h"
#include "rules/stock_state.h"

#include <QString>
#include <QStringList>

#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDialog;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

// What the room-temperature and supply screens share: the stock status of a
// supply row, its stock and supplier lines, and the pieces of their dialogs.
namespace ui {

// Low when a reorder level above 0 is set and the quantity is at most that level.
bool is_low_stock(const db::Record& row);
// Expired, or expiring within the warning window.
bool is_expiring_or_expired(const db::Record& row);

struct StockStatus {
    QString text;   // "✅ In stock", or each cause once: "⚠️ Out of stock · Expires in 3 days"
    QString colour; // palette danger or warning css(), or empty for the theme colour
};
// The stock level and the expiry, through rules::stock_status_line.
StockStatus stock_status(const db::Record& row);
// The colour of a status line of that severity ("" for none).
QString severity_colour(rules::Severity severity);

// "{category}   •   {storage}", the storage defaulting to "Room Temperature".
QString category_line(const QString& category, const db::Record& row);
// "Qty: {quantity} {unit}   •   Reorder at: {reorder level}".
QString stock_line(const db::Record& row);
// "Supplier: {supplier}" (or "Not set") and "Expires: {date}" on a second line.
QString supplier_lines(const QString& supplier, const db::Record& row);
// The status line of a card, coloured by its status.
QLabel* status_label(const db::Record& row, QWidget* parent);

struct StockCardTail {
    QLabel* status = nullptr;
    QPushButton* edit = nullptr;
    QPushButton* remove = nullptr;
};
// The end every stock card shares: status, the notes when there are any, Edit / Delete.
StockCardTail add_stock_card_tail(QVBoxLayout* layout, QWidget* card, const db::Record& row);

// --- Dialogs ------------------------------------------------------------------

// The expiration box and the date it enables (one year from today, MM/dd/yyyy).
struct ExpiryFields {
    QCheckBox* box = nullptr;
    QDateEdit* date = nullptr;

    void load(const QVariant& iso_date) const;
    // ISO text while the box is ticked, else empty.
    QString iso() const;
};
ExpiryFields add_expiry_rows(QFormLayout* form, QWidget* parent);

// Selects the entry equal to `text`; otherwise the list keeps its current entry.
void select_entry(QComboBox* combo, const QString& text);
// Selects the entry, or writes the text into the editable list when it is none.
void set_editable_entry(QComboBox* combo, const QString& text);

// An amount field of a supply dialog. It remembers the text it was loaded
// with, so that an untouched field saves the stored value rather than the two
// decimals it shows.
class AmountField {
public:
    AmountField() = default;
    AmountField(QLineEdit* edit, QString name) : m_edit(edit), m_name(std::move(name)) {}

    QLineEdit* edit() const { return m_edit; }
    void load(const QVariant& stored);
    bool is_empty() const;
    // The typed number (empty is 0), or nothing after a warning naming the field
    // when the text is not a number or is negative.
    std::optional<double> read(QWidget* dialog) const;

private:
    QLineEdit* m_edit = nullptr;
    QString m_name;
    QString m_loaded_text;
    double m_loaded_value = 0.0;
};

// Reads the fields in order into their targets; false at the first one refused.
bool read_amounts(QWidget* dialog, const QList<QPair<const AmountField*, double*>>& fields);

// The stock rows both supply dialogs show, in this order: where it is kept,
// how many, in what unit (a list one may also type into) and when to reorder.
struct StockRows {
    QComboBox* storage = nullptr;
    AmountField quantity;
    QComboBox* unit = nullptr;
    AmountField reorder;

    void add(QFormLayout* form, QWidget* host, const QStringList& storage_choices, const QStringList& unit_choices);
    // Shows what the row stores; no storage is room temperature.
    void load(const db::Record& row);
};

// Adds the row, or updates `existing` (the bottle rule applies) when editing;
// a failure warns "Could not save item" with the error. True when it was saved.
bool save_supply_row(QWidget* dialog, const db::Record& existing, const db::Record& data);

} // namespace ui
