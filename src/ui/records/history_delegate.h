#pragma once

#include "database/connection.h"

#include <QCache>
#include <QHash>
#include <QPixmap>
#include <QPersistentModelIndex>
#include <QRect>
#include <QStringList>
#include <QStyledItemDelegate>

#include <optional>

class QAbstractItemView;
class QFrame;
class QLabel;
class QPushButton;

namespace ui {

class TextLabel;

// Paints a dose log as the history card: compound, date, amount, the stock it
// came from, notes, and Edit / Delete drawn as buttons that light up under the
// pointer and press like buttons. The looks come from hidden widgets of each
// kind inside a hidden card, so the screen's style sheet gives the painted
// card exactly the fonts, colours and frames a card of widgets had; no widget
// is made per card.
class HistoryCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The space under each card, as the cards of a column had between them.
    static constexpr int GAP = 12;
    enum class Button { none, edit, remove };

    // The hidden look widgets live under `view`, which must sit where cards
    // would (inside the screen, for its style sheet).
    explicit HistoryCardDelegate(QAbstractItemView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // One card of `log` at `width`: where its frame, lines and buttons go.
    struct Line {
        QString text;
        const TextLabel* look = nullptr;
        bool wrap = false;
        QRect rect;
    };
    struct Card {
        QRect frame;
        QList<Line> lines;
        QRect edit;
        QRect remove;
    };
    Card card_at(const db::Record& log, const QRect& frame_rect) const;
    int card_height(const db::Record& log, int width) const;
    // The rows whose cards are measured when the view asks their sizes: those
    // on show and near them. A row outside stands at the height it was last
    // measured at, or as the shortest card (it is never shorter) until it
    // comes near; measuring costs shaping every text of the card. True when a
    // row of the new range has no measured height yet, so the view's layout
    // is about to change.
    bool measure_rows(int first, int last);
    // The texts a card of `log` shows, top to bottom.
    static QStringList card_texts(const db::Record& log);
    // Paints the card of `log` (null: a card whose log is still being read)
    // into `rect`, hovered or not, one button lit or pressed.
    void paint_card(QPainter& painter, const QRect& rect, const db::Record* log, bool hovered, Button lit,
                    Button pressed) const;
    Button button_at(const db::Record& log, const QRect& item_rect, const QPoint& pos) const;
    // The pointer left the list: nothing stays lit.
    void clear_hover();

Q_SIGNALS:
    void edit_requested(const db::Record& log);
    void delete_requested(const db::Record& log);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    QRect frame_of(const QRect& item_rect) const;
    int line_height(const Line& line, int width) const;
    // The height `log` was measured at for `width`, while that still holds.
    std::optional<int> kept_height(const db::Record& log, int width) const;
    void set_state(const QPersistentModelIndex& index, Button lit, Button pressed);

    QAbstractItemView* m_view;
    QFrame* m_card = nullptr;
    TextLabel* m_title = nullptr;
    TextLabel* m_muted = nullptr;
    TextLabel* m_muted_wrap = nullptr;
    TextLabel* m_amount = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_remove = nullptr;

    int m_measure_first = -1;
    int m_measure_last = -1;

    QPersistentModelIndex m_index; // the card whose button is lit or pressed
    Button m_lit = Button::none;
    Button m_pressed = Button::none;

    // Heights per log, at the width and for the log they were measured for.
    struct Height {
        int width = -1;
        db::Record log;
        int height = 0;
    };
    mutable QCache<qint64, Height> m_heights;
    // Cards at rest as painted, by log, size and texts.
    mutable QCache<QString, QPixmap> m_pictures;
};

} // namespace ui
