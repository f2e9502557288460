#pragma once

#include "database/connection.h"
#include "ui/inventory/supplies_stock.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QTextEdit;

namespace ui {

// Adds or edits one gear row (never part of the bottle rule).
class SupplyDialog : public QDialog {
    Q_OBJECT
public:
    // An empty row adds a new one; a row of get_gear_supplies edits it.
    explicit SupplyDialog(const db::Record& supply = {}, QWidget* parent = nullptr);

    bool is_editing() const { return !m_supply.isEmpty(); }

public Q_SLOTS:
    void save();

private:
    void load_supply();

    db::Record m_supply;
    QLineEdit* m_name = nullptr;
    QComboBox* m_category = nullptr;
    StockRows m_stock;
    QLineEdit* m_supplier = nullptr;
    ExpiryFields m_expiry;
    QTextEdit* m_notes = nullptr;
};

} // namespace ui
