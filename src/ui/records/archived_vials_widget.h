#pragma once

#include "database/connection.h"
#include "ui/common/read_memo.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace ui {

class ArchiveCardBase;

// What the archive shows, read in one refresh.
struct ArchiveContents {
    db::Records fridge_vials;
    db::Records injectables;
    db::Records room_temp_items;
    db::Records completions;

    bool operator==(const ArchiveContents&) const = default;
};

// "{total} archived items" and, when there are any, how many each column shows.
QString archive_count_text(const ArchiveContents& contents);

// The Archived Vials sub-tab of the records workspace: archived fridge vials,
// injectables and room-temperature items, and the finished-bottle records.
class ArchivedVialsWidget : public QWidget {
    Q_OBJECT
public:
    explicit ArchivedVialsWidget(QWidget* parent = nullptr);

    QLabel* count_label() const { return m_count; }
    QScrollArea* scroll_area() const { return m_scroll; }
    // The column headings in screen order, and the cards below them.
    QStringList column_headings() const;
    const QList<ArchiveCardBase*>& cards() const { return m_cards; }

public Q_SLOTS:
    void refresh();

private:
    // The refresh itself; throws what a read threw, before anything shown changed.
    void read_and_show();
    void rebuild(const ArchiveContents& contents);
    template <typename Card>
    void add_column(QLayout* row, const QString& heading, const db::Records& rows, bool restorable);
    void restore(const db::Record& row, const QString& kind);
    void remove(const db::Record& row, const QString& kind);

    QLabel* m_count = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_list = nullptr;
    ReadMemo m_memo;
    std::optional<ArchiveContents> m_shown; // what the cards show
    QList<QLabel*> m_headings;              // of the current build
    QList<ArchiveCardBase*> m_cards;        // of the current build
};

} // namespace ui
