#include "ui/home/home_column.h"

#include "database/database.h"
#include "formats/icons.h"
#include "formats/numbers.h"
#include "rules/board_times.h"
#include "ui/common/column_layout.h"
#include "ui/common/elided_label.h"
#include "ui/common/prompts.h"
#include "ui/common/record_values.h"
#include "ui/common/remembering_box.h"
#include "ui/common/text_measure.h"
#include "ui/home/home_board.h"
#include "ui/home/home_dialogs.h"
#include "ui/home/home_dose_card.h"
#include "ui/home/home_parts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMultiHash>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

const QList<HomeSection> HOME_SECTIONS = {
    {QStringLiteral("morning"), QStringLiteral("🌅 Morning")},
    {QStringLiteral("midday"), QStringLiteral("☀️ Mid-Day")},
    {QStringLiteral("night"), QStringLiteral("🌙 Night")},
    {QStringLiteral("no_schedule"), QStringLiteral("📋 No Schedule")},
};

using namespace home_parts;

// --- PersonColumn ----------------------------------------------------------------

QList<int> PersonColumn::ordered_section_indices(const db::Records& items, const QString& section_key) {
    struct Entry {
        int sort;
        bool taken;
        QString name;
        int index;
    };
    QList<Entry> entries;
    for (int index = 0; index < items.size(); ++index) {
        const db::Record& item = items.at(index);
        if (rules::dose_time_section(item) != section_key)
            continue;
        entries.append({rules::dose_time_sort_value(item), text_of(item, "home_status") == QStringLiteral("taken"),
                        text_of(item, "peptide_name").toCaseFolded(), index});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.sort != b.sort)
            return a.sort < b.sort;
        if (a.taken != b.taken)
            return !a.taken;
        return a.name < b.name;
    });
    QList<int> ordered;
    for (const Entry& entry : entries)
        ordered.append(entry.index);
    return ordered;
}

db::Records PersonColumn::ordered_section_items(const db::Records& items, const QString& section_key) {
    db::Records ordered;
    for (const int index : ordered_section_indices(items, section_key))
        ordered.append(items.at(index));
    return ordered;
}

namespace {

// What a dose drawn from a shared vial changes in every card on it: the
// remaining amounts (and, from them, the run-out line).
bool same_but_stock(db::Record a, db::Record b, std::initializer_list<const char*> stock_fields) {
    for (const char* field : stock_fields) {
        a.remove(QLatin1String(field));
        b.remove(QLatin1String(field));
    }
    return a == b;
}

bool only_stock_differs(const HomeCardInput& was, const HomeCardInput& now) {
    return was.steps == now.steps && was.steps_read == now.steps_read &&
           same_but_stock(was.item, now.item, {"remaining_mg", "room_temp_remaining_mg"}) &&
           same_but_stock(was.schedule, now.schedule, {"vial_remaining_mg", "room_temp_remaining_mg"});
}

bool show_stock(QWidget* card, const db::Record& item) {
    if (auto* dose_card = qobject_cast<DoseCard*>(card))
        return dose_card->show_stock(item);
    if (auto* row = qobject_cast<CompactDoseRow*>(card))
        return row->show_stock(item);
    return false;
}

} // namespace

PersonColumn::PersonColumn(const QString& name, const QList<HomeCardInput>& cards, HomeBoard* board,
                           const QString& viewed_day, bool compact, QWidget* parent, int build_now)
    : QFrame(parent), m_board(board), m_viewed_day(viewed_day), m_compact(compact) {
    setObjectName(QStringLiteral("PersonColumn"));
    setAccessibleName(name);
    auto* layout = new ColumnLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    layout->addWidget(make_label(QStringLiteral("👤 ") + name, QStringLiteral("SectionTitle"), true, this));
    m_summary = make_label(QString(), QStringLiteral("MutedText"), true, this);
    layout->addWidget(m_summary);
    for (const HomeSection& section : HOME_SECTIONS) {
        QLabel* header = make_label(section.title, QStringLiteral("CardTitle"), false, this);
        header->setProperty("section_key", section.key);
        header->setProperty("look", QStringLiteral("section"));
        m_headers.append(header);
        m_empty.append(nullptr);
    }
    fill(cards, build_now);
}

bool PersonColumn::update_cards(const QList<HomeCardInput>& cards) {
    if (!m_pending.isEmpty())
        return false;
    fill(cards, -1);
    return true;
}

void PersonColumn::fill(const QList<HomeCardInput>& cards, int build_now) {
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    // Out of the layout, not deleted: the name, the headers and the cards that stay go back in.
    QWidget* title = layout->count() > 0 ? layout->itemAt(0)->widget() : nullptr;
    while (QLayoutItem* item = layout->takeAt(0))
        delete item;
    if (title)
        layout->addWidget(title);
    layout->addWidget(m_summary);

    // The cards shown so far, found by schedule and slot.
    QList<ShownCard> old = std::move(m_cards);
    m_cards.clear();
    QMultiHash<QString, int> old_by_slot;
    auto slot_of = [](const db::Record& item) {
        return text_of(item, "id") + QLatin1Char('|') + text_of(item, "dose_time") + QLatin1Char('|') +
               text_of(item, "home_status");
    };
    for (int i = 0; i < old.size(); ++i)
        old_by_slot.insert(slot_of(old.at(i).input.item), i);

    db::Records items;
    for (const HomeCardInput& card : cards)
        items.append(card.item);
    int due = 0;
    int taken = 0;
    for (const db::Record& item : std::as_const(items)) {
        const QString status = text_of(item, "home_status");
        if (status == QStringLiteral("taken"))
            ++taken;
        else if (status != QStringLiteral("washout"))
            ++due;
    }
    set_text_if_changed(m_summary, QStringLiteral("%1 due  •  %2 taken").arg(due).arg(taken));

    int built = 0;
    // Cards left for later wait for the next section's header to go before.
    QList<int> waiting_for_header;
    for (int index = 0; index < HOME_SECTIONS.size(); ++index) {
        const HomeSection& section = HOME_SECTIONS.at(index);
        QLabel* header = m_headers.at(index);
        layout->addWidget(header);
        for (const int waiting : std::as_const(waiting_for_header))
            m_pending[waiting].before = header;
        waiting_for_header.clear();
        const QList<int> ordered = ordered_section_indices(items, section.key);
        if (ordered.isEmpty()) {
            if (!m_empty.at(index)) {
                QLabel* empty = make_label(QStringLiteral("Nothing scheduled in this section."),
                                           QStringLiteral("MutedText"), true, this);
                empty->setProperty("section_key", section.key);
                empty->setProperty("look", QStringLiteral("empty"));
                m_empty[index] = empty;
            }
            layout->addWidget(m_empty.at(index));
            continue;
        }
        if (QLabel* empty = m_empty.at(index)) {
            empty->hide();
            empty->deleteLater();
            m_empty[index] = nullptr;
        }
        for (const int position : ordered) {
            const HomeCardInput& input = cards.at(position);
            const db::Record& item = input.item;
            QWidget* card = nullptr;
            const QString slot = slot_of(item);
            for (auto found = old_by_slot.find(slot); found != old_by_slot.end() && found.key() == slot; ++found) {
                ShownCard& candidate = old[found.value()];
                if (candidate.widget && (candidate.input == input || (only_stock_differs(candidate.input, input) &&
                                                                      show_stock(candidate.widget, input.item)))) {
                    card = candidate.widget;
                    candidate.widget = nullptr;
                    break;
                }
            }
            if (!card && build_now >= 0 && built >= build_now) {
                m_pending.append({input, section.key, nullptr});
                waiting_for_header.append(static_cast<int>(m_pending.size()) - 1);
                continue;
            }
            if (!card) {
                card = make_card(item, section.key);
                ++built;
            }
            layout->addWidget(card);
            m_cards.append({input, card});
        }
    }
    layout->addStretch(1);
    for (const ShownCard& gone : std::as_const(old)) {
        if (gone.widget) {
            gone.widget->hide();
            gone.widget->deleteLater();
        }
    }
}

QWidget* PersonColumn::make_card(const db::Record& item, const QString& section_key) {
    QWidget* widget = m_compact ? static_cast<QWidget*>(new CompactDoseRow(item, m_board, m_viewed_day, this))
                                : static_cast<QWidget*>(new DoseCard(item, m_board, m_viewed_day, this));
    widget->setProperty("section_key", section_key);
    return widget;
}

void PersonColumn::build_pending() {
    // The rest in one pass: each pass that adds cards lays the whole board out again.
    auto* column = static_cast<QVBoxLayout*>(layout());
    while (!m_pending.isEmpty()) {
        const Pending next = m_pending.takeFirst();
        const int before = next.before ? column->indexOf(next.before) : -1;
        // Before the next section's header, or before the closing stretch.
        QWidget* card = make_card(next.input.item, next.section_key);
        column->insertWidget(before >= 0 ? before : column->count() - 1, card);
        m_cards.append({next.input, card});
    }
}

// --- CompactDoseRow --------------------------------------------------------------

CompactDoseRow::CompactDoseRow(const db::Record& item, HomeBoard* board, const QString& viewed_day, QWidget* parent)
    : QFrame(parent), m_item(item), m_board(board), m_viewed_day(viewed_day) {
    setObjectName(QStringLiteral("CompactDoseRow"));
    auto* layout = new RememberingHBox(this);
    layout->setContentsMargins(6, 7, 6, 7);
    layout->setSpacing(6);

    const QString time = item_time_text(m_item);
    QLabel* time_label =
        make_label(time.isEmpty() ? QStringLiteral("Any time") : time, QStringLiteral("CardTitle"), false, this);
    // As wide as the widest time, so the names line up down the column.
    time_label->ensurePolished();
    time_label->setFixedWidth(time_label->fontMetrics().horizontalAdvance(QStringLiteral("12:00 PM")) + 2);
    layout->addWidget(time_label);
    // The name takes the spare width and elides (full name in the tooltip)
    // rather than breaking a syllable per line.
    auto* name = new ElidedLabel(
        formats::get_icon(text_of(m_item, "category")) + QStringLiteral(" ") + text_of(m_item, "peptide_name"), this);
    name->setObjectName(QStringLiteral("CardTitle"));
    layout->addWidget(name, 1);

    const QString status = text_of(m_item, "home_status");
    if (status == QStringLiteral("washout")) {
        QLabel* washout = make_label(QStringLiteral("🌙 In Washout"), QString(), false, this);
        washout->setProperty("look", QStringLiteral("washout-soon"));
        layout->addWidget(washout);
        return;
    }
    QLabel* dose = make_label((formats::fmt_num(m_item.value(QStringLiteral("dose_amount"))) + QStringLiteral(" ") +
                               text_of(m_item, "dose_unit"))
                                  .trimmed(),
                              QStringLiteral("MutedText"), false, this);
    dose->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(dose);
    if (status == QStringLiteral("taken")) {
        // "Taken" over its Undo, so that three columns leave the name its room.
        auto* taken = new QVBoxLayout;
        taken->setSpacing(3);
        QLabel* done = make_label(QStringLiteral("✅ Taken"), QString(), false, this);
        done->setProperty("look", QStringLiteral("done"));
        taken->addWidget(done, 0, Qt::AlignRight);
        auto* undo = new TextButton(QStringLiteral("↩ Undo"), this);
        undo->setObjectName(QStringLiteral("CompactUndoButton"));
        connect(undo, &QPushButton::clicked, this, &CompactDoseRow::undo_taken);
        taken->addWidget(undo, 0, Qt::AlignRight);
        layout->addLayout(taken);
    } else {
        m_check = new QCheckBox(QStringLiteral("Taken"), this);
        m_check->setObjectName(QStringLiteral("TakenCheck"));
        connect(m_check, &QCheckBox::toggled, this, &CompactDoseRow::mark_taken);
        layout->addWidget(m_check);
    }
}

bool CompactDoseRow::show_stock(const db::Record& item) {
    if (text_of(item, "home_status") != text_of(m_item, "home_status"))
        return false;
    m_item = item;
    return true;
}

void CompactDoseRow::mark_taken(bool checked) {
    if (!checked)
        return;
    const RefreshHold hold;
    const QString slot = item_time_text(m_item).section(QLatin1Char(','), 0, 0).trimmed();
    try {
        db::mark_schedule_taken(m_item.value(QStringLiteral("id")).toLongLong(), m_viewed_day,
                                QStringLiteral("Taken from Home At a Glance checklist"), slot);
    } catch (const std::exception& error) {
        prompts::warning(this, QStringLiteral("Could not mark taken"), QString::fromUtf8(error.what()));
        const QSignalBlocker blocker(m_check);
        m_check->setChecked(false);
        return;
    }
    const QString reason = vial_needs_recon_after_dose(m_item);
    if (!reason.isEmpty()) {
        QString name = text_of(m_item, "peptide_name").trimmed();
        if (name.isEmpty())
            name = QStringLiteral("this dose");
        ReconReminderDialog dialog(name, reason, this);
        dialog.exec();
    }
    if (m_board)
        m_board->refresh();
}

void CompactDoseRow::undo_taken() {
    const RefreshHold hold;
    const QVariant log_id = m_item.value(QStringLiteral("log_id"));
    if (log_id.isNull() || log_id.toString().trimmed().isEmpty()) {
        prompts::warning(this, QStringLiteral("Cannot undo"), QStringLiteral("No dose log found to undo."));
        return;
    }
    try {
        db::delete_dose_log(log_id.toLongLong(), db::optional_id(m_item.value(QStringLiteral("id"))), m_viewed_day);
    } catch (const std::exception& error) {
        prompts::warning(this, QStringLiteral("Could not undo"), QString::fromUtf8(error.what()));
        return;
    }
    if (m_board)
        m_board->refresh();
}

} // namespace ui
