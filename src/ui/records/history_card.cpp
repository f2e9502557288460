/*
 * Builds dose-log cards from Qt widgets and stacks them in a column for one person. A card keeps
 * its own copy of the record, and a click on one of its buttons sends that record out as a signal,
 * which the column passes on under the same name. The column is filled through set_logs, at
 * construction as on a refresh: cards are matched to the new records by id, reused where the
 * record is equal, and built or discarded otherwise.
 */
#include "ui/records/history_card.h"

#include "ui/common/card_parts.h"
#include "formats/dates.h"
#include "formats/icons.h"
#include "formats/numbers.h"
#include "rules/history_export.h"

#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

HistoryCard::HistoryCard(const db::Record& log, QWidget* parent) : QFrame(parent), m_log(log) {
    auto* layout = card_layout(this, QStringLiteral("HistoryCard"), 165, 8);
    const QString peptide = log.value(QStringLiteral("peptide_name")).toString();
    layout->addWidget(
        text_label(formats::get_icon(log.value(QStringLiteral("category")).toString()) + QLatin1Char(' ') + peptide,
                   QStringLiteral("SectionTitle"), this));
    layout->addWidget(text_label(formats::pretty_date(log.value(QStringLiteral("dose_date"))),
                                 QStringLiteral("MutedText"), this, false));

    QString dose = QStringLiteral("💉 ") + formats::amount_text(log.value(QStringLiteral("dose_amount")),
                                                               log.value(QStringLiteral("dose_unit")).toString());
    // The units part is added only for a positive number, so a record with 0 units drawn shows the
    // amount alone.
    const double units = formats::safe_float(log.value(QStringLiteral("units_drawn")));
    if (units > 0.0)
        dose += QStringLiteral("  •  ") + formats::amount_text(units, QStringLiteral("units"));
    layout->addWidget(text_label(dose, QStringLiteral("CardTitle"), this, false));
    layout->addWidget(text_label(rules::history_stock_line(log), QStringLiteral("MutedText"), this));
    // Trimmed first, so notes of nothing but spaces add no line.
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
    m_name = text_label(QString(), QStringLiteral("SectionTitle"), this);
    m_count = text_label(QString(), QStringLiteral("MutedText"), this);
    m_empty = text_label(QStringLiteral("No history for this filter."), QStringLiteral("MutedText"), this);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setMinimumHeight(120);
    layout->addWidget(m_name);
    layout->addWidget(m_count);
    layout->addWidget(m_empty, 1);
    m_body = new QVBoxLayout();
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(12);
    layout->addLayout(m_body);
    // Has to come last: set_logs writes to the labels and fills m_body, which must exist by now.
    set_logs(name, logs);
}

void PersonHistoryColumn::set_logs(const QString& name, const db::Records& logs) {
    m_name->setText(QStringLiteral("👤 ") + name);
    const qsizetype n = logs.size();
    m_count->setText(n == 1 ? QStringLiteral("1 history entry") : QStringLiteral("%1 history entries").arg(n));
    m_empty->setVisible(logs.isEmpty());

    // Old cards by record id. The loop below takes out those it can use again, so what is left at
    // the end has no place in the new list.
    QHash<qint64, HistoryCard*> spare;
    for (HistoryCard* card : std::as_const(m_cards))
        spare.insert(card->log().value(QStringLiteral("id")).toLongLong(), card);
    // Takes the trailing stretch out too, so the cards can be added again in the new order with
    // nothing between them.
    while (QLayoutItem* item = m_body->takeAt(0))
        delete item; // the cards themselves stay
    m_cards.clear();
    for (const db::Record& log : logs) {
        HistoryCard* card = spare.take(log.value(QStringLiteral("id")).toLongLong());
        if (card && card->log() != log) {
            // The outdated card goes back under a negative key so the cleanup below finds it.
            // m_cards grows by one each round, so these keys differ: a change at position 0 gives
            // -1, at position 2 gives -3. This counts on real ids not being negative.
            spare.insert(-1 - qint64(m_cards.size()), card); // changed: replaced below
            card = nullptr;
        }
        if (!card) {
            card = new HistoryCard(log, this);
            connect(card, &HistoryCard::edit_requested, this, &PersonHistoryColumn::edit_requested);
            connect(card, &HistoryCard::delete_requested, this, &PersonHistoryColumn::delete_requested);
        }
        m_cards.append(card);
        m_body->addWidget(card);
        // Shown now rather than by the layout's queued call, so one layout pass
        // counts it. (Showing a card in a visible column lays out the whole
        // window; the screen hides its columns while it fills them.)
        card->show();
    }
    // Hidden at once because deleteLater waits for the event loop, and the card would stay visible
    // until then. The delay also lets a card whose own signal led to this refresh return from its
    // handler before it is destroyed.
    for (HistoryCard* gone : std::as_const(spare)) {
        gone->hide();
        gone->deleteLater();
    }
    if (!logs.isEmpty())
        m_body->addStretch(1);
}

} // namespace ui
