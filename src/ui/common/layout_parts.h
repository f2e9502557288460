#pragma once

#include "ui/common/text_measure.h"

#include <QLabel>
#include <QBoxLayout>
#include <QLayout>
#include <QHash>
#include <QList>
#include <QProgressBar>

#include <array>

// Small layout pieces the screens share: a one-line label that elides, a row
// that wraps its items, rows and columns that lay out cards cheaply.
namespace ui {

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

// A box layout that remembers its height for the last few widths until it is
// invalidated. Qt's box layout keeps one width only, and a card is asked at
// two: its preferred width (for its size hint) and the width it has. Each
// question then evicts the other's answer and every label of the card is
// measured again, thousands of times per refresh on a long board.
template <class Box> class RememberingBox : public Box {
public:
    using Box::Box;

    int heightForWidth(int width) const override { return heights(width).height; }
    int minimumHeightForWidth(int width) const override { return heights(width).minimum; }
    void invalidate() override {
        m_known.fill(Heights());
        Box::invalidate();
    }

private:
    struct Heights {
        int width = -1;
        int height = -1;
        int minimum = -1;
    };
    const Heights& heights(int width) const {
        for (const Heights& known : m_known) {
            if (known.width == width && width >= 0)
                return known;
        }
        Heights& slot = m_known[m_next];
        m_next = (m_next + 1) % static_cast<int>(m_known.size());
        // The minimum is read from the same pass (Qt's asks heightForWidth
        // again, which finds the height already in its slot).
        slot = Heights{width, Box::heightForWidth(width), -1};
        slot.minimum = Box::minimumHeightForWidth(width);
        return slot;
    }
    mutable std::array<Heights, 3> m_known;
    mutable int m_next = 0;
};

using RememberingVBox = RememberingBox<QVBoxLayout>;
using RememberingHBox = RememberingBox<QHBoxLayout>;

// A row of buttons that stacks them, each the full width, when the width
// cannot hold them side by side at their minimum widths (a narrow window with
// several people's columns), instead of forcing its card and the whole board
// wider than the window. Side by side it is exactly a QHBoxLayout.
class ButtonRow : public QHBoxLayout {
public:
    using QHBoxLayout::QHBoxLayout;

    // Side by side, whichever way it lies now (so the width it asks for never
    // depends on how it was last laid out).
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    int minimumHeightForWidth(int width) const override { return heightForWidth(width); }
    void setGeometry(const QRect& rect) override;

private:
    bool fits(int width) const;
};

// A column of height-for-width items (cards of wrapped text) that lays them
// out at the height they need even while its widget is still shorter.
// Showing a new item lays out every ancestor at once, before the parent has
// made the column taller: a plain QVBoxLayout then squeezes every item into
// the old height and lays each one out again a moment later, which on a long
// column re-lays thousands of widgets for one added card. Here the items keep
// their place, and the column's growing afterwards changes nothing in it.
class ColumnLayout : public RememberingVBox {
public:
    using RememberingVBox::RememberingVBox;
    void setGeometry(const QRect& rect) override;
};

} // namespace ui
