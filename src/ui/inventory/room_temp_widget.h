#pragma once

#include "database/connection.h"
#include "ui/common/read_memo.h"
#include "ui/common/run_out_forecast.h"
#include "rules/run_out_forecast.h"
#include "ui/common/summary_card.h"

#include <QDate>
#include <QFrame>
#include <QHash>
#include <QWidget>

#include <optional>
#include <tuple>

class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;

namespace ui {

class SummaryCard;

// One room-temperature item: its bottles, the open bottle's amount, expiry,
// finished bottles and stock status, with Edit / Delete.
class RoomTempCard : public QFrame {
    Q_OBJECT
public:
    // `completed` is the number of finished bottles recorded for the item.
    // `forecast` is the run-out line's figure (none when no schedule draws from it).
    RoomTempCard(const db::Record& item, int completed,
                 const std::optional<rules::RunOutForecast>& forecast = std::nullopt, QWidget* parent = nullptr);

    const db::Record& item() const { return m_item; }
    QLabel* stock_label() const { return m_stock; }
    QLabel* history_label() const { return m_history; }
    QLabel* status_label() const { return m_status; }

Q_SIGNALS:
    void edit_requested(const db::Record& item);
    void delete_requested(const db::Record& item);

private:
    db::Record m_item;
    QLabel* m_stock = nullptr;
    QLabel* m_history = nullptr; // null until a bottle was finished
    QLabel* m_status = nullptr;
};

// The icon of a room-temperature item's display category.
QString room_temp_icon(const QString& category);

// The Room Temp sub-tab of the inventory workspace.
class RoomTempWidget : public QWidget {
    Q_OBJECT
public:
    explicit RoomTempWidget(QWidget* parent = nullptr);

    QList<RoomTempCard*> cards() const;
    SummaryCard* items_card() const { return m_items_card; }
    SummaryCard* low_card() const { return m_low_card; }
    SummaryCard* expiring_card() const { return m_expiring_card; }
    QScrollArea* scroll_area() const { return m_scroll; }

public Q_SLOTS:
    void refresh();
    void add_item();

private:
    // The refresh itself; throws what a read threw, before anything shown changed.
    void read_and_show();
    void edit_item(const db::Record& item);
    void delete_item(const db::Record& item);
    void rebuild(const db::Records& items, const QHash<qint64, int>& completed, const db::Records& schedules);

    SummaryCard* m_items_card = nullptr;
    SummaryCard* m_low_card = nullptr;
    SummaryCard* m_expiring_card = nullptr;
    QScrollArea* m_scroll = nullptr;
    QGridLayout* m_grid = nullptr;
    ReadMemo m_memo;
    // What the cards show: the items, their completion counts, the schedules
    // the run-out lines follow and the day expiry texts count days from.
    std::optional<std::tuple<db::Records, QHash<qint64, int>, db::Records, QDate>> m_shown;
};

} // namespace ui
