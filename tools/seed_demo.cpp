// Fills a database with a realistic household for looking at the screens:
// three profiles, injectables (one a blend), freezer lots in every state, mixed
// vials full to empty, water bottles, room-temperature items (with finished
// bottles), gear, archived vials, an archived injectable and item, a dozen
// schedules (weekday, interval, multi-time, titration, washout, paused) and a
// few weeks of dose history. Usage: TVX_TEST_DB=/tmp/demo.db tvx_seed_demo
#include "clock.h"
#include "database/database.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <optional>

namespace {

// Every date in the seed goes through here as an offset from today, so the demo looks the same
// whichever day it is run: day(-10) is ten days ago, day(0) is today and day(20) is still to come.
// The result is ISO text such as 2024-05-31.
QString day(int offset) {
    return tvx::today().addDays(offset).toString(Qt::ISODate);
}

// A row without an id, or with one that is not a number, gives 0, the same value peptide_named()
// returns when it finds nothing.
qint64 id_of(const db::Record& row) {
    return row.value(QStringLiteral("id")).toLongLong();
}

// Walks the whole peptide list and returns the id of the first exact, case-sensitive match, or 0
// when no row has the name.
qint64 peptide_named(const QString& name) {
    for (const db::Record& p : db::get_peptides()) {
        if (p.value(QStringLiteral("name")).toString() == name)
            return id_of(p);
    }
    return 0;
}

// Adds the medication, then finds its id by looking the name up again in the peptide list. This
// relies on the add leaving a peptide row with exactly this name, and on the name being unique:
// with two rows of one name, the first one listed is returned. Each entry gets the same supplier
// and an expiry 300 days ahead; components may be left out.
qint64 injectable(const QString& name, const QString& category, const QString& type, const QString& benefit,
                  const QVariantList& components = {}) {
    db::add_injectable_medication({{QStringLiteral("name"), name},
                                   {QStringLiteral("category"), category},
                                   {QStringLiteral("supply_type"), type},
                                   {QStringLiteral("benefit_tag"), benefit},
                                   {QStringLiteral("expiration_date"), day(300)},
                                   {QStringLiteral("supplier"), QStringLiteral("Northbridge Labs")},
                                   {QStringLiteral("components"), components}});
    return peptide_named(name);
}

// The basis tells what the amount is counted against: 10 mg per_vial is the content of a whole
// vial, while 25 mg per_ml depends on the volume drawn.
QVariantMap component(const QString& name, double amount, const QString& unit, const QString& basis) {
    return {{QStringLiteral("component_name"), name},
            {QStringLiteral("amount"), amount},
            {QStringLiteral("unit"), unit},
            {QStringLiteral("basis"), basis}};
}

// The two day counts run in opposite directions: mixed_ago goes back from today and discard_in
// goes forward. With 9 and 19 the vial was mixed nine days ago and is kept for 28 days in all; a
// negative discard_in, such as -3, puts the discard date in the past.
qint64 fridge(qint64 peptide, const QString& label, double original, double remaining, double bac, int mixed_ago,
              int discard_in) {
    return db::add_fridge_vial({{QStringLiteral("peptide_id"), peptide},
                                {QStringLiteral("label"), label},
                                {QStringLiteral("original_strength_mg"), original},
                                {QStringLiteral("remaining_mg"), remaining},
                                {QStringLiteral("bac_ml"), bac},
                                {QStringLiteral("mixed_date"), day(-mixed_ago)},
                                {QStringLiteral("discard_date"), day(discard_in)}});
}

// The rhythm comes from days and every together: weekday schedules pass a list such as MON,THU
// with every at 1, the others pass an empty list and an interval of 1, 2 or 7 days. A schedule
// that draws from no fridge vial passes std::nullopt, which id_or_null() turns into the stored
// value. Each schedule is next due today, and start_ago sets only how long its cycle has been
// running.
qint64 schedule(qint64 person, qint64 peptide, std::optional<qint64> vial, double dose, const QString& unit,
                const QString& days, int every, const QString& times, int start_ago, db::Record extra = {}) {
    db::Record data{{QStringLiteral("person_id"), person},
                    {QStringLiteral("peptide_id"), peptide},
                    {QStringLiteral("fridge_vial_id"), db::id_or_null(vial)},
                    {QStringLiteral("dose_amount"), dose},
                    {QStringLiteral("dose_unit"), unit},
                    {QStringLiteral("schedule_days"), days},
                    {QStringLiteral("frequency_days"), every},
                    {QStringLiteral("dose_time"), times},
                    {QStringLiteral("next_dose_date"), day(0)},
                    {QStringLiteral("cycle_start_date"), day(-start_ago)}};
    // The extras go in last, so a key that is already present is overwritten. That lets a caller
    // replace a default above as well as add fields like is_active.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        data.insert(it.key(), it.value());
    return db::add_schedule(data);
}

// One titration step. Weeks count from 1 and both ends belong to the step, so neighbouring steps
// read 1 to 4, then 5 to 8. The last week is not checked against the first: the final step of s12
// starts at week 5 and passes 0.
db::Record step(int first, int last, double dose, const QString& unit) {
    return {{QStringLiteral("weeks_from_start"), first},
            {QStringLiteral("week_end"), last},
            {QStringLiteral("dose_amount"), dose},
            {QStringLiteral("dose_unit"), unit}};
}

// --help prints the usage and anything it does not know is refused, both
// before any database is opened: a mistyped option must never fill the
// user's own database. Returns the exit code when the tool should stop here.
std::optional<int> handle_command_line(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Fills an empty Tressvane database with a demo household (three profiles, stock,\n"
                       "schedules and a few weeks of dose history) for looking at the screens.\n\n"
                       "The database is the one Tressvane itself would open; set TVX_TEST_DB to the\n"
                       "path of a scratch file to leave your own alone, for example:\n"
                       "  TVX_TEST_DB=/tmp/demo.db tvx_seed_demo\n"
                       "A database that already has profiles is left unchanged."));
    // Registers --help and also --help-all, but the option returned stands only for the first.
    const QCommandLineOption help = parser.addHelpOption();
    // parse() reports a bad option through its result, where process() would print and exit by
    // itself. That leaves the message and the exit code to this function.
    if (!parser.parse(arguments)) {
        QTextStream(stderr) << parser.errorText() << "\nTry 'tvx_seed_demo --help' for the usage.\n";
        return 2;
    }
    // help-all is a separate option, so it has to be asked for by name; without this test it would
    // be accepted and the seeding would go ahead.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        QTextStream(stdout) << parser.helpText();
        return 0;
    }
    // A bare word is no error to the parser. Without this check, a call like "tvx_seed_demo
    // /tmp/demo.db" would ignore the path and fill the default database.
    if (!parser.positionalArguments().isEmpty()) {
        QTextStream(stderr) << "Unexpected argument: " << parser.positionalArguments().constFirst()
                            << "\nTry 'tvx_seed_demo --help' for the usage.\n";
        return 2;
    }
    // No value means carry on. It has to differ from 0, which the help branch returns to stop with
    // success.
    return std::nullopt;
}

} // namespace

// Exit codes: 0 when the seed is complete or help was shown, 1 when the database already has
// profiles, 2 for a bad command line. The steps build on each other through ids: people and
// injectables first, then the stock that refers to them, then schedules that refer to all three,
// then the doses logged against those schedules.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tvx_seed_demo"));
    // The condition asks whether there is a code at all, not whether it is nonzero, so the 0 from
    // --help also ends the program here. arguments() needs the application object made above.
    if (const std::optional<int> code = handle_command_line(QCoreApplication::arguments()))
        return *code;
    db::initialize_database();
    // Only profiles are looked at: a database that holds other rows but no people still counts as
    // empty and is filled.
    if (!db::get_people().isEmpty()) {
        QTextStream(stderr) << "The database already has profiles; nothing seeded: " << db::db_file() << "\n";
        return 1;
    }
    // The first entry spells out std::pair because the element type of the list is deduced from
    // it; the plain braces after it could not give one. The primary_user value has to match the
    // name of the first profile added below.
    for (const auto& [key, value] : {std::pair{"disclaimer_accepted_revision", "1"},
                                     {"setup_complete", "1"},
                                     {"getting_started_seen", "1"},
                                     {"primary_user", "Miravel"}})
        db::set_app_setting(QString::fromLatin1(key), QString::fromLatin1(value));
    // add_person() hands back the whole row, hence id_of(); the adds for vials, items and
    // schedules return the id itself.
    const qint64 miravel = id_of(db::add_person(QStringLiteral("Miravel")));
    const qint64 jordan = id_of(db::add_person(QStringLiteral("Jordan")));
    const qint64 sam = id_of(db::add_person(QStringLiteral("Sam")));

    const qint64 bpc = injectable(
        QStringLiteral("BPC-157"), QStringLiteral("Repair"), QStringLiteral("dry_powder"), QStringLiteral("Recovery"),
        {component(QStringLiteral("BPC-157"), 10, QStringLiteral("mg"), QStringLiteral("per_vial"))});
    const qint64 tirz = injectable(QStringLiteral("Tirzepatide"), QStringLiteral("Fat Loss / GLP"),
                                   QStringLiteral("dry_powder"), QStringLiteral("Weight management"));
    const qint64 ghk = injectable(QStringLiteral("GHK-Cu"), QStringLiteral("Skin / Hair"), QStringLiteral("dry_powder"),
                                  QStringLiteral("Skin"));
    const qint64 dsip = injectable(QStringLiteral("DSIP"), QStringLiteral("Sleep"), QStringLiteral("dry_powder"),
                                   QStringLiteral("Sleep"));
    const qint64 b12 = injectable(
        QStringLiteral("B12"), QStringLiteral("Energy / Wellness"), QStringLiteral("ready_liquid"),
        QStringLiteral("Energy"),
        {component(QStringLiteral("Methylcobalamin"), 1000, QStringLiteral("mcg"), QStringLiteral("per_ml"))});
    const qint64 lipo =
        injectable(QStringLiteral("Lipo-C Blend"), QStringLiteral("Energy / Wellness"), QStringLiteral("ready_liquid"),
                   QStringLiteral("Fat metabolism"),
                   {component(QStringLiteral("Methionine"), 25, QStringLiteral("mg"), QStringLiteral("per_ml")),
                    component(QStringLiteral("Inositol"), 50, QStringLiteral("mg"), QStringLiteral("per_ml")),
                    component(QStringLiteral("Choline"), 50, QStringLiteral("mg"), QStringLiteral("per_ml")),
                    component(QStringLiteral("L-Carnitine"), 100, QStringLiteral("mg"), QStringLiteral("per_ml"))});
    // No schedule uses the water. Its id serves only the two bottles below, one in use and one
    // archived.
    const qint64 water = injectable(QStringLiteral("Bacteriostatic Water"), QStringLiteral("Reconstitution"),
                                    QStringLiteral("ready_liquid"), QString());

    // Quantity and expires_in together decide the state a lot shows; a negative expires_in makes
    // it already expired.
    auto lot = [](qint64 peptide, double mg, int quantity, int expires_in, const QString& lot_number) {
        db::add_freezer_vial({{QStringLiteral("peptide_id"), peptide},
                              {QStringLiteral("strength_mg"), mg},
                              {QStringLiteral("quantity"), quantity},
                              {QStringLiteral("supplier"), QStringLiteral("Northbridge Labs")},
                              {QStringLiteral("lot_number"), lot_number},
                              {QStringLiteral("expiration_date"), day(expires_in)}});
    };
    // One lot for each case: well stocked, a single vial with 20 days left, none left, and two
    // vials that expired ten days ago.
    lot(bpc, 10, 4, 240, QStringLiteral("NB-2291"));
    lot(tirz, 15, 1, 20, QStringLiteral("NB-3310"));
    lot(ghk, 50, 0, 180, QStringLiteral("NB-1187"));
    lot(dsip, 5, 2, -10, QStringLiteral("NB-0904"));

    // The fill levels are spread on purpose: 6.25 of 10 mg, 11.5 of 15 mg, 0.4 of 50 mg and 4.9 of
    // 5 mg. The third is also three days past its discard date and holds less than either dose
    // scheduled from it, 1 mg and 2 mg.
    const qint64 v_bpc = fridge(bpc, QStringLiteral("BPC-157 lot A"), 10, 6.25, 2, 9, 19);
    const qint64 v_tirz = fridge(tirz, QString(), 15, 11.5, 3, 12, 5);
    const qint64 v_ghk = fridge(ghk, QStringLiteral("GHK morning"), 50, 0.4, 5, 40, -3);
    const qint64 v_dsip = fridge(dsip, QString(), 5, 4.9, 2, 1, 27);
    // Added directly because fridge() has no quantity, and water needs no label or bac_ml.
    db::add_fridge_vial({{QStringLiteral("peptide_id"), water},
                         {QStringLiteral("original_strength_mg"), 30},
                         {QStringLiteral("remaining_mg"), 18},
                         {QStringLiteral("quantity"), 2},
                         {QStringLiteral("mixed_date"), day(-20)},
                         {QStringLiteral("discard_date"), day(8)}});
    db::add_fridge_vial({{QStringLiteral("peptide_id"), b12},
                         {QStringLiteral("original_strength_mg"), 10},
                         {QStringLiteral("remaining_mg"), 6.5},
                         {QStringLiteral("mixed_date"), day(-14)}});

    // The quantity equals reorder_at, so this item sits exactly on its reorder threshold. Its id
    // is kept for the schedule that draws from it instead of from a fridge vial.
    const qint64 lipo_item = db::add_supply_item({{QStringLiteral("name"), QStringLiteral("Lipo-C Blend")},
                                                  {QStringLiteral("category"), QStringLiteral("injectable")},
                                                  {QStringLiteral("unit"), QStringLiteral("vial")},
                                                  {QStringLiteral("quantity"), 2},
                                                  {QStringLiteral("reorder_at"), 2},
                                                  {QStringLiteral("original_strength_mg"), 30},
                                                  {QStringLiteral("remaining_mg"), 12},
                                                  {QStringLiteral("expiration_date"), day(90)}});
    db::add_supply_item({{QStringLiteral("name"), QStringLiteral("Alcohol Pads Large")},
                         {QStringLiteral("unit"), QStringLiteral("each")},
                         {QStringLiteral("quantity"), 140},
                         {QStringLiteral("reorder_at"), 50}});

    // Several times a day share one string, separated by commas. The text of a slot matters:
    // mark_schedule_taken() below names the first one as "8:00 AM".
    const QString twice = QStringLiteral("8:00 AM, 8:00 PM");
    const qint64 s1 =
        schedule(miravel, bpc, v_bpc, 250, QStringLiteral("mcg"), QString(), 1, twice, 10,
                 {{QStringLiteral("injection_sites"), QStringLiteral("Left Abdomen, Right Abdomen, Left Thigh")}});
    // Started 20 days ago, this schedule is in its third week, so the first step (weeks 1 to 4)
    // applies, with the same 2.5 mg as the schedule itself.
    const qint64 s2 = schedule(miravel, tirz, v_tirz, 2.5, QStringLiteral("mg"), QStringLiteral("MON,THU"), 1,
                               QStringLiteral("7:00 AM"), 20, {{QStringLiteral("fasting_required"), 1}});
    db::replace_titration_steps(s2, {step(1, 4, 2.5, QStringLiteral("mg")), step(5, 8, 5, QStringLiteral("mg")),
                                     step(9, 12, 7.5, QStringLiteral("mg"))});
    schedule(miravel, ghk, v_ghk, 1, QStringLiteral("mg"), QString(), 1, QStringLiteral("9:00 PM"), 30);
    // Four weeks on are 28 days. A start 30 days ago therefore puts today two days into the
    // two-week washout.
    schedule(miravel, dsip, v_dsip, 100, QStringLiteral("mcg"), QString(), 1, QStringLiteral("10:00 PM"), 30,
             {{QStringLiteral("cycle_on_weeks"), 4}, {QStringLiteral("washout_weeks"), 2}});
    const qint64 s5 =
        schedule(jordan, tirz, v_tirz, 5, QStringLiteral("mg"), QString(), 7, QStringLiteral("6:30 PM"), 3);
    schedule(jordan, b12, std::nullopt, 50, QStringLiteral("units"), QString(), 2, QStringLiteral("7:30 AM"), 5);
    // Takes no fridge vial; room_temp_item_id links it to the Lipo-C item above.
    schedule(jordan, lipo, std::nullopt, 1, QStringLiteral("ml"), QStringLiteral("MON,WED,FRI"), 1,
             QStringLiteral("12:30 PM"), 6, {{QStringLiteral("room_temp_item_id"), lipo_item}});
    schedule(jordan, bpc, v_bpc, 500, QStringLiteral("mcg"), QString(), 1, QStringLiteral("3:00 PM"), 2,
             {{QStringLiteral("is_active"), 0}});
    const qint64 s9 = schedule(sam, bpc, v_bpc, 250, QStringLiteral("mcg"), QString(), 2, QStringLiteral("8:00 AM"), 4,
                               {{QStringLiteral("injection_sites"), QStringLiteral("Left Delt, Right Delt")}});
    // At 35 days this one is a full week into its washout, which began on day 28.
    schedule(sam, dsip, v_dsip, 100, QStringLiteral("mcg"), QString(), 1, QStringLiteral("10:30 PM"), 35,
             {{QStringLiteral("cycle_on_weeks"), 4}, {QStringLiteral("washout_weeks"), 2}});
    // The empty time makes this the one schedule without a time of day.
    schedule(sam, ghk, v_ghk, 2, QStringLiteral("mg"), QStringLiteral("TUE,SAT"), 1, QString(), 8);
    // Forty days are five full weeks and five days, so today falls in week 6: the second step, 5
    // mg from week 5, is past its start and differs from the 2.5 mg in the schedule.
    const qint64 s12 =
        schedule(sam, tirz, v_tirz, 2.5, QStringLiteral("mg"), QString(), 7, QStringLiteral("9:00 AM"), 40);
    db::replace_titration_steps(s12, {step(1, 4, 2.5, QStringLiteral("mg")), step(5, 0, 5, QStringLiteral("mg"))});

    // A few weeks of history, then today's first slots taken.
    for (int ago = 21; ago >= 1; --ago) {
        // Both schedules use the same peptide at 250 mcg, so only the person differs. The loop
        // gives one entry a day for each, 42 in all, and stops at yesterday so that today is left
        // for the checklist.
        for (qint64 s : {s1, s9}) {
            db::add_dose_log({{QStringLiteral("person_id"), s == s1 ? miravel : sam},
                              {QStringLiteral("peptide_id"), bpc},
                              {QStringLiteral("schedule_id"), s},
                              {QStringLiteral("dose_amount"), 250},
                              {QStringLiteral("dose_unit"), QStringLiteral("mcg")},
                              {QStringLiteral("dose_date"), day(-ago)},
                              {QStringLiteral("notes"), QStringLiteral("Seeded history")}});
        }
    }
    // Hand-logged history moved the schedules on; bring them back to today.
    for (qint64 s : {s1, s9, s5})
        db::skip_schedule_once(s, day(-1));
    // Has to come after the loop above, which brings s1 back to today, the date passed here. Only
    // the first of its two times is named.
    db::mark_schedule_taken(s1, day(0), QStringLiteral("Taken from Home Today/Tomorrow checklist"),
                            QStringLiteral("8:00 AM"));
    // Room-temperature bottles, gear and the archive: finished bottles go through
    // the bottle rule of the store, as a save from the Room Temp screen would.
    auto room_temp = [](const QString& name, const QString& unit, double quantity, double reorder, double strength,
                        int expires_in) {
        // The row has no remaining_mg yet; finish_bottle() puts it in.
        db::Record item{{QStringLiteral("name"), name},
                        {QStringLiteral("category"), QStringLiteral("injectable")},
                        {QStringLiteral("unit"), unit},
                        {QStringLiteral("quantity"), quantity},
                        {QStringLiteral("reorder_at"), reorder},
                        {QStringLiteral("original_strength_mg"), strength},
                        {QStringLiteral("expiration_date"), day(expires_in)}};
        const qint64 id = db::add_supply_item(item);
        // The row goes back with the id because finish_bottle() saves a full record, not a single
        // field.
        return std::pair{id, item};
    };
    // Marks the open bottle as finished by saving the item with nothing remaining. The stored row
    // replaces the one passed in, since an earlier save may have changed it; the passed row is
    // used only if the id is not in the list.
    auto finish_bottle = [](qint64 id, db::Record item) {
        for (const db::Record& row : db::get_room_temp_items()) {
            if (id_of(row) == id)
                item = row;
        }
        // Zero has to be set after the reload, or the stored value would take its place.
        item.insert(QStringLiteral("remaining_mg"), 0);
        db::update_supply_item(id, item);
    };
    const auto [b12_bottle, b12_row] = room_temp(QStringLiteral("B12"), QStringLiteral("bottle"), 3, 1, 30, 200);
    finish_bottle(b12_bottle, b12_row);
    injectable(QStringLiteral("Glutathione"), QStringLiteral("Antioxidant"), QStringLiteral("ready_liquid"),
               QStringLiteral("Detox"));
    // Two vials, five days past their expiry, with a reorder level of 0.
    const auto [glut, glut_row] = room_temp(QStringLiteral("Glutathione"), QStringLiteral("vial"), 2, 0, 20, -5);
    finish_bottle(glut, glut_row);
    // The second call passes the same old row, still with a quantity of 2. Without the reload in
    // finish_bottle() it would write that quantity back over the result of the first call.
    finish_bottle(glut, glut_row);
    db::add_supply_item({{QStringLiteral("name"), QStringLiteral("31g Syringes 0.5 ml")},
                         {QStringLiteral("unit"), QStringLiteral("box")},
                         {QStringLiteral("quantity"), 3},
                         {QStringLiteral("reorder_at"), 1},
                         {QStringLiteral("supplier"), QStringLiteral("MedLine Depot")},
                         {QStringLiteral("expiration_date"), day(20)}});
    db::add_supply_item({{QStringLiteral("name"), QStringLiteral("Sharps Container")},
                         {QStringLiteral("category"), QStringLiteral("Other")},
                         {QStringLiteral("unit"), QStringLiteral("each")},
                         {QStringLiteral("quantity"), 1},
                         {QStringLiteral("notes"), QStringLiteral("Swap when three-quarters full")}});
    // Mixed 45 days ago and due for discard 17 days ago, so it had the same 28 days as lot A. It
    // is added empty and archived at once through the id that fridge() returns.
    db::archive_fridge_vial(fridge(bpc, QStringLiteral("BPC-157 lot 0"), 10, 0, 2, 45, -17));
    db::archive_fridge_vial(db::add_fridge_vial({{QStringLiteral("peptide_id"), water},
                                                 {QStringLiteral("original_strength_mg"), 30},
                                                 {QStringLiteral("remaining_mg"), 0},
                                                 {QStringLiteral("quantity"), 1},
                                                 {QStringLiteral("mixed_date"), day(-60)},
                                                 {QStringLiteral("discard_date"), day(-32)}}));
    injectable(QStringLiteral("NAD+"), QStringLiteral("Longevity"), QStringLiteral("ready_liquid"),
               QStringLiteral("Cellular energy"));
    // The id from injectable() belongs to the peptide list, while archiving takes an id from the
    // medication list, so the entry is looked up there by name.
    for (const db::Record& m : db::get_injectable_medications()) {
        if (m.value(QStringLiteral("name")).toString() == QStringLiteral("NAD+"))
            db::archive_injectable_medication(id_of(m));
    }

    // Weekly weigh-ins over three months, so each metrics panel has a trend.
    const struct {
        qint64 person;
        double start;
        // Change in weight per week; a positive value, as for the third profile, makes the trend
        // rise.
        double step;
        // 0 means no goal is set.
        double goal;
    } weigh_ins[] = {{miravel, 168, -0.6, 155}, {jordan, 212, -1.1, 190}, {sam, 151, 0.2, 0}};
    for (const auto& w : weigh_ins) {
        // Runs from the oldest week to today, 13 entries each, so 12 - week is the number of weeks
        // passed. Every third week gets 0.8 on top to keep the line from being straight. For the
        // first profile, week 12 gives 168, week 10 gives 168 - 1.2 + 0.8 = 167.6 and week 0 gives
        // 160.8. Body fat falls from 24.0 to 22.8, but the second profile gets an empty value
        // instead, so one panel has weights alone.
        for (int week = 12; week >= 0; --week)
            db::add_metric_entry(
                {{QStringLiteral("person_id"), w.person},
                 {QStringLiteral("entry_date"), day(-7 * week)},
                 {QStringLiteral("weight"), w.start + w.step * (12 - week) + (week % 3 == 1 ? 0.8 : 0)},
                 {QStringLiteral("body_fat"), w.person == jordan ? QVariant() : QVariant(24.0 - 0.1 * (12 - week))},
                 {QStringLiteral("notes"), week == 0 ? QStringLiteral("Morning, fasted") : QString()}});
        if (w.goal > 0)
            db::set_goal_weight(w.goal, w.person);
    }
    // Names the file that was filled, so a run without TVX_TEST_DB shows which database it used.
    QTextStream(stdout) << "Seeded " << db::db_file() << "\n";
    return 0;
}
