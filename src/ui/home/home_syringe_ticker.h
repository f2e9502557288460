#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QPaintEvent;

namespace ui {

// Syringe sizes offered by the gauge, in U-100 units, smallest first.
extern const QList<int> SYRINGE_SIZES;

// A syringe barrel drawn filled to the units to draw, with a scale and a marker.
class SyringeTicker : public QWidget {
    Q_OBJECT
public:
    explicit SyringeTicker(double units, QWidget* parent = nullptr);

    double units() const { return m_units; }
    // The first syringe size that holds the units; 300 when they exceed every size.
    int capacity() const { return m_capacity; }
    // "{units}u", the text above the marker.
    QString label_text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static int capacity_for(double units);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_units = 0.0;
    int m_capacity = 30;
};

} // namespace ui
