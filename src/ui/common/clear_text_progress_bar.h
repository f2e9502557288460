#pragma once

#include <QProgressBar>

namespace ui {

// A progress bar whose centred text stays readable over both parts: dark over
// the bright filled part, light over the empty rest.
class ClearTextProgressBar : public QProgressBar {
    Q_OBJECT
public:
    using QProgressBar::QProgressBar;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ui
