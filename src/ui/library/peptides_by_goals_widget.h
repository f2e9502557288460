#pragma once

#include "peptide_library.h"
#include "ui/common/staged_build.h"

#include <QFrame>
#include <QList>
#include <QWidget>

#include <functional>

class QPushButton;

namespace ui {

// Chips to a row in a goal card.
inline constexpr int CHIP_COLUMNS = 3;

// One peptide under a goal: its name, the goal's note on it and a "➕".
class PeptideGoalChip : public QFrame {
    Q_OBJECT
public:
    using AddHandler = std::function<void(const QString&)>;
    PeptideGoalChip(const QString& name, const QString& note, AddHandler on_add, QWidget* parent = nullptr);

    const QString& name() const { return m_name; }
    QPushButton* add_button() const { return m_add; }

private:
    QString m_name;
    QPushButton* m_add = nullptr;
};

// One goal: icon and name, what it is about, and its peptides as chips.
class GoalCategoryCard : public QFrame {
    Q_OBJECT
public:
    GoalCategoryCard(const tvx::GoalCategory& goal, const PeptideGoalChip::AddHandler& on_add,
                     QWidget* parent = nullptr);

    const QList<PeptideGoalChip*>& chips() const { return m_chips; }

private:
    QList<PeptideGoalChip*> m_chips;
};

// The library grouped by what people generally use the peptides for. Fixed content.
class PeptidesByGoalsWidget : public QWidget {
    Q_OBJECT
public:
    explicit PeptidesByGoalsWidget(QWidget* parent = nullptr);

    // Every goal's card (those not built yet are built first).
    const QList<GoalCategoryCard*>& goal_cards() const;

public Q_SLOTS:
    // Nothing to re-read: the goals are program data and the chips show no status.
    void refresh() {}
    void handle_add(const QString& name);

Q_SIGNALS:
    void added_to_inventory();

private:
    QList<GoalCategoryCard*> m_cards; // in goal order, as far as built
    StagedBuild* m_staged = nullptr;
};

} // namespace ui
