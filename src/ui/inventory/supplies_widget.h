#pragma once

#include "database/connection.h"
#include "ui/common/read_memo.h"
#include "ui/common/summary_card.h"

#include <QDate>
#include <QFrame>
#include <QWidget>

#include <optional>
#include <utility>

class QGridLayout;
class QLabel;
class QScrollArea;

namespace ui {

class SummaryCard;

// One gear row: stock, supplier, expiry and status, with Edit / Delete.
class SupplyCard : public QFrame {
    Q_OBJECT
public:
    explicit SupplyCard(const db::Record& supply, QWidget* parent = nullptr);

    const db::Record& supply() const { return m_supply; }
    QLabel* status_label() const { return m_status; }

Q_SIGNALS:
    void edit_requested(const db::Record& supply);
    void delete_requested(const db::Record& supply);

private:
    db::Record m_supply;
    QLabel* m_status = nullptr;
};

// The Supplies sub-tab of the inventory workspace: gear that is counted, never dosed.
class SuppliesWidget : public QWidget {
    Q_OBJECT
public:
    explicit SuppliesWidget(QWidget* parent = nullptr);

    QList<SupplyCard*> cards() const;
    SummaryCard* items_card() const { return m_items_card; }
    SummaryCard* low_card() const { return m_low_card; }

public Q_SLOTS:
    void refresh();
    void add_item();

private:
    // The refresh itself; throws what a read threw, before anything shown changed.
    void read_and_show();
    void edit_item(const db::Record& supply);
    void delete_item(const db::Record& supply);
    void rebuild(const db::Records& supplies);

    SummaryCard* m_items_card = nullptr;
    SummaryCard* m_low_card = nullptr;
    QScrollArea* m_scroll = nullptr;
    QGridLayout* m_grid = nullptr;
    ReadMemo m_memo;
    // What the cards show: the rows, and the day their expiry texts count from.
    std::optional<std::pair<db::Records, QDate>> m_shown;
};

} // namespace ui
