/*
 * Stacks a centred value over its caption in a frame; only the value label is kept, as the caption
 * is fixed at construction.
 */
#include "ui/common/summary_card.h"

#include "ui/common/text_measure.h"

#include <QLabel>
#include <QVBoxLayout>

namespace ui {

SummaryCard::SummaryCard(const QString& title, const QVariant& value, QWidget* parent, bool default_spacing)
    : QFrame(parent) {
    // The QFrame#SummaryCard rules in card_screen_style() match this name.
    setObjectName(QStringLiteral("SummaryCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    if (!default_spacing)
        layout->setSpacing(4);
    m_value = new TextLabel(value.toString(), this);
    m_value->setObjectName(QStringLiteral("SectionTitle"));
    m_value->setAlignment(Qt::AlignCenter);
    auto* caption = new TextLabel(title, this);
    caption->setObjectName(QStringLiteral("MutedText"));
    caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_value);
    layout->addWidget(caption);
}

void SummaryCard::set_value(const QVariant& value) {
    // A QVariant that has no text form gives an empty string, which leaves the value blank.
    m_value->setText(value.toString());
}

} // namespace ui
