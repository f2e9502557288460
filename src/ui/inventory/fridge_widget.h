#pragma once

#include "database/connection.h"
#include "ui/common/card_grid.h"
#include "ui/common/read_memo.h"
#include "ui/common/summary_card.h"

#include <QFrame>
#include <QList>
#include <QWidget>

#include <optional>

class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;

namespace ui {

class SummaryCard;

// What a fridge card shows, worked out once from its row so that the card and
// the summary row agree on every number.
struct FridgeFigures {
    bool reconstituted = true; // measured in mg; otherwise a fridge inventory item in ml
    double original = 0.0;
    double remaining = 0.0;
    double fill_percent = 0.0; // not rounded
    int shown_percent = 0;     // rounded half to even, limited to 0..100
    QString discard_state;     // "", "ok", "soon" or "expired"
    QString discard_text;      // the date alone
    QString discard_warning;   // "⚠️ Past discard date", "⚠️ Discard in 3 days" or ""

    bool is_empty() const { return remaining <= 0.0; }
    // Empty, or at a fifth or less of the original (no original counts as low).
    bool is_low() const { return remaining <= 0.0 || fill_percent <= 20.0; }
    QString unit() const;
    QString status_text() const;
    // The palette's danger or warning css(), or empty for the theme colour.
    QString status_colour() const;
};

FridgeFigures fridge_figures(const db::Record& vial);

// One active fridge vial or fridge inventory item.
class FridgeCard : public QFrame {
    Q_OBJECT
public:
    // `schedules`: every active schedule, for the run-out line.
    explicit FridgeCard(const db::Record& vial, const db::Records& schedules = {}, QWidget* parent = nullptr);

    const db::Record& vial() const { return m_vial; }
    QLabel* amount_label() const { return m_amount; }
    QLabel* details_label() const { return m_details; }
    QLabel* status_label() const { return m_status; }
    // The run-out forecast line, or null when no schedule draws from the vial.
    QLabel* forecast_label() const { return m_forecast; }
    QProgressBar* progress_bar() const { return m_bar; }

Q_SIGNALS:
    void log_dose_requested(const db::Record& vial);
    void edit_requested(const db::Record& vial);
    void archive_requested(const db::Record& vial);
    void delete_requested(const db::Record& vial);

private:
    db::Record m_vial;
    QLabel* m_amount = nullptr;
    QLabel* m_details = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_forecast = nullptr;
    QProgressBar* m_bar = nullptr;
};

// The Fridge sub-tab of the inventory workspace: reconstituted vials and the
// liquids kept cold (water, acetic acid, ready-to-use bottles).
class FridgeWidget : public QWidget {
    Q_OBJECT
public:
    explicit FridgeWidget(QWidget* parent = nullptr);

public Q_SLOTS:
    void refresh();

private:
    // The refresh itself; throws what a read threw, before anything shown changed.
    void read_and_show();
    void add_item();
    void log_dose(const db::Record& vial);
    void edit_item(const db::Record& vial);
    void archive_item(const db::Record& vial);
    void delete_item(const db::Record& vial);
    void show_grid_message(const QString& text);

    ui::SummaryCard* m_count_card = nullptr;
    ui::SummaryCard* m_injectable_card = nullptr;
    ui::SummaryCard* m_supply_card = nullptr;
    ui::SummaryCard* m_low_card = nullptr;
    QGridLayout* m_grid = nullptr;
    ui::ReadMemo m_memo;
    std::optional<QList<db::Records>> m_shown; // what the cards show
};

} // namespace ui
