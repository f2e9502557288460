#pragma once

#include <QList>
#include <QString>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The shape every card screen's page shares: its layout, its header, its summary row.
namespace ui {

class SummaryCard;

// The page's own layout: the margins and spacing every card screen uses.
QVBoxLayout* page_layout(QWidget* page);

// Title and subtitle on the left, the page's main button at the top right.
struct PageHeader {
    QHBoxLayout* row = nullptr;
    QLabel* title = nullptr;
    QLabel* subtitle = nullptr;
    QPushButton* button = nullptr;
};
// A negative spacing leaves the gap between title and subtitle to the page layout.
PageHeader page_header(QWidget* page, const QString& title, const QString& subtitle, const QString& button_text,
                       const QString& button_name, int spacing = 4);

// The summary cards in a row, left-aligned; a negative spacing leaves it to the page layout.
QHBoxLayout* summary_row(const QList<SummaryCard*>& cards, int spacing = 12);

} // namespace ui
