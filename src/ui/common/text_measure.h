#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <utility>

class QBrush;
class QEvent;
class QFont;
class QPainter;
class QPaintDevice;
class QPaintEvent;
class QRect;

// Measuring text once. Laying out text with colour emoji decodes their bitmaps
// each time (Qt 6.4 keeps no metrics for colour glyphs), and layouts ask for
// the sizes of the same few texts over and over while they settle and every
// time a card is rebuilt. The functions and widgets here give exactly what
// Qt's own measuring gives, from text shaped once per font and kept.
namespace ui {

// The size of a text in a font as QFontMetrics::size() gives it, from a cache
// shared by every widget. Laying out text with colour emoji decodes their
// bitmaps each time (Qt 6.4 keeps no metrics for colour glyphs), and card
// screens measure the same few texts over and over.
QSize cached_text_size(const QWidget* widget, int flags, const QString& text);
// The width of a text as QFontMetrics::horizontalAdvance() gives it, cached the same way.
int cached_text_advance(const QWidget* widget, const QString& text);

// Plain text as QStyle::drawItemText() draws it in `area` with `alignment`,
// from the text shaped once and kept: shaping colour emoji decodes their
// bitmaps, and a board repaints the same texts card after card, rebuild after
// rebuild. A single line (no tabs, breaks or spaces at the ends) that does not
// break in the area is kept per device resolution; a text broken into lines
// is the one `measured_by` was measured by, in its font. For other texts
// (right to left, tabs, a line not wrapping that has to break) it draws
// nothing and returns false: the caller draws it the usual way. `begin` gives
// the painter, called only when something is drawn.
bool draw_kept_text(const QPaintDevice* device, const std::function<QPainter&()>& begin, const QWidget* measured_by,
                    const QRect& area, Qt::Alignment alignment, bool wraps, const QString& text, const QBrush& brush);

// Whether the event may change how a widget's text measures (its font, style,
// polish, direction or screen): the widgets below forget their own answers.
bool changes_text_measure(const QEvent* event);

// A label whose sizes come from one cache shared by every label: a layout
// asks again and again while it settles, and a rebuilt card asks the same
// questions about the same texts as the card it replaced. The cache is keyed
// by everything the answer depends on (text, font, wrapping, alignment,
// margins, indent, frame), so a label never needs telling that its text or
// style changed.
class TextLabel : public QLabel {
    Q_OBJECT
public:
    explicit TextLabel(const QString& text = QString(), QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

    // The sizes the label would give showing `text` instead of its own text
    // (painted lines are measured by the label of their look this way);
    // nothing when `text` is not plain text measured here.
    std::optional<QSize> hint_with(const QString& text) const;
    std::optional<QSize> minimum_hint_with(const QString& text) const;
    std::optional<int> height_with(const QString& text, int width) const;

    // What the label's size depends on besides its text and font.
    using SizeNumbers = std::array<int, 16>;
    SizeNumbers size_numbers() const;

    // How many sizes came from the cache and how many were worked out (for tests).
    static int cache_hits();
    static int cache_misses();

protected:
    void changeEvent(QEvent* event) override;
    // Plain one-line text through draw_kept_line(); anything else as QLabel paints it.
    void paintEvent(QPaintEvent* event) override;

private:
    // The label's own last answers, in front of the shared cache (layouts ask
    // a label the same question many times a pass). Kept while the text and
    // the numbers its size depends on stay; a change of font, style, margins
    // or screen forgets them. The text is kept as a copy: a shared copy costs
    // nothing and compares at once, and a new text in a reused buffer still
    // tells itself apart.
    struct State {
        QString text;
        bool valid = false;
        SizeNumbers numbers{};
        bool operator==(const State&) const = default;
    };
    void check_memo() const;
    bool measures_plain(const QString& text) const;
    QSize measured_hint(const QString& text) const;
    QSize measured_minimum(const QString& text) const;
    int measured_height(const QString& text, int width) const;
    mutable State m_state;
    mutable QSize m_memo_hint;
    mutable QSize m_memo_minimum;
    mutable std::array<std::pair<int, int>, 4> m_memo_heights{};
    mutable int m_memo_next = 0;
};

// A push button whose text is measured through cached_text_size(); otherwise
// exactly a QPushButton (one with an icon or a menu measures as QPushButton does).
class TextButton : public QPushButton {
    Q_OBJECT
public:
    explicit TextButton(const QString& text = QString(), QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    mutable QSize m_hint;
    mutable QString m_hint_text;
    mutable bool m_hint_default = false;
};

// A word-wrapped TextLabel.
class WrapLabel : public TextLabel {
    Q_OBJECT
public:
    explicit WrapLabel(const QString& text = QString(), QWidget* parent = nullptr);
};

} // namespace ui
