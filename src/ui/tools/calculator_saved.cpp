/*
 * Lists the stored calculations as cards with a delete button, and rebuilds that list when a
 * refresh finds different rows. refresh goes through postpone_refresh and read_or_keep to
 * read_and_show, which stops early if the memo has not moved or the rows equal those on show.
 * Deleting a card writes to the database and then takes the same refresh path, so the card is not
 * removed by hand. The heading and Refresh button sit outside m_list, which is what clear_inner
 * empties.
 */
#include "ui/tools/calculator_saved.h"

#include "database/database.h"
#include "ui/common/card_parts.h"
#include "ui/common/user_actions.h"
#include "ui/common/layout_helpers.h"
#include "ui/tools/calculator_common.h"
#include "ui/common/read_failure.h"
#include "ui/common/refresh_hold.h"
#include "ui/common/scroll_keeper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

namespace ui {

namespace {

const int SAVED_LIMIT = 50;

QString text_of(const db::Record& row, const char* key) {
    return row.value(QLatin1String(key)).toString();
}

} // namespace

SavedCalcsTab::SavedCalcsTab(QWidget* parent) : QWidget(parent) {
    m_list = scroll_column(this, 10);
    // Found by object name, so this has to follow scroll_column, which creates the scroll area.
    m_scroll = findChild<QScrollArea*>(QStringLiteral("CalcScroll"));
    auto* top = new QHBoxLayout;
    top->setContentsMargins(4, 8, 4, 0);
    top->addWidget(text_label(QStringLiteral("Saved Calculations"), QStringLiteral("CalcTitle"), this, false));
    top->addStretch(1);
    auto* refresh_button = new QPushButton(QStringLiteral("🔄 Refresh"), this);
    refresh_button->setObjectName(QStringLiteral("RefreshSaved"));
    top->addWidget(refresh_button);
    qobject_cast<QVBoxLayout*>(layout())->insertLayout(0, top);
    connect(refresh_button, &QPushButton::clicked, this, &SavedCalcsTab::refresh);
    refresh();
}

QList<QFrame*> SavedCalcsTab::cards() const {
    QList<QFrame*> found;
    for (int i = 0; i < m_list->count(); ++i) {
        auto* frame = qobject_cast<QFrame*>(m_list->itemAt(i)->widget());
        // QLabel is a QFrame too, so the empty-list message passes the cast; the object name tells
        // it from a card. The stretch has no widget and fails the cast.
        if (frame && frame->objectName() == QStringLiteral("SavedCard"))
            found.append(frame);
    }
    return found;
}

// Looks just at the direct items of m_list; labels inside a card belong to the card's own layout
// and are not found.
QLabel* SavedCalcsTab::message_label() const {
    for (int i = 0; i < m_list->count(); ++i) {
        if (auto* label = qobject_cast<QLabel*>(m_list->itemAt(i)->widget()))
            return label;
    }
    return nullptr;
}

void SavedCalcsTab::refresh() {
    if (postpone_refresh(this, [this] { refresh(); }))
        return;
    read_or_keep(this, m_memo, [this] { read_and_show(); });
}

void SavedCalcsTab::read_and_show() {
    if (m_memo.unmoved())
        return;
    const db::Records rows = db::get_calc_logs(SAVED_LIMIT);
    if (same_as_shown(m_shown, rows))
        return;
    // A named local lives to the end of the method, so it spans both the clearing and the
    // refilling.
    const ScrollKeeper keep(m_scroll);
    clear_inner();
    if (rows.isEmpty())
        m_list->addWidget(
            text_label(QStringLiteral("No saved calculations yet. Use the 💾 Save Calc button on any calculator tab."),
                       QStringLiteral("MutedText"), m_list->parentWidget()));
    for (const db::Record& row : rows)
        m_list->addWidget(_add_card(row));
    m_list->addStretch(1);
}

void SavedCalcsTab::clear_inner() {
    clear_layout(m_list);
}

QFrame* SavedCalcsTab::_add_card(const db::Record& row) {
    QFrame* frame = card(QStringLiteral("SavedCard"), m_list->parentWidget());
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(16, 12, 12, 12);
    layout->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(
        text_label(QStringLiteral("🧮 ") + text_of(row, "calc_type"), QStringLiteral("RefHeader"), frame));
    const QString inputs = text_of(row, "inputs");
    if (!inputs.isEmpty())
        texts->addWidget(text_label(saved_inputs_text(inputs), QStringLiteral("MutedText"), frame));
    texts->addWidget(text_label(QStringLiteral("→  ") + text_of(row, "result"), QStringLiteral("CalcSubtitle"), frame));
    texts->addWidget(text_label(saved_time_text(text_of(row, "saved_at")), QStringLiteral("MutedText"), frame));
    layout->addLayout(texts, 1);

    auto* remove = new QPushButton(QStringLiteral("🗑️"), frame);
    remove->setObjectName(QStringLiteral("DangerBtn"));
    remove->setAccessibleName(QStringLiteral("Delete saved calculation"));
    remove->setFixedWidth(40);
    layout->addWidget(remove, 0, Qt::AlignTop);
    // The id is copied into the lambda, since row is gone once the list is built.
    const qint64 id = row.value(QStringLiteral("id")).toLongLong();
    connect(remove, &QPushButton::clicked, this, [this, id] { _delete(id); });
    return frame;
}

void SavedCalcsTab::_delete(qint64 calc_id) {
    // The list (and the card whose button is running this) stays while its warning is open.
    run_held([this, calc_id] {
        return run_or_warn(this, QStringLiteral("Could not delete calculation"),
                           [calc_id] { db::delete_calc_log(calc_id); });
    });
    // Runs whether or not the delete worked, and comes after run_held has returned because a
    // rebuild removes the card whose button was clicked.
    refresh();
}

} // namespace ui
