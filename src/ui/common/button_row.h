#pragma once

#include <QBoxLayout>

namespace ui {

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

} // namespace ui
