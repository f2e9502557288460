#pragma once

#include "ui/common/text_measure.h"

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

} // namespace ui
