#pragma once

#include "database/connection.h"
#include "rules/home_board_diff.h"
#include "rules/run_out_forecast.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace ui {

// What a Home card shows comes from these: its board item, its schedule as
// the board read it, its titration steps, and its run-out line (which depends
// on every schedule drawing from its vial). Equal inputs, equal cards.
struct HomeCardInput {
    db::Record item;
    db::Record schedule;
    db::Records steps;
    bool steps_read = false;
    QString forecast;
    bool operator==(const HomeCardInput&) const = default;
};

// A time-of-day section of a person's column.
struct HomeSection {
    QString key;
    QString title;
};
// Morning, Mid-Day, Night, No Schedule, in display order.
extern const QList<HomeSection> HOME_SECTIONS;

// One card of a column, in the column's order.
struct HomeBoardRow {
    HomeCardInput input;
    QString section;
    // The dose slot it shows (schedule, time, status): what a refresh pairs it by.
    QString key;
};

// Everything one refresh of the board reads, before anything shown changes.
struct HomeBoardRead {
    QString day;
    db::Records schedules;
    db::Records fridge_vials;
    db::Records items;
    db::Records people;
    // Read only when a card shows titration lines (a due card in card view).
    std::optional<QHash<qint64, db::Records>> steps;
};

// The Home board without its widgets: what the last refresh read, each
// person's cards in display order, and what changed since the refresh before
// (the columns apply only that). Cards ask it for their schedule, steps and
// forecast so that no card reads the store for itself.
class HomeBoardModel {
public:
    // Reads the board of `day` (ISO); throws what a read threw.
    static HomeBoardRead read(const QString& day, bool compact);

    struct Column {
        QString person;
        QList<HomeBoardRow> rows;
        // Against the same person's rows of the last update (every row added
        // when the board's shape changed).
        rules::BoardRowChanges changes;
    };
    struct Update {
        // Another day, view, set of people or vial units: every column anew.
        bool new_shape = false;
        // No schedule yet but people: the welcome panel instead of columns.
        bool welcome = false;
        QList<Column> columns;
    };
    // Keeps what `read` read and tells what changed.
    Update take(HomeBoardRead read, bool compact);

    const db::Records& items() const { return m_items; }
    const QStringList& people() const { return m_shape.people; }
    const QString& day() const { return m_shape.day; }

    // Items of one section in display order, as positions in `items`.
    static QList<int> ordered_section_indices(const db::Records& items, const QString& section_key);

    // The active schedule with this id as the last read found it, or null.
    const db::Record* schedule_record(qint64 schedule_id) const;
    // Its titration steps, or null when the last read did not read them.
    const db::Records* titration_steps(qint64 schedule_id) const;
    // The unit the fridge vial's stock is counted in ("mg" or "ml"); "mg" for
    // a vial the last read did not find.
    QString vial_stock_unit(qint64 vial_id) const;
    const QHash<qint64, QString>& vial_stock_units() const { return m_vial_units; }
    // How long the stock an item draws from lasts at every active schedule, or nothing.
    std::optional<rules::RunOutForecast> run_out_forecast(const db::Record& item) const;
    // That forecast as its card's line, with " !" when short; empty for none.
    QString run_out_key(const db::Record& item) const;
    // What a card for this item is built from.
    HomeCardInput card_input(const db::Record& item) const;

private:
    void set_schedules(const db::Records& schedules);
    void set_fridge_vials(const db::Records& vials);
    void show_taken_slots_as_scheduled(db::Records& items) const;

    struct Shape {
        QString day;
        bool compact = false;
        bool welcome = false;
        QStringList people;
        QHash<qint64, QString> vial_units;
        bool operator==(const Shape&) const = default;
    };
    Shape m_shape;
    bool m_has_shape = false;
    db::Records m_items;
    QHash<QString, QList<HomeBoardRow>> m_rows; // by person

    QHash<qint64, db::Record> m_schedules;
    // The same schedules by the stock they draw from: a card's forecast needs only its own.
    rules::SchedulesByStock m_schedules_by_stock;
    // Forecasts worked out since the last read, by what they depend on (every
    // card on one vial has the same).
    struct Forecast {
        std::optional<rules::RunOutForecast> forecast;
        QString key;
    };
    const Forecast& forecast_of(const db::Record& item) const;
    mutable QHash<QByteArray, Forecast> m_forecasts;
    mutable QDate m_forecast_day; // the day the kept forecasts count from
    QHash<qint64, db::Records> m_steps;
    bool m_steps_loaded = false;
    QHash<qint64, QString> m_vial_units;
    QHash<qint64, QVariant> m_vial_flags; // each vial's compound's requires_reconstitution
};

// A taken slot (the store keeps it in 24-hour form) as the schedule's own
// times write it ("20:00" of "8:00 AM, 8:00 PM" is "8:00 PM"); a slot the
// schedule no longer has is written in the same 12-hour form.
QString slot_as_scheduled(const QString& slot, const QString& schedule_times);

} // namespace ui
