/*
 * Stores compounds, freezer lots and fridge vials, and does the dose arithmetic that takes amounts
 * out of a vial. Writers turn a Record into column values through the field readers and run inside
 * a transaction, while list and lookup calls open a plain connection. Stock moves one way: mixing
 * takes one from a freezer lot and creates a fridge vial, draws lower that vial's remaining_mg,
 * and an emptied vial may be archived. The remaining_mg column counts mg for compounds that need
 * reconstitution and ml for ready-to-use ones, so draws must be converted with the compound's flag
 * first. Mixing and manual archiving also change which vial the schedules point to.
 */
#include "database/vials.h"

#include "clock.h"
#include "database/schema.h"
#include "formats/numbers.h"

#include <QSet>

#include <cmath>

namespace db {

namespace {

const QString EMPTY_TEXT = QStringLiteral("");

QVariant id_field(const Record& data, const QString& key) {
    return id_or_null(optional_id(data.value(key)));
}

// The fridge keeps at least one of everything it lists.
qlonglong fridge_quantity(const Record& data) {
    // The fraction is cut off before the lower bound applies, so 2.7 gives 2, while 0.5, 0 and -3
    // all give 1.
    const qlonglong quantity = _whole_field(data, QStringLiteral("quantity"), 1);
    return quantity < 1 ? 1 : quantity;
}

// The stored fields of a freezer lot, in column order; a missing quantity
// takes `quantity_fallback`.
Binds freezer_lot_values(const Record& data, double quantity_fallback) {
    // The order must match the column lists in both add_freezer_vial and update_freezer_vial,
    // because the values are bound by position.
    return {id_field(data, QStringLiteral("peptide_id")),
            _number_field(data, QStringLiteral("strength_mg")),
            _text_field(data, QStringLiteral("supplier")),
            _text_field(data, QStringLiteral("lot_number")),
            _text_field(data, QStringLiteral("expiration_date")),
            _whole_field(data, QStringLiteral("quantity"), quantity_fallback),
            _text_field(data, QStringLiteral("notes")),
            _flag_field(data, QStringLiteral("requires_reconstitution"), true),
            _text_field(data, QStringLiteral("storage_location"), QStringLiteral("Freezer"))};
}

// Ends in a space so that callers can append WHERE or ORDER BY directly. The inner join drops lots
// whose compound row is absent. The reconstitution flag in these rows is the lot's own, through
// f.*.
const QString FREEZER_SELECT = QStringLiteral("SELECT f.*, p.name AS peptide_name, p.category AS category "
                                              "FROM freezer_vials f JOIN peptides p ON p.id = f.peptide_id ");

// Unlike the freezer query, this takes requires_reconstitution from the compound, which is the
// same source draw_dose_from_fridge_vial uses when it chooses between mg and ml.
const QString FRIDGE_SELECT =
    QStringLiteral("SELECT f.*, p.name AS peptide_name, p.category AS category, "
                   "p.requires_reconstitution AS requires_reconstitution, p.inventory_type AS inventory_type "
                   "FROM fridge_vials f JOIN peptides p ON p.id = f.peptide_id ");

// Draws a liquid used in mixing from its single tracked bottle: the active
// fridge vial with the highest id among the given compound names. No rest is
// carried over to another bottle.
void draw_mixing_liquid(Connection& conn, const QStringList& lower_names, double ml) {
    // The negated test stops NaN as well as zero and negative volumes.
    if (!(ml > 0))
        return;
    // One placeholder is built per name, so only question marks go into the SQL text and the names
    // themselves stay bound values. SQL's lower() is applied to the stored name only, so callers
    // must pass their names already in lower case.
    QStringList marks;
    Binds binds;
    for (const QString& name : lower_names) {
        marks << QStringLiteral("?");
        binds << name;
    }
    const QVariant bottle = conn.scalar(QStringLiteral("SELECT f.id FROM fridge_vials f JOIN peptides p ON p.id = "
                                                       "f.peptide_id WHERE COALESCE(f.is_archived, 0) = 0 "
                                                       "AND lower(p.name) IN (%1) ORDER BY f.id DESC LIMIT 1")
                                            .arg(marks.join(QStringLiteral(", "))),
                                        binds);
    // Having no tracked bottle is not an error; mixing goes on without a deduction.
    if (!bottle.isValid())
        return;
    // Stock stops at zero: drawing 5 ml from a bottle with 3 left stores 0, and the other 2 are
    // not charged anywhere. The emptied bottle is not archived here.
    conn.exec(QStringLiteral("UPDATE fridge_vials SET remaining_mg = MAX(remaining_mg - ?, 0) WHERE id = ?"),
              {ml, bottle});
}

} // namespace

// --- Reading input mappings -------------------------------------------------

std::optional<double> _parse_number(const QVariant& value) {
    // Text and numbers as the screens read them; a value of another type
    // (a flag, say) by Qt's conversion.
    if (!value.isValid() || value.isNull() || value.typeId() == QMetaType::QString ||
        value.typeId() == QMetaType::QByteArray || formats::holds_number(value))
        return formats::read_number(value);
    // A flag arrives here, for instance, and true reads as 1.
    bool ok = false;
    const double number = value.toDouble(&ok);
    // Infinity and NaN count as unreadable, so they cannot reach the database by this path.
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// Tells blank input apart from bad input: a missing, null or whitespace-only value gives the
// fallback, while text such as "abc" throws a StoreError naming the key. Callers that must store
// nothing on bad input rely on that exception.
double _number_field(const Record& data, const QString& key, double fallback) {
    const QVariant value = data.value(key);
    if (const std::optional<double> number = _parse_number(value))
        return *number;
    if (!value.isValid() || value.isNull() || value.toString().trimmed().isEmpty())
        return fallback;
    throw StoreError(QStringLiteral("The value of %1 is not a number: \"%2\".").arg(key, value.toString()));
}

// Drops the fraction toward zero, so 2.9 becomes 2 and -2.9 becomes -2. The key serves only the
// error message.
qlonglong _whole_number(double value, const QString& key) {
    // 2^53: beyond it a double no longer holds every whole number.
    constexpr double limit = 9007199254740992.0;
    const double whole = std::trunc(value);
    // Written as a negated range test so that NaN fails too. The check has to come before the
    // cast, since converting an out-of-range double to an integer is undefined behaviour in C++.
    if (!(whole >= -limit && whole <= limit))
        throw StoreError(QStringLiteral("The value of %1 is out of range: %2.").arg(key).arg(value));
    return qlonglong(whole);
}

qlonglong _whole_field(const Record& data, const QString& key, double fallback) {
    return _whole_number(_number_field(data, key, fallback), key);
}

// Returns the text untrimmed; callers that want it trimmed do so themselves, as add_peptide does.
QString _text_field(const Record& data, const QString& key, const QString& fallback) {
    const QString text = data.value(key).toString();
    if (!text.isEmpty())
        return text;
    // A null fallback is swapped for EMPTY_TEXT, so callers never get a null QString from here.
    return fallback.isNull() ? EMPTY_TEXT : fallback;
}

// The fallback applies only when the key is absent. A key that is present with a null value reads
// as false and gives 0, even where the fallback is true.
qlonglong _flag_field(const Record& data, const QString& key, bool fallback) {
    if (!data.contains(key))
        return fallback ? 1 : 0;
    return data.value(key).toBool() ? 1 : 0;
}

// --- Compounds --------------------------------------------------------------

Records get_peptides() {
    Connection conn;
    return conn.select(QStringLiteral("SELECT * FROM peptides ORDER BY name"));
}

// Narrows the compounds to those sharing a name with an active injectable. Both names are trimmed
// and case-folded before comparison, so " Abc" and "ABC" match. Without an injectables table, or
// with no active injectable, the list is empty.
Records get_inventory_peptides() {
    Connection conn;
    if (!table_exists(conn, QStringLiteral("injectable_medications")))
        return {};
    // Matched here rather than with SQL's lower(), which folds ASCII letters only.
    QSet<QString> offered;
    const Records injectables =
        conn.select(QStringLiteral("SELECT name FROM injectable_medications WHERE COALESCE(is_archived, 0) = 0"));
    for (const Record& injectable : injectables)
        offered.insert(injectable.value(QStringLiteral("name")).toString().trimmed().toCaseFolded());
    Records result;
    if (offered.isEmpty())
        return result;
    // The query's name order carries through to the result, because rows are filtered in sequence
    // and the set is used only for lookups.
    const Records peptides = conn.select(QStringLiteral("SELECT * FROM peptides ORDER BY name"));
    for (const Record& peptide : peptides) {
        if (offered.contains(peptide.value(QStringLiteral("name")).toString().trimmed().toCaseFolded()))
            result.append(peptide);
    }
    return result;
}

Record get_peptide_by_id(qint64 peptide_id) {
    Connection conn;
    return conn.select_one(QStringLiteral("SELECT * FROM peptides WHERE id = ?"), {peptide_id});
}

// Trimming happens after the field is read, so a name of spaces only is stored as empty text. The
// inventory type and storage location are stored as given, with "Peptide" and "Freezer" standing
// in when they are empty.
qint64 add_peptide(const Record& data) {
    return write_transaction([&](Connection& conn) {
        // Runs on the same connection and ahead of the insert, so the schema step and the new row
        // belong to one transaction.
        _ensure_room_temp_schema(conn);
        return conn.insert(
            QStringLiteral("INSERT INTO peptides (name, category, notes, inventory_type, requires_reconstitution, "
                           "default_storage_location) VALUES (?, ?, ?, ?, ?, ?)"),
            {_text_field(data, QStringLiteral("name")).trimmed(),
             _text_field(data, QStringLiteral("category")).trimmed(),
             _text_field(data, QStringLiteral("notes")).trimmed(),
             _text_field(data, QStringLiteral("inventory_type"), QStringLiteral("Peptide")),
             _flag_field(data, QStringLiteral("requires_reconstitution"), true),
             _text_field(data, QStringLiteral("default_storage_location"), QStringLiteral("Freezer"))});
    });
}

// --- Freezer lots -----------------------------------------------------------

Records get_freezer_vials() {
    // There is no filter on quantity, so lots that mixing has brought down to 0 still appear.
    // Within a compound, weaker lots come first, and equal strengths list the newest id first.
    Connection conn;
    return conn.select(FREEZER_SELECT + QStringLiteral("ORDER BY p.name, f.strength_mg ASC, f.id DESC"));
}

Record get_freezer_vial_by_id(qint64 vial_id) {
    Connection conn;
    return conn.select_one(FREEZER_SELECT + QStringLiteral("WHERE f.id = ?"), {vial_id});
}

qint64 add_freezer_vial(const Record& data) {
    return write_transaction([&](Connection& conn) {
        // A lot added without a quantity counts as one vial.
        return conn.insert(
            QStringLiteral(
                "INSERT INTO freezer_vials (peptide_id, strength_mg, supplier, lot_number, expiration_date, "
                "quantity, notes, requires_reconstitution, storage_location) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            freezer_lot_values(data, 1));
    });
}

// Rewrites all nine stored fields, so the caller must pass the complete record. A key left out is
// reset and not preserved: quantity becomes 0, requires_reconstitution becomes 1 and
// storage_location becomes "Freezer".
void update_freezer_vial(qint64 vial_id, const Record& data) {
    write_transaction([&](Connection& conn) {
        Binds binds = freezer_lot_values(data, 0);
        // The id goes last because the WHERE placeholder follows the nine SET placeholders.
        binds << vial_id;
        conn.exec(
            QStringLiteral("UPDATE freezer_vials SET peptide_id = ?, strength_mg = ?, supplier = ?, lot_number = ?, "
                           "expiration_date = ?, quantity = ?, notes = ?, requires_reconstitution = ?, "
                           "storage_location = ? WHERE id = ?"),
            binds);
    });
}

void delete_freezer_vial(qint64 vial_id) {
    write_transaction(
        [&](Connection& conn) { conn.exec(QStringLiteral("DELETE FROM freezer_vials WHERE id = ?"), {vial_id}); });
}

// Turns one vial of a freezer lot into a new fridge vial and returns its id. The first transaction
// creates the vial, lowers the lot and draws the mixing liquids, so these succeed or fail
// together. The second archives spent vials of the compound and points its schedules at the new
// one. They commit separately: if the second fails, the new vial and the reduced lot are already
// stored.
qint64 mix_freezer_vial(qint64 freezer_vial_id, const Record& data) {
    // Every input is read before anything is written, so bad input stores nothing.
    const double bac_ml = _number_field(data, QStringLiteral("bac_ml"));
    const double acetic_ml = _number_field(data, QStringLiteral("acetic_ml"));

    Connection conn;
    qint64 new_vial = 0;
    QVariant peptide_id;
    {
        // The block ends this transaction object's life before the next one is opened on the same
        // connection; new_vial and peptide_id are declared outside because the second step needs
        // them.
        Transaction tx(conn);
        const Record lot =
            conn.select_one(QStringLiteral("SELECT * FROM freezer_vials WHERE id = ?"), {freezer_vial_id});
        if (lot.isEmpty())
            throw StoreError(QStringLiteral("Freezer vial was not found."));
        // A quantity that cannot be read as a number counts as 0, and mixing is then refused.
        const double quantity = _parse_number(lot.value(QStringLiteral("quantity"))).value_or(0);
        if (quantity <= 0)
            throw StoreError(QStringLiteral("There are no freezer vials left to mix."));

        peptide_id = lot.value(QStringLiteral("peptide_id"));
        // Strength fills both the original and the remaining amount, so a 10 mg lot gives a vial
        // that starts with 10 of 10 mg. Supplier and lot number are copied from the lot, while
        // label, dates and notes come from the caller.
        const QVariant strength = _parse_number(lot.value(QStringLiteral("strength_mg"))).value_or(0);
        new_vial = conn.insert(
            QStringLiteral("INSERT INTO fridge_vials (peptide_id, label, original_strength_mg, remaining_mg, bac_ml, "
                           "acetic_ml, quantity, mixed_date, discard_date, supplier, lot_number, notes, is_archived, "
                           "archived_date) VALUES (?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, 0, NULL)"),
            {peptide_id, _text_field(data, QStringLiteral("label")), strength, strength, bac_ml, acetic_ml,
             _text_field(data, QStringLiteral("mixed_date")), _text_field(data, QStringLiteral("discard_date")),
             _text_field(lot, QStringLiteral("supplier")), _text_field(lot, QStringLiteral("lot_number")),
             _text_field(data, QStringLiteral("notes"))});
        // The lot stays listed at 0 as an empty-stock entry.
        conn.exec(QStringLiteral("UPDATE freezer_vials SET quantity = COALESCE(quantity, 0) - 1 WHERE id = ?"),
                  {freezer_vial_id});
        // The three names are alternatives for one liquid, so a single bottle is charged whichever
        // name it is stored under. With 30 ml left and 2 ml used, 28 remain.
        draw_mixing_liquid(conn,
                           {QStringLiteral("bac water"), QStringLiteral("bac bacteriostatic water"),
                            QStringLiteral("bacteriostatic water")},
                           bac_ml);
        draw_mixing_liquid(conn, {QStringLiteral("acetic acid")}, acetic_ml);
        tx.commit();
    }
    {
        Transaction tx(conn);
        // Only active vials of this compound that started with a positive strength and have
        // nothing left are archived. The new vial is excluded by id, and a vial recorded with an
        // original strength of 0 stays listed.
        conn.exec(QStringLiteral("UPDATE fridge_vials SET is_archived = 1, archived_date = date('now') "
                                 "WHERE peptide_id = ? AND id != ? AND COALESCE(is_archived, 0) = 0 "
                                 "AND remaining_mg <= 0 AND original_strength_mg > 0"),
                  {peptide_id, new_vial});
        // Every schedule of the compound, any person, paused or not, whatever it drew from.
        conn.exec(QStringLiteral("UPDATE schedules SET fridge_vial_id = ? WHERE peptide_id = ?"),
                  {new_vial, peptide_id});
        tx.commit();
    }
    return new_vial;
}

// --- Fridge vials -----------------------------------------------------------

Records get_fridge_vials() {
    Connection conn;
    return conn.select(FRIDGE_SELECT + QStringLiteral("WHERE COALESCE(f.is_archived, 0) = 0 "
                                                      "ORDER BY COALESCE(f.mixed_date, '') DESC, f.id DESC"));
}

Records get_archived_fridge_vials() {
    Connection conn;
    return conn.select(FRIDGE_SELECT + QStringLiteral("WHERE f.is_archived = 1 "
                                                      "ORDER BY COALESCE(f.archived_date, '') DESC, f.id DESC"));
}

// Finds archived vials as well as active ones.
Record get_fridge_vial_by_id(qint64 vial_id) {
    Connection conn;
    return conn.select_one(FRIDGE_SELECT + QStringLiteral("WHERE f.id = ?"), {vial_id});
}

qint64 add_fridge_vial(const Record& data) {
    const double original = _number_field(data, QStringLiteral("original_strength_mg"));
    // A vial entered without a remaining_mg key is taken as full, so an original strength of 10
    // gives 10 remaining. The test is for the key alone: one that is present but blank goes
    // through the number reader's own fallback.
    const double remaining =
        data.contains(QStringLiteral("remaining_mg")) ? _number_field(data, QStringLiteral("remaining_mg")) : original;
    return write_transaction([&](Connection& conn) {
        return conn.insert(
            QStringLiteral("INSERT INTO fridge_vials (peptide_id, label, original_strength_mg, remaining_mg, bac_ml, "
                           "acetic_ml, quantity, mixed_date, discard_date, supplier, lot_number, notes, is_archived, "
                           "archived_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, NULL)"),
            {id_field(data, QStringLiteral("peptide_id")), _text_field(data, QStringLiteral("label")), original,
             remaining, _number_field(data, QStringLiteral("bac_ml")), _number_field(data, QStringLiteral("acetic_ml")),
             fridge_quantity(data), _text_field(data, QStringLiteral("mixed_date")),
             _text_field(data, QStringLiteral("discard_date")), _text_field(data, QStringLiteral("supplier")),
             _text_field(data, QStringLiteral("lot_number")), _text_field(data, QStringLiteral("notes"))});
    });
}

// Overwrites every listed column, so the caller must supply the whole record. There is no default
// from original to remaining strength as in add_fridge_vial. The archive flag and date are left as
// they are, even if remaining_mg is set to 0.
void update_fridge_vial(qint64 vial_id, const Record& data) {
    write_transaction([&](Connection& conn) {
        conn.exec(QStringLiteral("UPDATE fridge_vials SET peptide_id = ?, label = ?, original_strength_mg = ?, "
                                 "remaining_mg = ?, bac_ml = ?, acetic_ml = ?, quantity = ?, mixed_date = ?, "
                                 "discard_date = ?, supplier = ?, lot_number = ?, notes = ? WHERE id = ?"),
                  {id_field(data, QStringLiteral("peptide_id")), _text_field(data, QStringLiteral("label")),
                   _number_field(data, QStringLiteral("original_strength_mg")),
                   _number_field(data, QStringLiteral("remaining_mg")), _number_field(data, QStringLiteral("bac_ml")),
                   _number_field(data, QStringLiteral("acetic_ml")), fridge_quantity(data),
                   _text_field(data, QStringLiteral("mixed_date")), _text_field(data, QStringLiteral("discard_date")),
                   _text_field(data, QStringLiteral("supplier")), _text_field(data, QStringLiteral("lot_number")),
                   _text_field(data, QStringLiteral("notes")), vial_id});
    });
}

void delete_fridge_vial(qint64 vial_id) {
    write_transaction(
        [&](Connection& conn) { conn.exec(QStringLiteral("DELETE FROM fridge_vials WHERE id = ?"), {vial_id}); });
}

// Archives the vial whatever it still holds, then moves the schedules that used it to another
// active vial of the same compound, all in one transaction. Schedules of that compound that point
// at other vials are not touched, unlike after mixing.
void archive_fridge_vial(qint64 vial_id) {
    write_transaction([&](Connection& conn) {
        const QVariant peptide_id =
            conn.scalar(QStringLiteral("SELECT peptide_id FROM fridge_vials WHERE id = ?"), {vial_id});
        conn.exec(QStringLiteral("UPDATE fridge_vials SET is_archived = 1, archived_date = ? WHERE id = ?"),
                  {tvx::today_iso(), vial_id});
        if (peptide_id.isValid()) {
            // The replacement is the vial with the latest mixed date, then the highest id. The one
            // being archived is excluded explicitly.
            const QVariant replacement = conn.scalar(
                QStringLiteral("SELECT id FROM fridge_vials WHERE peptide_id = ? AND id != ? AND "
                               "COALESCE(is_archived, 0) = 0 ORDER BY COALESCE(mixed_date, '') DESC, id DESC LIMIT 1"),
                {peptide_id, vial_id});
            // With no other active vial, the schedules keep no vial at all instead of pointing at
            // an archived one.
            conn.exec(QStringLiteral("UPDATE schedules SET fridge_vial_id = ? WHERE fridge_vial_id = ?"),
                      {replacement.isValid() ? replacement : null_value(), vial_id});
        }
    });
}

// Schedules that archiving moved elsewhere are not moved back. An empty vial restored here can be
// archived again by the next mix of its compound or the next dose drawn from it.
void unarchive_fridge_vial(qint64 vial_id) {
    write_transaction([&](Connection& conn) {
        conn.exec(QStringLiteral("UPDATE fridge_vials SET is_archived = 0, archived_date = NULL WHERE id = ?"),
                  {vial_id});
    });
}

// --- Amounts ----------------------------------------------------------------

std::optional<double> dose_volume_ml(double amount, const QString& unit) {
    const QString u = unit.trimmed().toLower();
    if (u == QStringLiteral("unit") || u == QStringLiteral("units") || u == QStringLiteral("u"))
        return amount / 100.0;
    if (u == QStringLiteral("ml") || u == QStringLiteral("milliliter") || u == QStringLiteral("milliliters"))
        return amount;
    return std::nullopt;
}

// Only mcg is converted, so 250 mcg gives 0.25; an amount in any other unit passes through
// unchanged. Letter case is ignored, but surrounding spaces are not.
double to_stock_amount(double dose_amount, const QString& dose_unit) {
    return dose_unit.compare(QStringLiteral("mcg"), Qt::CaseInsensitive) == 0 ? dose_amount / 1000.0 : dose_amount;
}

// Null and 1 mean the compound needs mixing; 0, other numbers and non-numeric text mean ready to
// use. The null test is needed because null does not convert to a number and would otherwise count
// as ready. The SQL in _archive_fridge_vial_if_empty draws the same line between 1 or null and the
// rest, so change both together.
bool is_ready_to_use(const QVariant& requires_reconstitution) {
    bool flag_is_number = false;
    const double flag = requires_reconstitution.toDouble(&flag_is_number);
    return !requires_reconstitution.isNull() && (!flag_is_number || flag != 1.0);
}

QString vial_stock_unit(const QVariant& requires_reconstitution) {
    return is_ready_to_use(requires_reconstitution) ? QStringLiteral("ml") : QStringLiteral("mg");
}

double to_vial_amount(double dose_amount, const QString& dose_unit, const QVariant& requires_reconstitution) {
    if (is_ready_to_use(requires_reconstitution)) {
        if (const std::optional<double> ml = dose_volume_ml(dose_amount, dose_unit))
            return *ml;
    }
    return to_stock_amount(dose_amount, dose_unit);
}

// Works out how many units to draw for a dose. With 10 mg in 2 ml the concentration is 5 mg per
// ml, so 250 mcg is 0.25 mg, or 0.05 ml, which is 5 units. Strength must be in mg, while the dose
// may be in mcg.
double calculate_units(double vial_strength_mg, double total_ml, double desired_dose, const QString& desired_unit) {
    // Written so that a NaN input also gives 0.
    if (!(vial_strength_mg > 0) || !(total_ml > 0) || !(desired_dose > 0))
        return 0;
    const double concentration = vial_strength_mg / total_ml;
    const double ml_needed = to_stock_amount(desired_dose, desired_unit) / concentration;
    const double units = ml_needed * 100.0;
    // Positive inputs can still overflow during the divisions, and such a result is reported as 0.
    if (!std::isfinite(units))
        return 0;
    // The exact binary value to hundredths, ties to even; scaling by 100
    // first would round twice.
    return formats::round_half_even(units, 2);
}

// Returns true only when this call archived the vial. All conditions sit in the UPDATE itself, so
// a vial that is already archived keeps its earlier date. Vials of ready-to-use compounds stay
// listed at zero. Schedules are left as they are.
bool _archive_fridge_vial_if_empty(Connection& conn, qint64 vial_id) {
    return conn.change(QStringLiteral("UPDATE fridge_vials SET is_archived = 1, archived_date = ? "
                                      "WHERE id = ? AND COALESCE(is_archived, 0) = 0 AND remaining_mg <= 0 "
                                      "AND peptide_id IN (SELECT id FROM peptides WHERE requires_reconstitution = 1 "
                                      "OR requires_reconstitution IS NULL)"),
                       {tvx::today_iso(), vial_id}) > 0;
}

// Works on the caller's connection and opens no transaction, so the deduction can be committed
// together with the caller's other writes. A dose of 250 mcg takes a 5 mg vial to 4.75, and a dose
// larger than the remainder leaves 0.
void draw_dose_from_fridge_vial(Connection& conn, qint64 vial_id, double dose_amount, const QString& dose_unit) {
    const QVariant requires_reconstitution = conn.scalar(
        QStringLiteral("SELECT p.requires_reconstitution FROM fridge_vials f JOIN peptides p ON p.id = f.peptide_id "
                       "WHERE f.id = ?"),
        {vial_id});
    conn.exec(QStringLiteral("UPDATE fridge_vials SET remaining_mg = MAX(remaining_mg - ?, 0) WHERE id = ?"),
              {to_vial_amount(dose_amount, dose_unit, requires_reconstitution), vial_id});
    // Must follow the deduction, because the check reads the remaining_mg just written.
    _archive_fridge_vial_if_empty(conn, vial_id);
}

} // namespace db
