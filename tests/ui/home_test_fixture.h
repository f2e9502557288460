/*
 * Puts a Home board test into a known state and then reads back what the board shows. A case
 * starts with start_board_case, seeds people, compounds, vials and schedules by passing the
 * returned ids from one helper to the next, and builds its board over those rows. Vials and
 * schedules go through insert to insert_on, while compounds use SQL of their own. On the reading
 * side, cards, rows and button filter what live finds, so they share its idea of a shown widget.
 */
#pragma once

// Seeding and finding shared by the Home board tests.

#include "support/modal_driver.h"
#include "support/test_support.h"
#include "support/ui_support.h"
#include "clock.h"
#include "ui/home/home_dialogs.h"
#include "ui/home/home_dose_card.h"
#include "ui/home/home_syringe_ticker.h"
#include "ui/home/home_widget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace home_test {

using namespace ui;

// Each board case: the store fresh, Tuesday 10 March 2026, 9:15 in the morning.
inline void start_board_case() {
    tvx_test::reset_database();
    tvx::pin_clock(QDateTime(QDate(2026, 3, 10), QTime(9, 15)));
}

inline qint64 person(const QString& name) {
    return db::add_person(name).value(QStringLiteral("id")).toLongLong();
}

// A compound by name (the built-in ones exist already), with this category and flag.
inline qint64 peptide(const QString& name, const QString& category = QStringLiteral("Repair"), int requires_recon = 1) {
    // The insert does nothing when the name is taken, but the update below runs either way.
    // Seeding a built-in compound by name alone therefore still sets its category to Repair and
    // its flag to 1.
    tvx_test::exec(QStringLiteral("INSERT OR IGNORE INTO peptides (name) VALUES (?)"), {name});
    tvx_test::exec(QStringLiteral("UPDATE peptides SET category = ?, requires_reconstitution = ? WHERE name = ?"),
                   {category, requires_recon, name});
    return tvx_test::scalar(QStringLiteral("SELECT id FROM peptides WHERE name = ?"), {name}).toLongLong();
}

// Inserts one row on the connection (another program's, say); the keys of
// the record are our own column names.
inline qint64 insert_on(db::Connection& conn, const QString& table, const db::Record& row) {
    // Columns, marks and binds grow together in one pass, so the nth mark belongs to the nth
    // column. A row with keys a and b gives "(a,b) VALUES (?,?)". Only the values are bound; table
    // and column names become part of the SQL text, so they must come from test code, and the row
    // needs at least one field.
    QStringList columns;
    QStringList marks;
    db::Binds binds;
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        columns << it.key();
        marks << QStringLiteral("?");
        binds << it.value();
    }
    return conn.insert(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                       binds);
}

// The same through the store's own connection.
inline qint64 insert(const QString& table, const db::Record& row) {
    db::Connection conn;
    return insert_on(conn, table, row);
}

// Strength and remaining amount are independent: vial(id, 10, 4, 2) is a 10 mg vial with 4 mg left
// in 2 ml. The mixing date is today's.
inline qint64 vial(qint64 peptide_id, double strength, double remaining, double bac_ml, const QString& label = {}) {
    return insert(QStringLiteral("fridge_vials"), {{QStringLiteral("peptide_id"), peptide_id},
                                                   {QStringLiteral("original_strength_mg"), strength},
                                                   {QStringLiteral("remaining_mg"), remaining},
                                                   {QStringLiteral("bac_ml"), bac_ml},
                                                   {QStringLiteral("acetic_ml"), 0.0},
                                                   {QStringLiteral("label"), label},
                                                   {QStringLiteral("mixed_date"), tvx::today_iso()},
                                                   {QStringLiteral("is_archived"), 0}});
}

// An active schedule due today, once a day at the given times; extra fields override.
inline qint64 schedule(qint64 person_id, qint64 peptide_id, double dose, const QString& unit, const QString& times,
                       const db::Record& extra = {}) {
    db::Record row = {{QStringLiteral("person_id"), person_id},
                      {QStringLiteral("peptide_id"), peptide_id},
                      {QStringLiteral("dose_amount"), dose},
                      {QStringLiteral("dose_unit"), unit},
                      {QStringLiteral("starting_dose_amount"), dose},
                      {QStringLiteral("starting_dose_unit"), unit},
                      {QStringLiteral("frequency_days"), 1},
                      {QStringLiteral("next_dose_date"), tvx::today_iso()},
                      {QStringLiteral("dose_time"), times},
                      {QStringLiteral("schedule_days"), QString()},
                      {QStringLiteral("cycle_on_weeks"), 0},
                      {QStringLiteral("washout_weeks"), 0},
                      {QStringLiteral("cycle_start_date"), QString()},
                      {QStringLiteral("is_active"), 1},
                      {QStringLiteral("notes"), QString()},
                      {QStringLiteral("injection_sites"), QString()},
                      {QStringLiteral("injection_site_index"), 0}};
    // Applied after the defaults, so a key already present has its value replaced and a new key
    // adds a column. The starting dose is not recomputed: a dose of 250 with an extra dose_amount
    // of 500 keeps starting_dose_amount at 250.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        row.insert(it.key(), it.value());
    return insert(QStringLiteral("schedules"), row);
}

inline QString next_dose_date(qint64 schedule_id) {
    return tvx_test::scalar(QStringLiteral("SELECT next_dose_date FROM schedules WHERE id = ?"), {schedule_id})
        .toString();
}

// Counts the whole table, whichever person or schedule the logs belong to.
inline int log_count() {
    return tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM dose_logs")).toInt();
}

// Lets the replaced widgets of the last refresh go.
inline void settle() {
    // Deferred deletes are sent explicitly because processEvents alone does not run them outside
    // an event loop. Pointers to replaced widgets taken before this call may dangle after it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The shown widgets under `root`; on a board, with every card built first.
template <typename T> QList<T*> live(QObject* root) {
    // Only a root that is the board itself triggers the building; a search from a widget inside it
    // sees just what exists already.
    if (auto* board = qobject_cast<HomeWidget*>(root))
        board->ensure_all_built();
    QList<T*> found;
    for (T* child : root->findChildren<T*>()) {
        bool hidden = false;
        // A widget counts as hidden if it or an ancestor below root was hidden, as in a collapsed
        // section. Root's own state is left out, and isHidden, unlike isVisible, lets this work on
        // a board that was never put on screen.
        for (QWidget* w = child; w && w != root; w = w->parentWidget())
            hidden = hidden || w->isHidden();
        if (!hidden)
            found.append(child);
    }
    return found;
}

inline QList<DoseCard*> cards(HomeWidget& board, const QString& section = {}) {
    QList<DoseCard*> result;
    for (DoseCard* card : live<DoseCard>(&board)) {
        // An empty section takes every card. A card without the property reads as an empty string,
        // so it matches no named section.
        if (section.isEmpty() || card->property("section_key").toString() == section)
            result.append(card);
    }
    return result;
}

inline QList<CompactDoseRow*> rows(HomeWidget& board, const QString& section = {}) {
    QList<CompactDoseRow*> result;
    for (CompactDoseRow* row : live<CompactDoseRow>(&board)) {
        if (section.isEmpty() || row->property("section_key").toString() == section)
            result.append(row);
    }
    return result;
}

// What a board shows is read by the one collector the widget tests share.
using tvx_test::texts;

// Returns the first shown button whose text matches exactly, including case and any mnemonic
// ampersand, or null when there is none, so check the result before clicking.
template <typename T = QAbstractButton> T* button(QWidget* root, const QString& text) {
    for (T* b : live<T>(root)) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

} // namespace home_test
