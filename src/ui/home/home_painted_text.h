#pragma once

#include <QFont>
#include <QLayoutItem>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <utility>

class QBoxLayout;
class QEvent;
class QLabel;
class QPaintDevice;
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

class PaintedLines;

class PaintedLine : public QLayoutItem {
public:
    PaintedLine(PaintedLines* lines, const QString& text, const TextLook& look);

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
    // A label of the line's look where the line is painted, and that label
    // holding this line's text while it answers (for text it cannot measure
    // without holding it).
    TextLabel* look() const;
    QLabel* label() const;

    PaintedLines* m_lines;
    QString m_text;
    TextLook m_look;
    QRect m_rect;
    mutable QPointer<TextLabel> m_label;
    mutable int m_label_generation = -1;
    mutable QSize m_hint;
    mutable QSize m_minimum;
    mutable std::array<std::pair<int, int>, 3> m_heights{{{-1, -1}, {-1, -1}, {-1, -1}}};
    mutable int m_next = 0;
};

// The lines of one widget: added to its layouts, painted by its paintEvent.
class PaintedLines {
public:
    explicit PaintedLines(QWidget* owner) : m_owner(owner) {}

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

    QWidget* owner() const { return m_owner; }
    // A hidden label of `look` that meets every style rule a real label on
    // the owner would. Owners in the same place (the same classes, names,
    // properties and style sheets up to the window) share one, kept under
    // whichever of them asked first.
    TextLabel* look_label(const TextLook& look);

private:
    // Where the owner stands, as far as style rules can tell (empty until asked).
    const QString& context();
    // The owner moved or was restyled: its lines look up their labels again.
    void place_changed();

    QWidget* m_owner;
    QList<PaintedLine*> m_lines;
    QString m_context;
    QList<QString> m_hosted;
};

} // namespace ui
