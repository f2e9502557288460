#pragma once

#include <QBoxLayout>

#include <array>

namespace ui {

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

} // namespace ui
