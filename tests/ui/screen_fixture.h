#pragma once

#include "ui/common/staged_build.h"

// Seeding and stepping shared by the tests that walk every screen the main
// window builds.

#include "ui/home_test_fixture.h"

#include "clock.h"
#include "ui/common/prompts.h"

#include <QCoreApplication>
#include <QMetaType>
#include <QDateTime>
#include <QEvent>
#include <QWidget>

#include <functional>

namespace screen_test {

// A step of a test: seeding the store, or acting on a screen.
using Step = std::function<void()>;
// Brings up the part of a screen that a test looks at (most screens are that part themselves).
using Open = std::function<QWidget*(QWidget* screen)>;

inline QWidget* itself(QWidget* screen) {
    return screen;
}

// Each case: the store fresh and answering, no prompt recorded, Friday 6 March 2026, 7:30.
inline void start_case() {
    db::set_forced_failure(QString());
    tvx_test::reset_database();
    ui::prompts::clear_shown();
    tvx::pin_clock(QDateTime(QDate(2026, 3, 6), QTime(7, 30)));
}

inline void end_case() {
    db::set_forced_failure(QString());
    ui::prompts::clear_shown();
    tvx::pin_clock(QDateTime());
}

// Lets queued shows, deferred layouts and the deletion of replaced widgets
// run, and the rows a screen builds while idle be built.
inline void settle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QWidget* window : QApplication::topLevelWidgets()) {
            for (ui::StagedBuild* staged : window->findChildren<ui::StagedBuild*>())
                staged->finish();
        }
    }
}

// The first profile, made when there is none.
inline qint64 ann() {
    const db::Records people = db::get_people();
    return people.isEmpty() ? home_test::person(QStringLiteral("Ann"))
                            : people.first().value(QStringLiteral("id")).toLongLong();
}

inline qint64 compound(const QString& name) {
    return home_test::peptide(name);
}

inline void dose_log(const QString& peptide) {
    db::add_dose_log({{QStringLiteral("person_id"), ann()},
                      {QStringLiteral("peptide_id"), compound(peptide)},
                      {QStringLiteral("dose_amount"), 250.0},
                      {QStringLiteral("dose_date"), tvx::today_iso()}});
}

inline void fridge_vial(const QString& label, bool archived = false) {
    const qint64 id = db::add_fridge_vial({{QStringLiteral("peptide_id"), compound(QStringLiteral("BPC-157"))},
                                           {QStringLiteral("original_strength_mg"), 10.0},
                                           {QStringLiteral("remaining_mg"), 8.0},
                                           {QStringLiteral("bac_ml"), 2.0},
                                           {QStringLiteral("label"), label}});
    if (archived)
        db::archive_fridge_vial(id);
}

inline void room_item(const QString& name) {
    db::add_supply_item({{QStringLiteral("name"), name},
                         {QStringLiteral("category"), QStringLiteral("injectable")},
                         {QStringLiteral("unit"), QStringLiteral("vial")},
                         {QStringLiteral("quantity"), 2.0},
                         {QStringLiteral("original_strength_mg"), 10.0}});
}

} // namespace screen_test

Q_DECLARE_METATYPE(screen_test::Step)
Q_DECLARE_METATYPE(screen_test::Open)
