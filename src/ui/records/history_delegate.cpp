#include "ui/records/history_delegate.h"

#include "formats/dates.h"
#include "formats/icons.h"
#include "formats/numbers.h"
#include "rules/history_export.h"
#include "ui/common/card_parts.h"
#include "ui/common/text_measure.h"
#include "ui/records/history_model.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>

namespace ui {

namespace {

constexpr int MARGIN = 16;
constexpr int SPACING = 8;
constexpr int MINIMUM_HEIGHT = 165;
// The heights kept: more than the model holds at once, so the rows on hand
// keep theirs; past it a long scroll forgets those it met longest ago.
constexpr int KEPT_HEIGHTS = HistoryListModel::MAX_ROWS + 2 * HistoryListModel::PAGE_SIZE;
// The painted cards kept, in KiB: a few screens' worth of cards.
constexpr int KEPT_PICTURES_KIB = 12 * 1024;

// As QLabel draws plain text: its alignment, tabs expanded, left to right.
int text_flags(bool wrap) {
    return int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextExpandTabs | Qt::TextForceLeftToRight) |
           (wrap ? int(Qt::TextWordWrap) : 0);
}

TextLabel* look_label(const QString& object_name, bool wrap, QWidget* parent) {
    auto* label = new TextLabel(QString(), parent);
    label->setObjectName(object_name);
    label->setWordWrap(wrap);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

HistoryCardDelegate::HistoryCardDelegate(QAbstractItemView* view)
    : QStyledItemDelegate(view), m_view(view), m_heights(KEPT_HEIGHTS), m_pictures(KEPT_PICTURES_KIB) {
    m_card = new QFrame(view);
    m_card->setObjectName(QStringLiteral("HistoryCard"));
    m_card->hide();
    m_title = look_label(QStringLiteral("SectionTitle"), true, m_card);
    m_muted = look_label(QStringLiteral("MutedText"), false, m_card);
    m_muted_wrap = look_label(QStringLiteral("MutedText"), true, m_card);
    m_amount = look_label(QStringLiteral("CardTitle"), false, m_card);
    m_edit = card_button(QStringLiteral("✏️ Edit"), QStringLiteral("EditButton"), m_card);
    m_remove = card_button(QStringLiteral("🗑️ Delete"), QStringLiteral("DeleteButton"), m_card);
    // A new style or font measures every card again.
    for (QWidget* look :
         std::initializer_list<QWidget*>{m_card, m_title, m_muted, m_muted_wrap, m_amount, m_edit, m_remove})
        look->installEventFilter(this);
}

bool HistoryCardDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange ||
        event->type() == QEvent::PolishRequest) {
        m_pictures.clear();
        if (!m_heights.isEmpty()) {
            m_heights.clear();
            // The view lays its rows out again with the new heights.
            Q_EMIT sizeHintChanged(QModelIndex());
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

QStringList HistoryCardDelegate::card_texts(const db::Record& log) {
    QStringList texts;
    texts << formats::get_icon(log.value(QStringLiteral("category")).toString()) + QLatin1Char(' ') +
                 log.value(QStringLiteral("peptide_name")).toString();
    texts << formats::pretty_date(log.value(QStringLiteral("dose_date")));
    QString dose = QStringLiteral("💉 ") + formats::amount_text(log.value(QStringLiteral("dose_amount")),
                                                               log.value(QStringLiteral("dose_unit")).toString());
    const double units = formats::safe_float(log.value(QStringLiteral("units_drawn")));
    if (units > 0.0)
        dose += QStringLiteral("  •  ") + formats::amount_text(units, QStringLiteral("units"));
    texts << dose;
    texts << rules::history_stock_line(log);
    const QString notes = log.value(QStringLiteral("notes")).toString().trimmed();
    if (!notes.isEmpty())
        texts << QStringLiteral("📝 ") + notes;
    return texts;
}

int HistoryCardDelegate::line_height(const Line& line, int width) const {
    const std::optional<int> measured =
        line.wrap ? line.look->height_with(line.text, width)
                  : (line.look->hint_with(line.text) ? std::optional(line.look->hint_with(line.text)->height())
                                                     : std::nullopt);
    if (measured)
        return *measured;
    // Text the label would not measure itself is measured as QLabel would.
    const QFontMetrics metrics(line.look->font());
    const QMargins margins = line.look->contentsMargins();
    const int room = line.wrap ? width - margins.left() - margins.right() : 2000;
    return metrics.boundingRect(0, 0, room, 2000, text_flags(line.wrap) & ~int(Qt::AlignVCenter), line.text).height() +
           margins.top() + margins.bottom();
}

HistoryCardDelegate::Card HistoryCardDelegate::card_at(const db::Record& log, const QRect& frame_rect) const {
    m_card->ensurePolished();
    for (QWidget* look : std::initializer_list<QWidget*>{m_title, m_muted, m_muted_wrap, m_amount, m_edit, m_remove})
        look->ensurePolished();
    Card card;
    card.frame = frame_rect;
    // Inside the frame's own border, as a card's layout sits in its contents rectangle.
    const QMargins border = m_card->contentsMargins();
    const QRect inner = frame_rect.marginsRemoved(border).adjusted(MARGIN, MARGIN, -MARGIN, -MARGIN);
    const QStringList texts = card_texts(log);
    const TextLabel* looks[] = {m_title, m_muted, m_amount, m_muted_wrap, m_muted_wrap};
    const bool wraps[] = {true, false, false, true, true};
    int y = inner.top();
    for (int i = 0; i < texts.size(); ++i) {
        Line line{texts.at(i), looks[i], wraps[i], {}};
        const int height = line_height(line, inner.width());
        line.rect = QRect(inner.left(), y, inner.width(), height);
        y += height + SPACING;
        card.lines.append(line);
    }
    const QSize edit = m_edit->sizeHint();
    const QSize remove = m_remove->sizeHint();
    if (edit.width() + SPACING + remove.width() > inner.width()) {
        // Too narrow for the two side by side (many columns in a small window):
        // one above the other, as the card rows of the other screens do.
        const int stack = edit.height() + SPACING + remove.height();
        const int top = std::max(y, inner.bottom() + 1 - stack);
        card.edit = QRect(QPoint(inner.right() + 1 - edit.width(), top), edit);
        card.remove = QRect(QPoint(inner.right() + 1 - remove.width(), top + edit.height() + SPACING), remove);
        return card;
    }
    const int row = std::max(edit.height(), remove.height());
    // The buttons keep to the bottom of a card taller than its lines.
    const int row_top = std::max(y, inner.bottom() + 1 - row);
    card.remove = QRect(QPoint(inner.right() + 1 - remove.width(), row_top + (row - remove.height()) / 2), remove);
    card.edit = QRect(QPoint(card.remove.left() - SPACING - edit.width(), row_top + (row - edit.height()) / 2), edit);
    return card;
}

std::optional<int> HistoryCardDelegate::kept_height(const db::Record& log, int width) const {
    // The log as the model holds it shares its values with the one kept here,
    // which makes the comparison of an unchanged row a pointer's; a row read
    // again compares value by value, still far less than writing its texts.
    const Height* kept = m_heights.object(log.value(QStringLiteral("id")).toLongLong());
    if (kept && kept->width == width && kept->log == log)
        return kept->height;
    return std::nullopt;
}

int HistoryCardDelegate::card_height(const db::Record& log, int width) const {
    if (const std::optional<int> kept = kept_height(log, width))
        return *kept;
    const qint64 id = log.value(QStringLiteral("id")).toLongLong();
    const Card card = card_at(log, QRect(0, 0, width, 0));
    const QMargins border = m_card->contentsMargins();
    const int bottom = std::max(card.edit.bottom(), card.remove.bottom()) + 1;
    const int height = std::max(MINIMUM_HEIGHT, bottom + MARGIN + border.bottom());
    m_heights.insert(id, new Height{width, log, height});
    return height;
}

QRect HistoryCardDelegate::frame_of(const QRect& item_rect) const {
    return item_rect.adjusted(0, 0, 0, -GAP);
}

QSize HistoryCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int width = option.rect.width() > 0 ? option.rect.width() : m_view->viewport()->width();
    const auto* model = qobject_cast<const HistoryListModel*>(index.model());
    const db::Record* log = model ? model->log_at(index.row()) : nullptr;
    // A row not read yet stands as the shortest card until it is; one read
    // but away from the view, at its last measured height or the shortest.
    if (!log)
        return {width, MINIMUM_HEIGHT + GAP};
    if (index.row() < m_measure_first || index.row() > m_measure_last)
        return {width, kept_height(*log, width).value_or(MINIMUM_HEIGHT) + GAP};
    return {width, card_height(*log, width) + GAP};
}

bool HistoryCardDelegate::measure_rows(int first, int last) {
    const auto* model = qobject_cast<const HistoryListModel*>(m_view->model());
    // Before the view has its size, cards measured at a width they will not
    // have would be measured again: none are until then.
    if (m_view->viewport()->width() <= 0 || m_view->viewport()->height() <= 0)
        first = last = -1;
    if (!model || (first == m_measure_first && last == m_measure_last))
        return false;
    m_measure_first = first;
    m_measure_last = last;
    const int width = m_view->viewport()->width();
    for (int row = std::max(0, first); row <= last && row < model->rowCount(); ++row) {
        const db::Record* log = model->log_at(row);
        if (log && !kept_height(*log, width))
            return true;
    }
    return false;
}

void HistoryCardDelegate::paint_card(QPainter& painter, const QRect& rect, const db::Record* log, bool hovered,
                                     Button lit, Button pressed) const {
    QStyle* style = m_card->style();
    QStyleOption frame;
    frame.initFrom(m_card);
    frame.rect = rect;
    frame.state.setFlag(QStyle::State_MouseOver, hovered);
    style->drawPrimitive(QStyle::PE_Widget, &frame, &painter, m_card);
    if (!log)
        return;
    const Card card = card_at(*log, rect);
    painter.save();
    const auto drawing = [&painter]() -> QPainter& { return painter; };
    for (const Line& line : card.lines) {
        // From the text the line was measured by, where it can be; as the
        // style draws item text otherwise.
        const QRect area = line.rect.marginsRemoved(line.look->contentsMargins());
        const QBrush brush = line.look->palette().brush(line.look->foregroundRole());
        if (draw_kept_text(painter.device(), drawing, line.look, area, Qt::AlignLeft | Qt::AlignVCenter, line.wrap,
                           line.text, brush))
            continue;
        painter.setFont(line.look->font());
        line.look->style()->drawItemText(&painter, area, text_flags(line.wrap), line.look->palette(), true, line.text,
                                         line.look->foregroundRole());
    }
    painter.restore();
    auto button = [&](QPushButton* look, const QRect& where, Button which) {
        QStyleOptionButton option;
        option.initFrom(look);
        option.rect = where;
        option.text = look->text();
        option.state.setFlag(QStyle::State_MouseOver, lit == which);
        option.state.setFlag(QStyle::State_HasFocus, false);
        option.state |= pressed == which ? QStyle::State_Sunken : QStyle::State_Raised;
        painter.save();
        // Clipped to its rectangle, as a button widget paints.
        painter.setClipRect(where, Qt::IntersectClip);
        painter.setFont(look->font());
        look->style()->drawControl(QStyle::CE_PushButton, &option, &painter, look);
        painter.restore();
    };
    button(m_edit, card.edit, Button::edit);
    button(m_remove, card.remove, Button::remove);
}

void HistoryCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const HistoryListModel*>(index.model());
    const db::Record* log = model ? model->log_at(index.row()) : nullptr;
    const bool mine = m_index.isValid() && QModelIndex(m_index) == index;
    // While the list has the keys, the selected card is framed as the one under
    // the pointer, so Enter and Delete show where they act.
    const bool selected = (option.state & QStyle::State_Selected) && m_view->hasFocus();
    const bool hovered = (option.state & QStyle::State_MouseOver) || selected;
    const Button lit = mine ? m_lit : Button::none;
    const Button pressed = mine ? m_pressed : Button::none;
    const QRect frame = frame_of(option.rect);
    if (!log || hovered || lit != Button::none || pressed != Button::none) {
        paint_card(*painter, frame, log, hovered, lit, pressed);
        return;
    }
    // A card at rest is painted once and kept: shaping its colour emoji again
    // on every frame of a scroll would cost more than a frame has.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QString key = QStringLiteral("%1|%2x%3|%4|")
                            .arg(log->value(QStringLiteral("id")).toLongLong())
                            .arg(frame.width())
                            .arg(frame.height())
                            .arg(ratio) +
                        card_texts(*log).join(QLatin1Char('\n'));
    if (const QPixmap* kept = m_pictures.object(key)) {
        painter->drawPixmap(frame.topLeft(), *kept);
        return;
    }
    QPixmap picture(frame.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        QPainter on(&picture);
        paint_card(on, QRect(QPoint(0, 0), frame.size()), log, false, Button::none, Button::none);
    }
    painter->drawPixmap(frame.topLeft(), picture);
    m_pictures.insert(key, new QPixmap(picture), int(picture.width() * picture.height() * 4 / 1024));
}

HistoryCardDelegate::Button HistoryCardDelegate::button_at(const db::Record& log, const QRect& item_rect,
                                                           const QPoint& pos) const {
    const Card card = card_at(log, frame_of(item_rect));
    if (card.edit.contains(pos))
        return Button::edit;
    if (card.remove.contains(pos))
        return Button::remove;
    return Button::none;
}

void HistoryCardDelegate::set_state(const QPersistentModelIndex& index, Button lit, Button pressed) {
    if (index == m_index && lit == m_lit && pressed == m_pressed)
        return;
    const QPersistentModelIndex before = m_index;
    m_index = index;
    m_lit = lit;
    m_pressed = pressed;
    if (before.isValid())
        m_view->update(before);
    if (index.isValid())
        m_view->update(index);
}

void HistoryCardDelegate::clear_hover() {
    set_state({}, Button::none, Button::none);
}

bool HistoryCardDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
    const auto* history = qobject_cast<const HistoryListModel*>(model);
    const db::Record* log = history ? history->log_at(index.row()) : nullptr;
    const QEvent::Type type = event->type();
    if (!log || (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
                 type != QEvent::MouseButtonDblClick))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto* mouse = static_cast<QMouseEvent*>(event);
    const Button under = button_at(*log, option.rect, mouse->position().toPoint());
    switch (type) {
    case QEvent::MouseMove:
        set_state(index, under, m_index == index && (mouse->buttons() & Qt::LeftButton) ? m_pressed : Button::none);
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (under == Button::none || mouse->button() != Qt::LeftButton)
            return false;
        set_state(index, under, under);
        return true;
    default: { // release
        const Button was = m_index == index ? m_pressed : Button::none;
        set_state(index, under, Button::none);
        if (was == Button::none || was != under || mouse->button() != Qt::LeftButton)
            return was != Button::none;
        // A copy: what the handler does may drop the row (and its log) from the model.
        const db::Record copy = *log;
        if (under == Button::edit)
            Q_EMIT edit_requested(copy);
        else
            Q_EMIT delete_requested(copy);
        return true;
    }
    }
}

} // namespace ui
