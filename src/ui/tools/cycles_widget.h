#pragma once

#include "database/connection.h"
#include "ui/common/read_memo.h"

#include <QFrame>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class QGridLayout;
class QHBoxLayout;
class QPushButton;

namespace ui {

class CyclesWidget;

// One schedule on the board, with its actions.
class CycleCard : public QFrame {
    Q_OBJECT
public:
    CycleCard(const db::Record& schedule, const db::Records& titration_steps, CyclesWidget* board,
              QWidget* parent = nullptr);

    const db::Record& schedule() const { return m_schedule; }

private Q_SLOTS:
    void toggle_active();
    void duplicate();
    void edit();
    void remove();

private:
    db::Record m_schedule;
    CyclesWidget* m_board = nullptr;
};

// The schedule board: counters over a grid of one column per person and one row per peptide.
class CyclesWidget : public QWidget {
    Q_OBJECT
public:
    explicit CyclesWidget(QWidget* parent = nullptr);

    // Opens the schedule editor on a schedule (Add when empty); refreshes when it was saved.
    void open_schedule_dialog(const db::Record& schedule = {}, bool duplicate = false);

    QGridLayout* grid() const { return m_grid; }
    // The linked fridge vial's stock unit as the last refresh read it ("mg" when unknown).
    QString vial_stock_unit(qint64 vial_id) const { return m_vial_units.value(vial_id, QStringLiteral("mg")); }

public Q_SLOTS:
    void refresh();

private:
    // The refresh itself; throws what a read threw, before anything shown changed.
    void read_and_show();
    // The grid as laid out: a column per person, a row per compound, on a day.
    struct GridShape {
        QStringList people;
        QStringList peptides;
        QString today;
        bool operator==(const GridShape&) const = default;
    };
    // What one card of a cell is built from.
    struct CardInput {
        db::Record schedule;
        db::Records steps;
        QString unit;
        bool operator==(const CardInput&) const = default;
    };
    struct Cell {
        QList<CardInput> cards;
        QPointer<QWidget> widget;
    };
    void forget_grid();
    // What the rows of a refresh are built from: the columns, the compounds
    // (a row each), the schedules by person and compound, the titration steps.
    struct RowPlan {
        QStringList columns;
        QStringList peptides;
        QHash<QString, QHash<QString, db::Records>> groups;
        QHash<qint64, db::Records> steps;
    };
    // The cell of one person and compound: the one shown when its cards are
    // the same, else built anew.
    QWidget* build_cell(const RowPlan& plan, int row, int column);

    QHBoxLayout* m_counters = nullptr;
    QGridLayout* m_grid = nullptr;
    QHash<qint64, QString> m_vial_units;
    ReadMemo m_memo;
    std::optional<QList<db::Records>> m_shown; // what the board shows
    std::optional<GridShape> m_shape;
    QHash<QPair<int, int>, Cell> m_cells;
};

} // namespace ui
