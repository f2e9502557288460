/*
 * Turns one read of the store into each person's ordered rows and the difference from the rows
 * before. A static read gathers the records without touching the model; take() then replaces the
 * kept state, sorts the items into columns and compares them with the last ones. Cards later ask
 * the kept schedules, steps and vial units, and forecasts are worked out on first demand and
 * cached until the next take(). Pointers handed out lead into that kept state, so they must not be
 * held across a take().
 */
#include "ui/home/home_board_model.h"

#include "clock.h"
#include "database/database.h"
#include "formats/times.h"
#include "rules/board_times.h"
#include "ui/common/record_values.h"

#include <QTime>

#include <algorithm>

namespace ui {

// The order here is both the display order and the section number rows are sorted by. The keys
// must match what rules::dose_time_section() returns, or place_of() finds no place for the item.
const QList<HomeSection> HOME_SECTIONS = {
    {QStringLiteral("morning"), QStringLiteral("🌅 Morning")},
    {QStringLiteral("midday"), QStringLiteral("☀️ Mid-Day")},
    {QStringLiteral("night"), QStringLiteral("🌙 Night")},
    {QStringLiteral("no_schedule"), QStringLiteral("📋 No Schedule")},
};

namespace {

QString text_of(const db::Record& item, const char* key) {
    return item.value(QLatin1String(key)).toString();
}

QString status_of(const db::Record& item) {
    return text_of(item, "home_status");
}

// Where an item stands in its section: by its first time, due before taken,
// then by name (case folded); equals keep the store's order.
struct Entry {
    int sort;
    bool taken;
    QString name;
    int index;
};

// The name is folded once here, so the sort does not fold it again at each comparison.
Entry entry_of(const db::Record& item, int sort, int index) {
    return {sort, status_of(item) == QStringLiteral("taken"), text_of(item, "peptide_name").toCaseFolded(), index};
}

// With equal sort values a due "Zeta" comes before a taken "Alpha", since the status is compared
// before the name. Full ties give false both ways, which is why the callers sort with stable_sort.
bool comes_before(const Entry& a, const Entry& b) {
    if (a.sort != b.sort)
        return a.sort < b.sort;
    if (a.taken != b.taken)
        return !a.taken;
    return a.name < b.name;
}

// An item's section (its place in HOME_SECTIONS) and its place in it.
struct Placed {
    int section;
    Entry entry;
};

// Gives nothing when the item's section key is not in HOME_SECTIONS; take() then leaves the item
// out of the columns, though it stays in items().
std::optional<Placed> place_of(const db::Record& item, int index) {
    const int sort = rules::dose_time_sort_value(item);
    const QString key = rules::dose_time_section(item);
    for (int section = 0; section < HOME_SECTIONS.size(); ++section) {
        if (HOME_SECTIONS.at(section).key == key)
            return Placed{section, entry_of(item, sort, index)};
    }
    return std::nullopt;
}

} // namespace

// --- The read ----------------------------------------------------------------------

HomeBoardRead HomeBoardModel::read(const QString& day, bool compact) {
    HomeBoardRead read;
    read.day = day;
    read.schedules = db::get_schedules(false);
    read.fridge_vials = db::get_fridge_vials();
    read.items = db::get_home_board_items_for_date(day);
    read.people = db::get_people();
    // take() works out the same condition for its shape, so the two must change together.
    const bool welcome = read.schedules.isEmpty() && !read.people.isEmpty();
    // The cards' titration lines need every schedule's steps: read them once.
    if (!welcome && !compact) {
        // One item that is neither taken nor in washout is enough to read the steps. Otherwise the
        // optional stays empty, and titration_steps() answers null rather than an empty list.
        const bool any_due = std::any_of(read.items.cbegin(), read.items.cend(), [](const db::Record& item) {
            return status_of(item) != QStringLiteral("taken") && status_of(item) != QStringLiteral("washout");
        });
        if (any_due)
            read.steps = db::get_titration_steps_by_schedule();
    }
    return read;
}

HomeBoardModel::Update HomeBoardModel::take(HomeBoardRead read, bool compact) {
    // Both setters come first: they drop the cached forecasts, and set_schedules() also drops the
    // steps, so steps stored before it would be lost.
    set_schedules(read.schedules);
    set_fridge_vials(read.fridge_vials);
    if (read.steps) {
        m_steps = std::move(*read.steps);
        m_steps_loaded = true;
    }
    m_items = std::move(read.items);
    // Needs the new schedules in place, and runs before the items are placed, so that sorting and
    // row keys use the rewritten times.
    show_taken_slots_as_scheduled(m_items);

    Shape shape;
    shape.day = read.day;
    shape.compact = compact;
    shape.welcome = read.schedules.isEmpty() && !read.people.isEmpty();
    for (const db::Record& person : std::as_const(read.people))
        shape.people.append(text_of(person, "name"));
    shape.vial_units = m_vial_units;

    Update update;
    // The first take() has nothing to compare with and counts as a new shape.
    update.new_shape = !m_has_shape || !(shape == m_shape);
    update.welcome = shape.welcome;
    m_shape = std::move(shape);
    m_has_shape = true;
    // Without old rows the comparison below starts from empty key lists, so each row is reported
    // as added.
    if (update.new_shape)
        m_rows.clear();
    // The shape is already stored with its welcome flag, so the first take() after the welcome
    // panel sees a new shape and builds the columns anew.
    if (update.welcome) {
        m_rows.clear();
        return update;
    }

    // Each item's place worked out once: whose column, which section, where in it.
    QHash<QString, QList<Placed>> placed;
    for (int index = 0; index < m_items.size(); ++index) {
        const db::Record& item = m_items.at(index);
        if (const std::optional<Placed> place = place_of(item, index))
            placed[text_of(item, "person_name")].append(*place);
    }
    // Columns follow the people list: a person without items still gets a column, while items
    // under a name not in the list get none.
    for (const QString& person : std::as_const(m_shape.people)) {
        QList<Placed> places = placed.value(person);
        // By section, then as ordered_section_indices() orders one section.
        std::stable_sort(places.begin(), places.end(), [](const Placed& a, const Placed& b) {
            if (a.section != b.section)
                return a.section < b.section;
            return comes_before(a.entry, b.entry);
        });
        Column column;
        column.person = person;
        for (const Placed& place : std::as_const(places)) {
            const db::Record& item = m_items.at(place.entry.index);
            // A key reads like "7|8:00 PM|taken". The status is part of it, so a slot that has
            // just been taken no longer pairs with the row it had while due.
            column.rows.append({card_input(item), HOME_SECTIONS.at(place.section).key,
                                text_of(item, "id") + QLatin1Char('|') + text_of(item, "dose_time") + QLatin1Char('|') +
                                    status_of(item)});
        }
        const QList<HomeBoardRow> old = m_rows.value(person);
        QStringList old_keys;
        QStringList new_keys;
        for (const HomeBoardRow& row : old)
            old_keys.append(row.key);
        for (const HomeBoardRow& row : std::as_const(column.rows))
            new_keys.append(row.key);
        // Rows paired by key still count as changed when their input or section differs, for
        // example when only the stock left in the vial moved.
        column.changes = rules::diff_board_rows(old_keys, new_keys, [&](int was, int now) {
            return old.at(was).input == column.rows.at(now).input && old.at(was).section == column.rows.at(now).section;
        });
        // Stored before the column is moved into the update, as its rows are gone from here
        // afterwards. The next take() compares against this copy.
        m_rows.insert(person, column.rows);
        update.columns.append(std::move(column));
    }
    return update;
}

// Uses the same order as take() within a section, but returns positions, so the caller's records
// are neither copied nor moved.
QList<int> HomeBoardModel::ordered_section_indices(const db::Records& items, const QString& section_key) {
    QList<Entry> entries;
    for (int index = 0; index < items.size(); ++index) {
        const db::Record& item = items.at(index);
        if (rules::dose_time_section(item) != section_key)
            continue;
        entries.append(entry_of(item, rules::dose_time_sort_value(item), index));
    }
    std::stable_sort(entries.begin(), entries.end(), comes_before);
    QList<int> ordered;
    for (const Entry& entry : entries)
        ordered.append(entry.index);
    return ordered;
}

// Only taken items are rewritten, and both time fields get the one slot, so a schedule's other
// times do not show on a card for a single logged dose.
void HomeBoardModel::show_taken_slots_as_scheduled(db::Records& items) const {
    for (db::Record& item : items) {
        if (status_of(item) != QStringLiteral("taken"))
            continue;
        const db::Record* schedule = schedule_record(item.value(QStringLiteral("id")).toLongLong());
        const QString slot =
            slot_as_scheduled(text_of(item, "dose_time"), schedule ? text_of(*schedule, "dose_time") : QString());
        item.insert(QStringLiteral("dose_time"), slot);
        item.insert(QStringLiteral("dose_times"), slot);
    }
}

// --- What the last read found ------------------------------------------------------

void HomeBoardModel::set_schedules(const db::Records& schedules) {
    m_schedules.clear();
    for (const db::Record& schedule : schedules)
        m_schedules.insert(schedule.value(QStringLiteral("id")).toLongLong(), schedule);
    m_schedules_by_stock = rules::schedules_by_stock(schedules);
    // Forecasts depend on the schedules, which are not part of their cache key, so they cannot
    // outlive them. Steps go too: a read that skips them must not leave the previous ones to be
    // found.
    m_forecasts.clear();
    m_steps.clear();
    m_steps_loaded = false;
}

void HomeBoardModel::set_fridge_vials(const db::Records& vials) {
    m_vial_units = ui::vial_stock_units(vials);
    m_vial_flags.clear();
    for (const db::Record& vial : vials)
        m_vial_flags.insert(vial.value(QStringLiteral("id")).toLongLong(),
                            vial.value(QStringLiteral("requires_reconstitution")));
    // A vial's flag feeds the forecast but is not in the cache key, so a changed flag would
    // otherwise go unnoticed.
    m_forecasts.clear();
}

QString HomeBoardModel::vial_stock_unit(qint64 vial_id) const {
    return db::vial_stock_unit(m_vial_flags.value(vial_id));
}

const db::Record* HomeBoardModel::schedule_record(qint64 schedule_id) const {
    const auto found = m_schedules.constFind(schedule_id);
    return found == m_schedules.constEnd() ? nullptr : &*found;
}

// There are three answers: null when steps were not read, an empty list when the schedule has
// none, and otherwise its steps. The static list gives the empty answer an address that outlives
// the call.
const db::Records* HomeBoardModel::titration_steps(qint64 schedule_id) const {
    if (!m_steps_loaded)
        return nullptr;
    static const db::Records none;
    const auto found = m_steps.constFind(schedule_id);
    return found == m_steps.constEnd() ? &none : &*found;
}
// The reference leads into the cache, which a later insert may move, so both callers copy what
// they need at once.
const HomeBoardModel::Forecast& HomeBoardModel::forecast_of(const db::Record& item) const {
    const QDate today = tvx::today();
    // Forecasts count from today, so those kept from before midnight are dropped even if no
    // refresh came between.
    if (today != m_forecast_day) {
        m_forecasts.clear();
        m_forecast_day = today;
    }
    // What the forecast reads of the item: its vial's or room item's amounts,
    // each value as it is stored (no text conversion of every number).
    QByteArray key;
    for (const char* field : {"fridge_vial_id", "remaining_mg", "room_temp_item_id", "room_temp_remaining_mg",
                              "room_temp_original_strength_mg"}) {
        const QVariant value = item.value(QLatin1String(field));
        const int type = value.typeId();
        // The type goes before the value, so an integer 5 and a double 5.0 make different keys and
        // a missing field still leaves its mark.
        key.append(reinterpret_cast<const char*>(&type), sizeof type);
        if (type == QMetaType::Double) {
            const double number = value.toDouble();
            key.append(reinterpret_cast<const char*>(&number), sizeof number);
        } else if (type == QMetaType::LongLong || type == QMetaType::Int) {
            const qlonglong number = value.toLongLong();
            key.append(reinterpret_cast<const char*>(&number), sizeof number);
        } else if (!value.isNull()) {
            const QString text = value.toString();
            const qsizetype size = text.size();
            // The length goes before the text, so "1" followed by "23" cannot be mistaken for "12"
            // followed by "3".
            key.append(reinterpret_cast<const char*>(&size), sizeof size);
            key.append(reinterpret_cast<const char*>(text.constData()), size * qsizetype(sizeof(QChar)));
        }
    }
    if (const auto known = m_forecasts.constFind(key); known != m_forecasts.cend())
        return *known;
    // Doses count as the draw takes them from the vial; one the refresh did not
    // read counts as mixed, as the draw reads an empty flag.
    const std::optional<qint64> vial = db::optional_id(item.value(QStringLiteral("fridge_vial_id")));
    const QVariant flag = vial ? m_vial_flags.value(*vial) : QVariant();
    // Only the schedules drawing from the same vial or item (the forecast picks them out again).
    Forecast worked;
    worked.forecast = rules::board_item_forecast(item, flag, m_schedules_by_stock.drawing_like(item), today);
    // The mark enters the card's input, so stock that turns short changes the card even when the
    // wording stays the same.
    if (worked.forecast)
        worked.key =
            rules::forecast_text(*worked.forecast) + (worked.forecast->is_short() ? QStringLiteral(" !") : QString());
    // An item without a forecast is stored as well, so that answer is not worked out again for
    // each card.
    return *m_forecasts.insert(key, worked);
}

std::optional<rules::RunOutForecast> HomeBoardModel::run_out_forecast(const db::Record& item) const {
    return forecast_of(item).forecast;
}

QString HomeBoardModel::run_out_key(const db::Record& item) const {
    return forecast_of(item).key;
}

QString slot_as_scheduled(const QString& slot, const QString& schedule_times) {
    // Both sides are normalized before they are compared, so "20:00" finds the piece "8:00 PM",
    // which is returned as the schedule writes it.
    const QString wanted = db::normalized_time(slot);
    for (const QString& piece : db::parse_schedule_dose_times(schedule_times)) {
        if (db::normalized_time(piece) == wanted)
            return piece.trimmed();
    }
    const std::optional<QTime> time = formats::parse_time_of_day(wanted);
    // A slot that cannot be read as a time is returned unchanged rather than lost.
    return time ? formats::time_of_day_text(*time) : slot;
}

// An item whose schedule was not read keeps an empty schedule record. steps_read tells "no steps"
// from "steps not read", which look alike in the list itself.
HomeCardInput HomeBoardModel::card_input(const db::Record& item) const {
    HomeCardInput input;
    input.item = item;
    const qint64 id = item.value(QStringLiteral("id")).toLongLong();
    if (const db::Record* schedule = schedule_record(id))
        input.schedule = *schedule;
    if (const db::Records* steps = titration_steps(id)) {
        input.steps = *steps;
        input.steps_read = true;
    }
    input.forecast = run_out_key(item);
    return input;
}

} // namespace ui
