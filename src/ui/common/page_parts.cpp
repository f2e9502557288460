/*
 * Builds a page's outer layout and the header and summary rows that go inside it. Both rows come
 * back without a parent layout, so the caller has to add them to one.
 */
#include "ui/common/page_parts.h"

#include "ui/common/card_parts.h"
#include "ui/common/summary_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

QVBoxLayout* page_layout(QWidget* page) {
    // Constructing the layout with the page installs it there, so the page must not have a layout
    // yet.
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    return layout;
}

PageHeader page_header(QWidget* page, const QString& title, const QString& subtitle, const QString& button_text,
                       const QString& button_name, int spacing) {
    PageHeader header;
    header.row = new QHBoxLayout();
    auto* titles = new QVBoxLayout();
    if (spacing >= 0)
        titles->setSpacing(spacing);
    header.title = text_label(title, QStringLiteral("AppTitle"), page, false);
    header.subtitle = text_label(subtitle, QStringLiteral("Subtitle"), page);
    titles->addWidget(header.title);
    titles->addWidget(header.subtitle);
    // Stretch 1 against the button's 0 gives the titles the spare width and keeps the button at
    // the right edge.
    header.row->addLayout(titles, 1);
    header.button = new QPushButton(button_text, page);
    header.button->setObjectName(button_name);
    header.button->setMinimumHeight(42);
    header.row->addWidget(header.button, 0, Qt::AlignTop);
    return header;
}

QHBoxLayout* summary_row(const QList<SummaryCard*>& cards, int spacing) {
    auto* row = new QHBoxLayout();
    if (spacing >= 0)
        row->setSpacing(spacing);
    for (SummaryCard* card : cards)
        row->addWidget(card);
    // The trailing stretch takes the spare width, which would otherwise spread the cards apart.
    row->addStretch(1);
    return row;
}

} // namespace ui
