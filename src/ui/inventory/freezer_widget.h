#pragma once

#include "database/connection.h"
#include "ui/common/read_memo.h"
#include "ui/common/summary_card.h"

#include <QFrame>
#include <QList>
#include <QWidget>

#include <optional>

class QGridLayout;
class QLabel;
class QPushButton;

namespace ui {

class SummaryCard;

// One lot of identical unopened vials, with Mix / Edit / Delete.
class FreezerCard : public QFrame {
    Q_OBJECT
public:
    explicit FreezerCard(const db::Record& vial, QWidget* parent = nullptr);

    const db::Record& vial() const { return m_vial; }
    qint64 vial_id() const;

    QLabel* strength_label() const { return m_strength; }
    QLabel* storage_label() const { return m_storage; }
    QLabel* details_label() const { return m_details; }
    QLabel* status_label() const { return m_status; }
    QPushButton* mix_button() const { return m_mix; }

Q_SIGNALS:
    // The three requests carry the whole record, so the receiver needn't look up the card.
    void mix_requested(const db::Record& vial);
    void edit_requested(const db::Record& vial);
    void delete_requested(const db::Record& vial);

private:
    db::Record m_vial;
    QLabel* m_strength = nullptr;
    QLabel* m_storage = nullptr;
    QLabel* m_details = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_mix = nullptr;
};

// The freezer: lots of dry, unmixed vials, and the way one of them is mixed into the fridge.
class FreezerWidget : public QWidget {
    Q_OBJECT
public:
    explicit FreezerWidget(QWidget* parent = nullptr);

    // Read from the grid on each call. Don't keep the pointers across a refresh, which may replace
    // the cards.
    QList<FreezerCard*> cards() const;
    ui::SummaryCard* types_card() const { return m_types_card; }
    ui::SummaryCard* total_card() const { return m_total_card; }
    ui::SummaryCard* low_stock_card() const { return m_low_card; }

public Q_SLOTS:
    // Cheap to call repeatedly: it returns early when nothing has changed.
    void refresh();
    void add_vial();

Q_SIGNALS:
    void freezer_vial_added();
    void vial_mixed();

private:
    // The refresh itself; throws what a read threw, before anything shown changed.
    void read_and_show();
    void mix_vial(const db::Record& vial);
    void edit_vial(const db::Record& vial);
    void delete_vial(const db::Record& vial);

    ui::SummaryCard* m_types_card = nullptr;
    ui::SummaryCard* m_total_card = nullptr;
    ui::SummaryCard* m_low_card = nullptr;
    QGridLayout* m_grid = nullptr;
    ui::ReadMemo m_memo;
    std::optional<QList<db::Records>> m_shown; // what the cards show
    QPushButton* m_add_button = nullptr;
};

} // namespace ui
