#pragma once

#include <QLabel>
#include <QLayout>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

class QScrollArea;

// Small layout pieces the screens share: a one-line label that elides, a row
// that wraps its items, and the scroll position kept across a refresh.
namespace ui {

// The size of a text in a font as QFontMetrics::size() gives it, from a cache
// shared by every widget. Laying out text with colour emoji decodes their
// bitmaps each time (Qt 6.4 keeps no metrics for colour glyphs), and card
// screens measure the same few texts over and over.
QSize cached_text_size(const QWidget* widget, int flags, const QString& text);
// The width of a text as QFontMetrics::horizontalAdvance() gives it, cached the same way.
int cached_text_advance(const QWidget* widget, const QString& text);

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

    // How many sizes came from the cache and how many were worked out (for tests).
    static int cache_hits();
    static int cache_misses();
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

// One line of text that takes what width it gets and paints the rest elided
// with "…"; the full text stays its text() and is then its tooltip. It never
// breaks inside a word.
class ElidedLabel : public TextLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = QString(), QWidget* parent = nullptr);

    bool is_elided() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// Lays its items out left to right and starts a new line when the next one no
// longer fits the width, instead of clipping them or forcing a sideways scroll.
class FlowRow : public QLayout {
public:
    explicit FlowRow(int spacing, QWidget* parent = nullptr);
    ~FlowRow() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
};

// A progress bar whose centred text stays readable over both parts: dark over
// the bright filled part, light over the empty rest.
class ClearTextProgressBar : public QProgressBar {
    Q_OBJECT
public:
    using QProgressBar::QProgressBar;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Keeps a scroll area where the user left it while a refresh replaces its
// content: takes the position when made, puts it back when it goes (and once
// more after the new content's layout has settled).
class ScrollKeeper {
public:
    explicit ScrollKeeper(QScrollArea* area);
    // The scroll area that shows this widget (a card grid's host), if any.
    explicit ScrollKeeper(QWidget* content);
    ScrollKeeper(const ScrollKeeper&) = delete;
    ScrollKeeper& operator=(const ScrollKeeper&) = delete;
    ~ScrollKeeper();

    // The refresh replaced nothing: the position is still where it was, and
    // the keeper need not lay the content out to put it back.
    void nothing_replaced();

private:
    QPointer<QScrollArea> m_area;
    int m_horizontal = 0;
    int m_vertical = 0;
    int m_generation = 0;
};

} // namespace ui
