#pragma once

#include "database/connection.h"
#include "ui/inventory/supplies_stock.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QTextEdit;

namespace ui {

// Adds or edits one room-temperature item, tied to one of the active injectables.
class RoomTempDialog : public QDialog {
    Q_OBJECT
public:
    // An empty item adds a new one; a row of get_room_temp_items edits it.
    explicit RoomTempDialog(const db::Record& item = {}, QWidget* parent = nullptr);

    bool is_editing() const { return !m_item.isEmpty(); }
    // The linked-injectable summary below the list.
    QLabel* summary_label() const { return m_summary; }

public Q_SLOTS:
    void save();

private:
    void fill_injectables();
    void load_item();
    void update_summary();
    const db::Record* selected_injectable() const;

    db::Record m_item;
    db::Records m_injectables; // entry i + 1 of the list is m_injectables[i]

    QComboBox* m_injectable = nullptr;
    QLabel* m_summary = nullptr;
    StockRows m_stock;
    AmountField m_strength;
    AmountField m_remaining;
    ExpiryFields m_expiry;
    QTextEdit* m_notes = nullptr;
};

} // namespace ui
