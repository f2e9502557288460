#pragma once

#include "database/connection.h"
#include "ui/records/history_delegate.h"
#include "ui/records/history_model.h"

#include <QFrame>
#include <QListView>

class QLabel;
class QMenu;
class QVBoxLayout;

namespace ui {

class AdherencePanel;

// A person's logs as painted cards. Enter edits the selected card, Delete asks
// to delete it, and the context menu offers both; the rows the view comes to
// are read as it scrolls.
class HistoryListView : public QListView {
    Q_OBJECT
public:
    explicit HistoryListView(QWidget* parent = nullptr);
    HistoryListModel* history_model() const { return m_model; }
    HistoryCardDelegate* card_delegate() const { return m_delegate; }
    // The rows on show, first and last (-1, -1 for none).
    std::pair<int, int> rows_on_show() const;
    // Reads the rows on show if they are not held; a store error is said in the
    // screen's failure line and the cards wait for the next try.
    void fetch_rows_on_show();
    // The context menu of a row, with Edit and Delete.
    QMenu* row_menu(const QModelIndex& index, QWidget* parent);
    // What the cards held show, line by line (painted text has no widget).
    QStringList painted_texts() const;

Q_SIGNALS:
    void edit_requested(const db::Record& log);
    void delete_requested(const db::Record& log);
    // Reading rows failed (empty: it worked again).
    void read_failed(const QString& detail);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    std::optional<db::Record> log_of(const QModelIndex& index) const;
    // Reads and measures the rows on show (`ahead`: and a screenful either side).
    void settle_rows(bool ahead);
    HistoryListModel* m_model;
    HistoryCardDelegate* m_delegate;
    bool m_ahead_pending = false;
};

// One person's column: name, count, the adherence panel, and the list of logs,
// or a note when the filter leaves none.
class PersonHistoryColumn : public QFrame {
    Q_OBJECT
public:
    PersonHistoryColumn(qint64 person_id, const QString& name, QWidget* parent = nullptr);
    qint64 person_id() const { return m_person_id; }
    HistoryListView* list() const { return m_list; }
    HistoryListModel* model() const { return m_list->history_model(); }
    // Reads what the column would show for `query` (nothing changes yet); throws.
    HistoryListModel::Read read(const HistoryListQuery& query) const;
    // Shows it, changing only what differs.
    void show_read(const QString& name, const HistoryListModel::Read& read);
    // How well the person keeps the schedules over the window, above the list.
    AdherencePanel* adherence() const { return m_adherence; }

Q_SIGNALS:
    void edit_requested(const db::Record& log);
    void delete_requested(const db::Record& log);

private:
    qint64 m_person_id;
    QLabel* m_name = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_empty = nullptr;
    AdherencePanel* m_adherence = nullptr;
    HistoryListView* m_list = nullptr;
};

} // namespace ui
