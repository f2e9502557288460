#include "ui/records/history_card.h"

#include "ui/common/card_screen.h"
#include "ui/common/display.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

QString history_stock_line(const db::Record& log) {
    if (db::optional_id(log.value(QStringLiteral("fridge_vial_id"))))
        return QStringLiteral("🧊 ") +
               text_or(log.value(QStringLiteral("vial_label")),
                       log.value(QStringLiteral("peptide_name")).toString() + QStringLiteral(" vial"));
    if (db::optional_id(log.value(QStringLiteral("room_temp_item_id"))))
        return QStringLiteral("🌡️ ") +
               text_or(log.value(QStringLiteral("room_temp_name")), QStringLiteral("Room temp item"));
    return QStringLiteral("🧊 Manual log / no vial linked");
}

HistoryCard::HistoryCard(const db::Record& log, QWidget* parent) : QFrame(parent), m_log(log) {
    auto* layout = card_layout(this, QStringLiteral("HistoryCard"), 165, 8);
    const QString peptide = log.value(QStringLiteral("peptide_name")).toString();
    layout->addWidget(
        text_label(get_icon(log.value(QStringLiteral("category")).toString()) + QLatin1Char(' ') + peptide,
                   QStringLiteral("SectionTitle"), this));
    layout->addWidget(
        text_label(pretty_date(log.value(QStringLiteral("dose_date"))), QStringLiteral("MutedText"), this, false));

    QString dose = QStringLiteral("💉 %1 %2").arg(fmt_num(log.value(QStringLiteral("dose_amount"))),
                                                 log.value(QStringLiteral("dose_unit")).toString());
    const double units = safe_float(log.value(QStringLiteral("units_drawn")));
    if (units > 0.0)
        dose += QStringLiteral("  •  %1 units").arg(fmt_num(units));
    layout->addWidget(text_label(dose, QStringLiteral("CardTitle"), this));
    layout->addWidget(text_label(history_stock_line(log), QStringLiteral("MutedText"), this));
    const QString notes = log.value(QStringLiteral("notes")).toString().trimmed();
    if (!notes.isEmpty())
        layout->addWidget(text_label(QStringLiteral("📝 ") + notes, QStringLiteral("MutedText"), this));
    layout->addStretch(1);

    auto* edit = card_button(QStringLiteral("✏️ Edit"), QStringLiteral("EditButton"), this);
    auto* remove = card_button(QStringLiteral("🗑️ Delete"), QStringLiteral("DeleteButton"), this);
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    row->addStretch(1);
    row->addWidget(edit);
    row->addWidget(remove);
    layout->addLayout(row);
    connect(edit, &QPushButton::clicked, this, &HistoryCard::edit_log);
    connect(remove, &QPushButton::clicked, this, &HistoryCard::delete_log);
}

// Copies, because the screen's refresh may delete this card (and its row)
// while the handler still reads the record.
void HistoryCard::edit_log() {
    const db::Record copy = m_log;
    Q_EMIT edit_requested(copy);
}

void HistoryCard::delete_log() {
    const db::Record copy = m_log;
    Q_EMIT delete_requested(copy);
}

PersonHistoryColumn::PersonHistoryColumn(const QString& name, const db::Records& logs, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("PersonColumn"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(text_label(QStringLiteral("👤 ") + name, QStringLiteral("SectionTitle"), this));
    const qsizetype n = logs.size();
    layout->addWidget(
        text_label(n == 1 ? QStringLiteral("1 history entry") : QStringLiteral("%1 history entries").arg(n),
                   QStringLiteral("MutedText"), this));
    if (logs.isEmpty()) {
        auto* empty = text_label(QStringLiteral("No history for this filter."), QStringLiteral("MutedText"), this);
        empty->setAlignment(Qt::AlignCenter);
        empty->setMinimumHeight(120);
        layout->addWidget(empty, 1);
        return;
    }
    for (const db::Record& log : logs) {
        auto* card = new HistoryCard(log, this);
        m_cards.append(card);
        layout->addWidget(card);
    }
    layout->addStretch(1);
}

} // namespace ui
