#pragma once

#include "database/connection.h"
#include "ui/common/read_memo.h"
#include "ui/library/library_common.h"

#include <QFrame>
#include <QList>
#include <QWidget>

#include <optional>

class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;

namespace ui {

// "Added YYYY-MM-DD" for a stored UTC time, as the local calendar date;
// empty when nothing is stored.
QString watchlist_added_text(const QVariant& created_at);

// One peptide being considered: name, note, when it was added, and the way
// into Inventory or off the list.
class WatchlistCard : public QFrame {
    Q_OBJECT
public:
    explicit WatchlistCard(const db::Record& row, QWidget* parent = nullptr);

    const db::Record& row() const { return m_row; }
    QPushButton* move_button() const { return m_move; }
    QPushButton* remove_button() const { return m_remove; }

Q_SIGNALS:
    void move_requested(const db::Record& row);
    void remove_requested(const db::Record& row);

private:
    db::Record m_row;
    QPushButton* m_move = nullptr;
    QPushButton* m_remove = nullptr;
};

// The peptides the user is considering but has not bought, two to a row, newest first.
class WatchlistWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int COLUMNS = 2;

    explicit WatchlistWidget(QWidget* parent = nullptr);

    QList<WatchlistCard*> cards() const;
    QScrollArea* scroll_area() const { return m_scroll; }

public Q_SLOTS:
    void refresh();
    // Asks first: a typed note should not vanish on one stray click.
    void remove(const db::Record& row);
    // Through the injectable add dialog with the name filled in; off the list once it saved.
    void move_to_inventory(const db::Record& row);

private:
    // The refresh itself; throws what a read threw, before anything shown changed.
    void read_and_show();
    void clear_grid();

    QScrollArea* m_scroll = nullptr;
    QGridLayout* m_grid = nullptr;
    ReadMemo m_memo;
    std::optional<db::Records> m_shown; // the rows the cards show
};

} // namespace ui
