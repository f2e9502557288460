#pragma once

#include "database/connection.h"
#include "ui/common/read_memo.h"
#include "ui/common/summary_card.h"

#include <QFrame>
#include <QList>
#include <QWidget>

#include <optional>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace ui {

class SummaryCard;

// One injectable product on the shelf: benefit, details, what a dose holds,
// expiry and stock status, with Edit / Archive / Delete.
class InjectableCard : public QFrame {
    Q_OBJECT
public:
    explicit InjectableCard(const db::Record& injectable, QWidget* parent = nullptr);

    const db::Record& injectable() const { return m_injectable; }
    qint64 injectable_id() const;

    // The lines tests and the screen look at; null when the card has no such line.
    QLabel* benefit_label() const { return m_benefit; }
    QLabel* details_label() const { return m_details; }
    QLabel* breakdown_label() const { return m_breakdown; }
    QLabel* expiry_label() const { return m_expiry; }
    QLabel* status_label() const { return m_status; }
    QLabel* notes_label() const { return m_notes; }

Q_SIGNALS:
    void edit_requested(const db::Record& injectable);
    void archive_requested(const db::Record& injectable);
    void delete_requested(const db::Record& injectable);

private:
    db::Record m_injectable;
    QLabel* m_benefit = nullptr;
    QLabel* m_details = nullptr;
    QLabel* m_breakdown = nullptr;
    QLabel* m_expiry = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_notes = nullptr;
};

// The "Dose contains: …" line of a card, or empty when no amount can be worked out.
QString injectable_dose_breakdown(const db::Record& injectable);

// The user's list of injectable products, the root of everything else in the inventory.
class InjectablesWidget : public QWidget {
    Q_OBJECT
public:
    explicit InjectablesWidget(QWidget* parent = nullptr);

    QList<InjectableCard*> cards() const;
    ui::SummaryCard* count_card() const { return m_count_card; }
    ui::SummaryCard* low_stock_card() const { return m_low_card; }

public Q_SLOTS:
    void refresh();
    void add_injectable();
    // The library picker: many injectables from the built-in library at once.
    void browse_library();

Q_SIGNALS:
    void inventory_item_added();

private:
    // The refresh itself; throws what a read threw, before anything shown changed.
    void read_and_show();
    void edit_injectable(const db::Record& injectable);
    void archive_injectable(const db::Record& injectable);
    void delete_injectable(const db::Record& injectable);
    int active_count() const;

    QHBoxLayout* m_summary_row = nullptr;
    ui::SummaryCard* m_count_card = nullptr;
    ui::SummaryCard* m_low_card = nullptr;
    QGridLayout* m_grid = nullptr;
    ui::ReadMemo m_memo;
    std::optional<QList<db::Records>> m_shown; // what the cards show
    QPushButton* m_add_button = nullptr;
    QPushButton* m_browse_button = nullptr;
};

} // namespace ui
