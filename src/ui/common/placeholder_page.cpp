/*
 * Builds a page with one centred title label, and names both the page and the label so that a
 * style sheet can select them.
 */
#include "ui/common/placeholder_page.h"

#include <QLabel>
#include <QVBoxLayout>

namespace ui {

PlaceholderPage::PlaceholderPage(const QString& title, QWidget* parent) : QWidget(parent), m_title(title) {
    setObjectName(QStringLiteral("PlaceholderPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    auto* label = new QLabel(title, this);
    label->setObjectName(QStringLiteral("SectionTitle"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

} // namespace ui
