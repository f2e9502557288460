/*
 * Shows a person's dose logs as a scrolling list whose rows are read and measured as they come
 * near the view. Scrolling and resizing lead to fetch_rows_on_show, which settles the visible rows
 * at once and queues a second pass for those around them. In settle_rows the model reads rows, the
 * delegate measures them, and the list is laid out again if either reports a change. Painted
 * buttons, keys and the context menu end in the same two signals, which the column passes on. The
 * column itself is updated in two steps, read and then show_read.
 */
#include "ui/records/history_column.h"

#include "ui/common/card_parts.h"
#include "ui/records/history_adherence.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace ui {

HistoryListView::HistoryListView(QWidget* parent)
    : QListView(parent), m_model(new HistoryListModel(this)), m_delegate(new HistoryCardDelegate(this)) {
    setObjectName(QStringLiteral("HistoryList"));
    setFrameShape(QFrame::NoFrame);
    // Makes the scroll bar count pixels, which settle_rows relies on when it adds a pixel
    // difference to the bar's value.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without tracking, moves arrive only while a mouse button is held, and the delegate could not
    // light the painted button under the pointer.
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    setItemDelegate(m_delegate);
    setModel(m_model);
    verticalScrollBar()->setSingleStep(24);
    connect(m_delegate, &HistoryCardDelegate::edit_requested, this, &HistoryListView::edit_requested);
    connect(m_delegate, &HistoryCardDelegate::delete_requested, this, &HistoryListView::delete_requested);
}

std::pair<int, int> HistoryListView::rows_on_show() const {
    const int rows = m_model->rowCount();
    if (rows == 0)
        return {-1, -1};
    const QModelIndex top = indexAt(QPoint(1, 0));
    const int first = top.isValid() ? top.row() : 0;
    const QModelIndex bottom = indexAt(QPoint(1, std::max(0, viewport()->height() - 1)));
    // Below the last row laid out (or before any layout): as many as the
    // shortest cards would fill.
    const int fill = viewport()->height() / (165 + HistoryCardDelegate::GAP) + 1;
    // The estimate is capped at the last row: with 10 rows, first 7 and fill 5, it gives min(9,
    // 12) = 9.
    const int last = bottom.isValid() ? bottom.row() : std::min(rows - 1, first + fill);
    return {first, last};
}

void HistoryListView::fetch_rows_on_show() {
    settle_rows(false);
    // The cards a screenful either side are measured once this frame is out,
    // so a scroll meets them ready.
    if (!m_ahead_pending) {
        // However many scroll steps come before the timer fires, only one pass is queued. The flag
        // is cleared before that pass runs, so a scroll during it can queue the next.
        m_ahead_pending = true;
        QTimer::singleShot(0, this, [this] {
            m_ahead_pending = false;
            settle_rows(true);
        });
    }
}

void HistoryListView::settle_rows(bool ahead) {
    const auto [first, last] = rows_on_show();
    if (first < 0)
        return;
    bool read = false;
    try {
        read = m_model->ensure_rows(first, last);
    } catch (const std::exception& e) {
        Q_EMIT read_failed(QString::fromUtf8(e.what()));
        return;
    }
    // The cards on show are measured (and, ahead, a screenful either side);
    // cards are never shorter than the guess the others stand at, so what
    // measuring brings on show is still within the range. The range moves a
    // block of rows at a time, so a scroll lays the list out again now and
    // then, not at every card.
    constexpr int BLOCK = 4;
    // With rows 5 to 8 on show, the plain pass has reach 0 and measures 4 to 11; the pass ahead
    // has reach 4 and measures 0 to 15. The end may lie past the last row, as measure_rows stops
    // at the row count.
    const int reach = ahead ? last - first + 1 : 0;
    const int from = std::max(0, first - reach) / BLOCK * BLOCK;
    const int to = ((last + reach) / BLOCK + 1) * BLOCK - 1;
    const bool measured = m_delegate->measure_rows(from, to);
    if (!read && !measured)
        return;
    // Rows read (or let go, or measured) stand at their cards' heights now:
    // lay the rows out again, keeping the card at the top where it was on screen.
    const QModelIndex anchor = indexAt(QPoint(1, 0));
    // The top card's offset is taken before and after the layout, and the bar moves by the
    // difference. If cards above grow by 100 pixels, a card at -40 lands at 60, and adding 100 to
    // the bar brings it back to -40.
    const int before = anchor.isValid() ? visualRect(anchor).top() : 0;
    doItemsLayout();
    if (anchor.isValid()) {
        const int after = visualRect(anchor).top();
        if (after != before) {
            // With its signals blocked the bar does not call scrollContentsBy, which would enter
            // fetch_rows_on_show again from here. The view is therefore repainted by the explicit
            // update below.
            const QSignalBlocker quiet(verticalScrollBar());
            verticalScrollBar()->setValue(verticalScrollBar()->value() + after - before);
        }
    }
    viewport()->update();
}

// Gives a copy, not the model's pointer, so callers can emit it even if a handler makes the model
// drop the row. Empty for an invalid index or a row not held.
std::optional<db::Record> HistoryListView::log_of(const QModelIndex& index) const {
    const db::Record* log = index.isValid() ? m_model->log_at(index.row()) : nullptr;
    if (!log)
        return std::nullopt;
    return *log;
}

// Null when the row has no log on hand. The actions capture the record rather than the index, so
// they still act on the card that was clicked if the list changes while the menu is open.
QMenu* HistoryListView::row_menu(const QModelIndex& index, QWidget* parent) {
    const std::optional<db::Record> log = log_of(index);
    if (!log)
        return nullptr;
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("HistoryCardMenu"));
    const db::Record copy = *log;
    connect(menu->addAction(QStringLiteral("✏️ Edit")), &QAction::triggered, this,
            [this, copy] { Q_EMIT edit_requested(copy); });
    connect(menu->addAction(QStringLiteral("🗑️ Delete")), &QAction::triggered, this,
            [this, copy] { Q_EMIT delete_requested(copy); });
    return menu;
}

QStringList HistoryListView::painted_texts() const {
    QStringList texts;
    const int first = m_model->window_first();
    for (int row = first; row < first + m_model->window_size(); ++row)
        texts << HistoryCardDelegate::card_texts(*m_model->log_at(row));
    return texts;
}

void HistoryListView::keyPressEvent(QKeyEvent* event) {
    const bool edit = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool remove = event->key() == Qt::Key_Delete;
    if (edit || remove) {
        if (const std::optional<db::Record> log = log_of(currentIndex())) {
            if (edit)
                Q_EMIT edit_requested(*log);
            else
                Q_EMIT delete_requested(*log);
            event->accept();
            return;
        }
    }
    QListView::keyPressEvent(event);
}

void HistoryListView::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex index = indexAt(event->pos());
    QMenu* menu = row_menu(index, this);
    if (!menu)
        return;
    setCurrentIndex(index);
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void HistoryListView::leaveEvent(QEvent* event) {
    // The delegate hears of the mouse only over rows, so a button lit when the pointer leaves
    // would otherwise stay lit.
    m_delegate->clear_hover();
    QListView::leaveEvent(event);
}

void HistoryListView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    fetch_rows_on_show();
}

void HistoryListView::scrollContentsBy(int dx, int dy) {
    QListView::scrollContentsBy(dx, dy);
    fetch_rows_on_show();
}

// ---------------------------------------------------------------------------

PersonHistoryColumn::PersonHistoryColumn(qint64 person_id, const QString& name, QWidget* parent)
    : QFrame(parent), m_person_id(person_id) {
    setObjectName(QStringLiteral("PersonColumn"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    m_name = text_label(QStringLiteral("👤 ") + name, QStringLiteral("SectionTitle"), this);
    m_count = text_label(QString(), QStringLiteral("MutedText"), this);
    m_empty = text_label(QStringLiteral("No history for this filter."), QStringLiteral("MutedText"), this);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setMinimumHeight(120);
    m_adherence = new AdherencePanel(this);
    // The column's width is the window's share, not the panel's line: several
    // columns side by side must fit the window without scrolling sideways.
    m_adherence->setSizePolicy(QSizePolicy::Ignored, m_adherence->sizePolicy().verticalPolicy());
    m_adherence->setMinimumWidth(0);
    layout->addWidget(m_name);
    layout->addWidget(m_count);
    layout->addWidget(m_adherence);
    layout->addWidget(m_empty, 1);
    m_list = new HistoryListView(this);
    m_list->setAccessibleName(name);
    layout->addWidget(m_list, 1);
    m_empty->hide();
    connect(m_list, &HistoryListView::edit_requested, this, &PersonHistoryColumn::edit_requested);
    connect(m_list, &HistoryListView::delete_requested, this, &PersonHistoryColumn::delete_requested);
}

HistoryListModel::Read PersonHistoryColumn::read(const HistoryListQuery& query) const {
    const auto [first, last] = m_list->rows_on_show();
    // An empty list reports -1, -1, which becomes 0, 0: the first read of a new column still asks
    // for the top row.
    return model()->read(query, std::max(first, 0), std::max(last, 0));
}

void PersonHistoryColumn::show_read(const QString& name, const HistoryListModel::Read& read) {
    m_name->setText(QStringLiteral("👤 ") + name);
    m_list->setAccessibleName(name);
    const qint64 n = read.query.count();
    m_count->setText(n == 1 ? QStringLiteral("1 history entry") : QStringLiteral("%1 history entries").arg(n));
    m_empty->setVisible(n == 0);
    m_list->setVisible(n > 0);
    // Compared before apply takes in the new read. A refresh with the same filter and order keeps
    // the scroll position; a change of either starts at the top.
    const bool new_list = read.query.filter != model()->query().filter || read.query.order != model()->query().order;
    model()->apply(read);
    if (new_list)
        m_list->scrollToTop();
    // The read covered the rows on show before the change. After a jump from row 40 to the top,
    // say, other rows are on show and may still have to be read and measured.
    m_list->fetch_rows_on_show();
}

} // namespace ui
