#pragma once

#include "database/connection.h"

#include <QFrame>

class QLabel;
class QVBoxLayout;

namespace ui {

// One logged dose: compound, date, amount, the stock it came from, notes, and
// Edit / Delete, which the screen carries out (it owns the dialogs, so a
// refresh can never delete the card under an open question).
class HistoryCard : public QFrame {
    Q_OBJECT
public:
    explicit HistoryCard(const db::Record& log, QWidget* parent = nullptr);
    const db::Record& log() const { return m_log; }

public Q_SLOTS:
    void edit_log();
    void delete_log();

Q_SIGNALS:
    void edit_requested(const db::Record& log);
    void delete_requested(const db::Record& log);

private:
    db::Record m_log;
};

// One person's column: name, count, and a card per log in the order given.
// A refresh hands it the new logs; cards whose row did not change are kept,
// as building a card (its emoji above all) costs far more than moving it.
class PersonHistoryColumn : public QFrame {
    Q_OBJECT
public:
    PersonHistoryColumn(const QString& name, const db::Records& logs, QWidget* parent = nullptr);
    void set_logs(const QString& name, const db::Records& logs);
    QList<HistoryCard*> cards() const { return m_cards; }

Q_SIGNALS:
    void edit_requested(const db::Record& log);
    void delete_requested(const db::Record& log);

private:
    QLabel* m_name = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_empty = nullptr;
    QVBoxLayout* m_body = nullptr;
    QList<HistoryCard*> m_cards;
};

} // namespace ui
