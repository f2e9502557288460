#pragma once

#include "database/connection.h"
#include "ui/common/read_memo.h"

#include <QFrame>
#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace ui {

// The calculations the calculator tabs saved, newest first, each with a delete button.
class SavedCalcsTab : public QWidget {
    Q_OBJECT
public:
    explicit SavedCalcsTab(QWidget* parent = nullptr);

    // The cards now listed, top to bottom.
    QList<QFrame*> cards() const;
    // The line shown instead of cards (nothing saved yet, or a failed read); null when there are cards.
    QLabel* message_label() const;
    QScrollArea* scroll_area() const { return m_scroll; }

public Q_SLOTS:
    // Reads the newest 50 again; rebuilds the list only when they changed.
    void refresh();
    void clear_inner();

private:
    // The refresh itself; throws what a read threw, before anything shown changed.
    void read_and_show();
    QFrame* _add_card(const db::Record& row);
    void _delete(qint64 calc_id);

    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_list = nullptr;
    ReadMemo m_memo;
    std::optional<db::Records> m_shown; // the rows the cards show
};

} // namespace ui
