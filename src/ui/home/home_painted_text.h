#pragma once

#include <QLayoutItem>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <utility>

class QBoxLayout;
class QEvent;
class QLabel;
class QPainter;
class QWidget;

namespace ui {
class TextLabel;
}

// Lines of text a card paints itself instead of holding a label for each: a
// dose card has a dozen, and every label is a widget to create, polish, lay
// out and paint. Each line stands in its layout as a label of its look would
// (QWidgetItem's rules for a Preferred label), answers with that label's own
// sizes and is drawn as QLabel draws plain text, so the card looks the same.
namespace ui {

// How a label looks: its object name and `look` property (the style sheet
// rules it meets), whether it wraps, its alignment.
struct TextLook {
    QString object_name;
    QString look;
    bool wrap = true;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

class PaintedLine : public QLayoutItem {
public:
    // `looks_host`: the widget under which the look's label is kept (it must
    // meet the same style sheets as the card).
    PaintedLine(QWidget* owner, QWidget* looks_host, const QString& text, const TextLook& look);

    const QString& text() const { return m_text; }
    void set_text(const QString& text);
    // Measure again (the style or font changed).
    void forget();
    void paint(QPainter& painter) const;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool isEmpty() const override { return false; }
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    int minimumHeightForWidth(int width) const override { return heightForWidth(width); }
    void setGeometry(const QRect& rect) override { m_rect = rect; }
    QRect geometry() const override { return m_rect; }
    void invalidate() override {}

private:
    // The look's label, and that label holding this line's text while it
    // answers (for text it cannot measure without holding it).
    TextLabel* look() const;
    QLabel* label() const;

    QWidget* m_owner;
    QPointer<QWidget> m_looks_host;
    QString m_text;
    TextLook m_look;
    QRect m_rect;
    mutable QPointer<TextLabel> m_label;
    mutable QSize m_hint;
    mutable QSize m_minimum;
    mutable std::array<std::pair<int, int>, 3> m_heights{{{-1, -1}, {-1, -1}, {-1, -1}}};
    mutable int m_next = 0;
};

// The lines of one widget: added to its layouts, painted by its paintEvent.
class PaintedLines {
public:
    PaintedLines(QWidget* owner, QWidget* looks_host) : m_owner(owner), m_looks_host(looks_host) {}

    // Appends a line to `layout` (which owns it) with the stretch factor given.
    PaintedLine* add(QBoxLayout* layout, const QString& text, const TextLook& look, int stretch = 0);
    void paint(QPainter& painter) const;
    void forget();
    // What the owner's paintEvent and changeEvent do for its lines: paint
    // them on it, and measure them again when its style or font changed.
    void paint_on_owner() const;
    void owner_changed(const QEvent* event);
    QStringList texts() const;
    // What the lines say, for assistive technology (painted text has no widget).
    QString description() const { return texts().join(QLatin1Char('\n')); }

private:
    QWidget* m_owner;
    QWidget* m_looks_host;
    QList<PaintedLine*> m_lines;
};

} // namespace ui
