#pragma once

#include "ui/common/remembering_box.h"

namespace ui {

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
