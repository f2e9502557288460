#pragma once

#include <QFrame>
#include <QString>
#include <QVariant>

class QLabel;

namespace ui {

// A small card: the value in magenta over a muted title.
class SummaryCard : public QFrame {
    Q_OBJECT
public:
    SummaryCard(const QString& title, const QVariant& value, QWidget* parent = nullptr, bool default_spacing = false);
    void set_value(const QVariant& value);

private:
    QLabel* m_value = nullptr;
};

} // namespace ui
