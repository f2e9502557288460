/*
 * Keeps the supplies and injectable_medications tables, with the component, completion log and
 * compound rows that belong to them. A save first turns its input mapping into a struct of column
 * values and then runs its statements in one write_transaction, after the schema helpers. A supply
 * points to its injectable by id, and the listings join the two to prefer the injectable's name
 * and supplier. An injectable and its compound in peptides are tied only by name, ignoring letter
 * case, so adding, renaming or deleting an injectable has to look after the compound in the same
 * transaction.
 */
#include "database/supplies.h"

#include "clock.h"
#include "database/schema.h"
#include "database/vials.h"

#include <cmath>

namespace db {

// The listings compare these with lower(category), so an entry holding a capital letter would
// never match. The archived category is in neither this list nor the gear list, and that alone
// takes an archived item out of both listings.
const QStringList ROOM_TEMP_CATEGORIES = {QStringLiteral("peptide"), QStringLiteral("medication"),
                                          QStringLiteral("vitamin"), QStringLiteral("supplement"),
                                          QStringLiteral("injectable")};
const QStringList GEAR_CATEGORIES = {QStringLiteral("supply"), QStringLiteral("other")};
const QString ARCHIVED_ROOM_TEMP_CATEGORY = QStringLiteral("archived_injectable");

namespace {

// Stored with its capital; the gear listing lowers it before matching it with "supply" in
// GEAR_CATEGORIES. The bottle rule in update_supply_item compares this exact spelling.
const QString GEAR_DEFAULT_CATEGORY = QStringLiteral("Supply");
const QString BOTTLE_OPENED_NOTE = QStringLiteral("Bottle finished — next bottle opened automatically");
const QString LAST_BOTTLE_NOTE = QStringLiteral("Last bottle finished — item archived");

// "?, ?, ?" for a list of values, with the values appended to the binds.
QString placeholders(const QStringList& values, Binds& binds) {
    // Values join the binds in the order of their marks, so a caller must add the binds of earlier
    // marks before this call and those of later marks after it. The five room temperature
    // categories give five marks and five binds.
    QStringList marks;
    for (const QString& value : values) {
        marks << QStringLiteral("?");
        binds << value;
    }
    return marks.join(QStringLiteral(", "));
}

// The tables the supply listings join, and the linking of rows to injectables.
void prepare_supplies(Connection& conn) {
    _ensure_injectable_components_schema(conn);
    _ensure_room_temp_schema(conn);
}

// The same before a read, outside any transaction: each step only reads
// unless something needs healing. When that write cannot get the lock
// (another program holds it), the read goes on over the rows as they are;
// the next read heals them.
void prepare_supplies_for_read(Connection& conn) {
    try {
        prepare_supplies(conn);
    } catch (const StoreError& error) {
        // Only a busy database is tolerated; any other store error still reaches the caller.
        if (!error.is_busy())
            throw;
    }
}

const QString ROOM_TEMP_SELECT =
    QStringLiteral("SELECT s.*, COALESCE(NULLIF(m.name, ''), s.name) AS display_name, "
                   "COALESCE(NULLIF(m.supplier, ''), s.supplier) AS display_supplier, "
                   "COALESCE(NULLIF(m.category, ''), s.category) AS display_category, "
                   "m.concentration AS injectable_concentration, m.vial_size AS injectable_vial_size, "
                   "m.id AS linked_injectable_id "
                   "FROM supplies s LEFT JOIN injectable_medications m ON m.id = s.injectable_id "
                   "WHERE lower(COALESCE(s.category, '')) IN (%1) ");

// The order goes into the SQL as text, not as a bind, so it must be a fixed clause and never come
// from input.
Records select_room_temp_items(const QString& order) {
    Connection conn;
    prepare_supplies_for_read(conn);
    Binds binds;
    return conn.select(ROOM_TEMP_SELECT.arg(placeholders(ROOM_TEMP_CATEGORIES, binds)) + order, binds);
}

// The stored values of a supply row, read from an input mapping.
struct SupplyValues {
    QString name;
    QString category;
    QString storage;
    QString unit;
    double quantity = 0;
    double reorder_at = 0;
    QString supplier;
    QString expiration_date;
    QString notes;
    double original_strength_mg = 0;
    double remaining_mg = 0;
    // A QVariant rather than an integer, so that it can also say "no link", which bind_value
    // stores as NULL.
    QVariant injectable_id;

    // The order is the contract: it must match the column list of the INSERT in add_supply_item
    // and the SET list in update_supply_item. A field added here needs its place in both, or later
    // values land in the wrong columns.
    Binds binds() const {
        return {name,         category,     storage,         unit,  quantity,
                reorder_at,   supplier,     expiration_date, notes, original_strength_mg,
                remaining_mg, injectable_id};
    }
};

// The flag decides what a missing remaining_mg means. For a new item with an original strength of
// 500 it becomes 500, a full bottle. For an update it becomes 0, which the bottle rule reads as an
// empty bottle, so a caller updating a tracked item has to pass the amount left.
SupplyValues supply_values(const Record& data, bool remaining_fallback_is_original) {
    SupplyValues v;
    v.name = _text_field(data, QStringLiteral("name")).trimmed();
    v.category = _text_field(data, QStringLiteral("category"), GEAR_DEFAULT_CATEGORY);
    v.storage = _text_field(data, QStringLiteral("storage"), QStringLiteral("Room Temperature"));
    v.unit = _text_field(data, QStringLiteral("unit"));
    v.quantity = _number_field(data, QStringLiteral("quantity"));
    v.reorder_at = _number_field(data, QStringLiteral("reorder_at"));
    v.supplier = _text_field(data, QStringLiteral("supplier"));
    v.expiration_date = _text_field(data, QStringLiteral("expiration_date"));
    v.notes = _text_field(data, QStringLiteral("notes"));
    v.original_strength_mg = _number_field(data, QStringLiteral("original_strength_mg"));
    // Must come after original_strength_mg is read, since that value may serve as the fallback.
    v.remaining_mg = _number_field(data, QStringLiteral("remaining_mg"),
                                   remaining_fallback_is_original ? v.original_strength_mg : 0);
    v.injectable_id = id_or_null(optional_id(data.value(QStringLiteral("injectable_id"))));
    return v;
}

// --- Injectables ------------------------------------------------------------

QString folded(const QVariant& name) {
    // Qt folds letters of every script, while SQLite's built-in lower() handles only ASCII. Names
    // are therefore compared here and not in SQL.
    return name.toString().toCaseFolded();
}

// The compound named like `name`: the exact match first, else the lowest id
// among those equal to it ignoring letter case.
std::optional<qint64> find_compound(Connection& conn, const QString& name) {
    const QVariant exact = conn.scalar(QStringLiteral("SELECT id FROM peptides WHERE name = ?"), {name});
    if (exact.isValid())
        return exact.toLongLong();
    // No exact match, so every compound is read and compared in folded form. Reading in id order
    // makes the first hit the lowest id, so the choice among names that differ only in case stays
    // the same from call to call.
    const QString key = name.toCaseFolded();
    const Records peptides = conn.select(QStringLiteral("SELECT id, name FROM peptides ORDER BY id"));
    for (const Record& peptide : peptides) {
        if (folded(peptide.value(QStringLiteral("name"))) == key)
            return peptide.value(QStringLiteral("id")).toLongLong();
    }
    return std::nullopt;
}

// Each entry is both the key in the input mapping and the column name, and it is written into the
// SQL text as it stands. An entry must therefore be a real column of injectable_medications.
const char* const INJECTABLE_TEXT_FIELDS[] = {"vial_size",  "concentration",   "dose",           "dose_units",
                                              "route",      "frequency",       "injection_site", "supplier",
                                              "lot_number", "expiration_date", "notes",          "benefit_tag"};

// Column list and values of a saved injectable, in the same order.
struct InjectableValues {
    // Columns and binds grow in pairs, because the INSERT and the UPDATE are built from the one
    // and fed from the other. The name, category and reconstitution flag are held again below for
    // the compound row.
    QStringList columns;
    Binds binds;
    QString name;
    QString category;
    qlonglong reconstitution = 0;
};

// The component count must be the one left after _clean_components, so that nameless entries do
// not turn "single" into "multiple"; zero and one both give "single". The result has 19 pairs:
// five fixed columns, twelve text fields and two numbers.
InjectableValues injectable_values(const Record& data, qsizetype component_count) {
    InjectableValues v;
    v.name = _text_field(data, QStringLiteral("name")).trimmed();
    v.category = _text_field(data, QStringLiteral("category")).trimmed();
    const QString supply_type = _normalize_supply_type(data.value(QStringLiteral("supply_type")));
    // Derived from the normalized type, so the flag and supply_type cannot disagree within one
    // save.
    v.reconstitution = supply_type == QStringLiteral("dry_powder") ? 1 : 0;
    v.columns = QStringList{QStringLiteral("name"), QStringLiteral("category"), QStringLiteral("supply_type"),
                            QStringLiteral("active_ingredient_count"), QStringLiteral("reconstitution_required")};
    v.binds = {v.name, v.category, supply_type,
               component_count > 1 ? QStringLiteral("multiple") : QStringLiteral("single"), v.reconstitution};
    for (const char* field : INJECTABLE_TEXT_FIELDS) {
        const QString column = QString::fromLatin1(field);
        v.columns << column;
        v.binds << _text_field(data, column);
    }
    for (const QString& column : {QStringLiteral("quantity"), QStringLiteral("reorder_at")}) {
        v.columns << column;
        v.binds << _number_field(data, column);
    }
    return v;
}

void insert_components(Connection& conn, qint64 injectable_id, const Records& components) {
    // Expects records from _clean_components, which hold all six keys. It only adds rows, so an
    // update has to delete the old ones first.
    for (const Record& c : components)
        conn.exec(QStringLiteral("INSERT INTO injectable_components (injectable_id, component_name, amount, unit, "
                                 "basis, display_order, notes) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {injectable_id, c.value(QStringLiteral("component_name")), c.value(QStringLiteral("amount")),
                   c.value(QStringLiteral("unit")), c.value(QStringLiteral("basis")),
                   c.value(QStringLiteral("display_order")), c.value(QStringLiteral("notes"))});
}

// Adds the compound record an injectable stands for, unless one of that name
// (ignoring letter case) exists; an existing one keeps its category and flags.
void ensure_compound(Connection& conn, const InjectableValues& v) {
    if (find_compound(conn, v.name))
        return;
    conn.exec(QStringLiteral("INSERT INTO peptides (name, category, requires_reconstitution, inventory_type) "
                             "VALUES (?, ?, ?, 'Injectable')"),
              {v.name, v.category, v.reconstitution});
}

// Injectables with their components, read in two queries.
Records with_components(Connection& conn, Records injectables) {
    if (injectables.isEmpty())
        return injectables;
    // The query's ordering carries over into each list, since components are appended as they are
    // read. Components of injectables outside the given rows are read too and simply not used.
    QMap<qlonglong, QVariantList> by_injectable;
    const Records components =
        conn.select(QStringLiteral("SELECT * FROM injectable_components ORDER BY injectable_id, display_order, id"));
    for (const Record& c : components)
        by_injectable[c.value(QStringLiteral("injectable_id")).toLongLong()].append(c);
    for (Record& injectable : injectables) {
        const QVariantList own = by_injectable.value(injectable.value(QStringLiteral("id")).toLongLong());
        // Both keys are set on every row: an injectable without components gets a count of 0 and
        // an empty list, so readers need not test for the keys.
        injectable.insert(QStringLiteral("component_count"), qlonglong(own.size()));
        injectable.insert(QStringLiteral("components"), own);
    }
    return injectables;
}

Records select_injectables(const QString& where_and_order) {
    Connection conn;
    // Runs before the read view opens because it may have to write. Unlike in the supply listings,
    // a busy error here goes on to the caller.
    _ensure_injectable_components_schema(conn);
    // Injectables and their components from one view of the file.
    const ReadTransaction view(conn);
    return with_components(conn,
                           conn.select(QStringLiteral("SELECT * FROM injectable_medications ") + where_and_order));
}

Records component_list(const QVariant& value) {
    // Tolerates loose input: a value that is no list gives no entries, and an entry that is no
    // mapping becomes an empty record, which _clean_components then drops for want of a name.
    Records list;
    const QVariantList entries = value.toList();
    for (const QVariant& entry : entries)
        list.append(entry.toMap());
    return list;
}

} // namespace

// --- Supply rows ------------------------------------------------------------

Records get_room_temp_items() {
    // Sorts on the supply's own columns, not on the display_ ones that may come from the
    // injectable.
    return select_room_temp_items(QStringLiteral("ORDER BY s.category, s.name"));
}

Records get_room_temp_dose_items() {
    return select_room_temp_items(QStringLiteral("ORDER BY s.name"));
}

Records get_gear_supplies() {
    Connection conn;
    prepare_supplies_for_read(conn);
    Binds binds;
    // Reads the supply rows alone, without the join, so gear rows carry none of the display_
    // columns.
    return conn.select(
        QStringLiteral("SELECT * FROM supplies WHERE lower(COALESCE(category, '')) IN (%1) ORDER BY name")
            .arg(placeholders(GEAR_CATEGORIES, binds)),
        binds);
}

qint64 add_supply_item(const Record& data) {
    // The input is read before the transaction opens, which leaves only database work inside it.
    const SupplyValues v = supply_values(data, true);
    return write_transaction([&](Connection& conn) {
        prepare_supplies(conn);
        return conn.insert(
            QStringLiteral("INSERT INTO supplies (name, category, storage, unit, quantity, reorder_at, supplier, "
                           "expiration_date, notes, original_strength_mg, remaining_mg, injectable_id) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            v.binds());
    });
}

void update_supply_item(qint64 item_id, const Record& data) {
    SupplyValues v = supply_values(data, false);
    // The bottle rule: an empty open bottle of a tracked item is finished.
    QString finished_note;
    qlonglong bottles_remaining = 0;
    // Original strength above zero is what marks an item as tracked. Items in the default gear
    // category are exempt, and so are archived ones, which would otherwise log a finished bottle
    // again on each later edit.
    if (v.remaining_mg <= 0 && v.original_strength_mg > 0 && v.category != GEAR_DEFAULT_CATEGORY &&
        v.category != ARCHIVED_ROOM_TEMP_CATEGORY) {
        // The quantity includes the open bottle. With quantity 3, strength 500 and nothing
        // remaining, the item is saved with quantity 2 and 500 remaining, and the log says 2
        // bottles remain. With quantity 1 or less there is no bottle to open, so the item is
        // archived.
        if (v.quantity > 1) {
            v.quantity -= 1;
            v.remaining_mg = v.original_strength_mg;
            bottles_remaining = _whole_number(v.quantity, QStringLiteral("quantity"));
            finished_note = BOTTLE_OPENED_NOTE;
        } else {
            // Overwrites the item's own category, which is kept nowhere else in the row;
            // unarchive_room_temp_item therefore cannot bring it back. The log entry records 0
            // bottles remaining.
            v.category = ARCHIVED_ROOM_TEMP_CATEGORY;
            v.quantity = 0;
            v.remaining_mg = 0;
            finished_note = LAST_BOTTLE_NOTE;
        }
    }

    // The item and its log entry change in one transaction, so a bottle is not counted down
    // without its record. The log takes its day from SQLite's date('now'), which is the UTC date.
    write_transaction([&](Connection& conn) {
        prepare_supplies(conn);
        Binds binds = v.binds();
        // The id comes last, for the mark in the WHERE clause after the twelve column values.
        binds << item_id;
        const int changed = conn.change(
            QStringLiteral("UPDATE supplies SET name = ?, category = ?, storage = ?, unit = ?, quantity = ?, "
                           "reorder_at = ?, supplier = ?, expiration_date = ?, notes = ?, original_strength_mg = ?, "
                           "remaining_mg = ?, injectable_id = ? WHERE id = ?"),
            binds);
        // No record of a finished bottle for an item that is not there.
        if (changed > 0 && !finished_note.isEmpty())
            conn.exec(QStringLiteral("INSERT INTO supply_completion_logs (supply_id, supply_name, completed_date, "
                                     "bottles_remaining, notes) VALUES (?, ?, date('now'), ?, ?)"),
                      {item_id, v.name, bottles_remaining, finished_note});
    });
}

void delete_supply_item(qint64 item_id) {
    write_transaction([&](Connection& conn) {
        prepare_supplies(conn);
        // The dose history stays: logs and schedules that drew from the item lose only their link.
        conn.exec(QStringLiteral("UPDATE dose_logs SET room_temp_item_id = NULL WHERE room_temp_item_id = ?"),
                  {item_id});
        conn.exec(QStringLiteral("UPDATE schedules SET room_temp_item_id = NULL WHERE room_temp_item_id = ?"),
                  {item_id});
        // Deleted after the links are cleared, so no dose log or schedule is left pointing at a
        // missing item. Completion logs are not touched; they carry the item's name themselves.
        conn.exec(QStringLiteral("DELETE FROM supplies WHERE id = ?"), {item_id});
    });
}

void delete_supply_item_permanent(qint64 item_id) {
    // Both names remove the row for good. Archiving is not a form of deletion here; it happens in
    // update_supply_item when the last bottle is finished.
    delete_supply_item(item_id);
}

Records get_archived_room_temp_items() {
    Connection conn;
    prepare_supplies_for_read(conn);
    // Ordered by id, so the item created last comes first, whatever the order of archiving. The
    // category is compared exactly, as update_supply_item writes it.
    return conn.select(
        QStringLiteral("SELECT s.*, COALESCE(NULLIF(m.name, ''), s.name) AS display_name, "
                       "COALESCE(NULLIF(m.supplier, ''), s.supplier) AS display_supplier, m.benefit_tag AS benefit_tag "
                       "FROM supplies s LEFT JOIN injectable_medications m ON m.id = s.injectable_id "
                       "WHERE s.category = ? ORDER BY s.id DESC"),
        {ARCHIVED_ROOM_TEMP_CATEGORY});
}

void unarchive_room_temp_item(qint64 item_id) {
    write_transaction([&](Connection& conn) {
        // Only the category changes, and always to "injectable". Quantity and remaining amount
        // stay as archiving left them, at zero, so a following update of a tracked item must bring
        // new amounts or the bottle rule archives it again.
        conn.exec(QStringLiteral("UPDATE supplies SET category = 'injectable' WHERE id = ?"), {item_id});
    });
}

Records get_supply_completion_logs(int limit) {
    Connection conn;
    // Logs without a date count as blank text, which puts them after all dated ones in the
    // descending order. The id settles the order within one day. SQLite takes a negative limit as
    // no limit.
    return conn.select(QStringLiteral("SELECT * FROM supply_completion_logs "
                                      "ORDER BY COALESCE(completed_date, '') DESC, id DESC LIMIT ?"),
                       {limit});
}

void delete_supply_completion_log(qint64 log_id) {
    write_transaction([&](Connection& conn) {
        conn.exec(QStringLiteral("DELETE FROM supply_completion_logs WHERE id = ?"), {log_id});
    });
}

// --- Injectable medications -------------------------------------------------

QString _normalize_supply_type(const QVariant& value) {
    // Matched after trimming and lowering, so " Powder " becomes dry_powder. Everything else, an
    // empty or missing value included, becomes ready_liquid, which also means no reconstitution.
    static const QStringList dry = {QStringLiteral("dry"), QStringLiteral("dry_powder"), QStringLiteral("powder"),
                                    QStringLiteral("needs mixing"), QStringLiteral("needs reconstitution")};
    return dry.contains(value.toString().trimmed().toLower()) ? QStringLiteral("dry_powder")
                                                              : QStringLiteral("ready_liquid");
}

QString _normalize_basis(const QVariant& value) {
    static const QStringList per_vial = {QStringLiteral("per_vial"), QStringLiteral("vial"), QStringLiteral("total"),
                                         QStringLiteral("total_vial")};
    // Spaces become underscores before the lookup, so "Total Vial" matches total_vial and gives
    // per_vial. Whatever is not in the list gives per_ml. Normalizing a result again leaves it as
    // it is, so stored values can pass through here too.
    const QString basis = value.toString().trimmed().toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
    return per_vial.contains(basis) ? QStringLiteral("per_vial") : QStringLiteral("per_ml");
}

Records _clean_components(const QVariant& components) {
    Records kept;
    for (const Record& entry : component_list(components)) {
        // The name may come under either key, component_name first; an entry with neither is left
        // out.
        QString name = entry.value(QStringLiteral("component_name")).toString().trimmed();
        if (name.isEmpty())
            name = entry.value(QStringLiteral("name")).toString().trimmed();
        if (name.isEmpty())
            continue;
        QString unit = entry.value(QStringLiteral("unit")).toString().trimmed();
        if (unit.isEmpty())
            unit = QStringLiteral("mg");
        QString notes = entry.value(QStringLiteral("notes")).toString().trimmed();
        // bind_value stores a null QString as NULL, so an absent note is made an empty, non-null
        // text.
        if (notes.isNull())
            notes = QStringLiteral("");
        // The display order is the count of entries kept so far, not the position in the input: of
        // three entries with a nameless second one, the others get 0 and 1. An amount that is not
        // a number becomes 0.
        kept.append(Record{
            {QStringLiteral("component_name"), name},
            {QStringLiteral("amount"), _parse_number(entry.value(QStringLiteral("amount"))).value_or(0)},
            {QStringLiteral("unit"), unit},
            {QStringLiteral("basis"), _normalize_basis(entry.value(QStringLiteral("basis")))},
            {QStringLiteral("display_order"), qlonglong(kept.size())},
            {QStringLiteral("notes"), notes},
        });
    }
    return kept;
}

Records get_injectable_medications() {
    // A NULL flag counts as not archived, so each row falls either here or, with a flag of 1, in
    // the archived listing.
    return select_injectables(QStringLiteral("WHERE COALESCE(is_archived, 0) = 0 ORDER BY name"));
}

Records get_archived_injectable_medications() {
    return select_injectables(QStringLiteral("WHERE is_archived = 1 ORDER BY COALESCE(archived_date, '') DESC, name"));
}

Records get_injectable_components(qint64 injectable_id) {
    Connection conn;
    _ensure_injectable_components_schema(conn);
    // The same order within an injectable as with_components uses, so both ways of reading give
    // the same sequence.
    return conn.select(
        QStringLiteral("SELECT * FROM injectable_components WHERE injectable_id = ? ORDER BY display_order, id"),
        {injectable_id});
}

qint64 add_injectable_medication(const Record& data) {
    const Records components = _clean_components(data.value(QStringLiteral("components")));
    const InjectableValues v = injectable_values(data, components.size());
    return write_transaction([&](Connection& conn) {
        _ensure_injectable_components_schema(conn);
        _ensure_room_temp_schema(conn);
        QStringList marks;
        // One mark for each column; only the column names, all fixed in the code, are written into
        // the text, while the values go in as binds.
        for (qsizetype i = 0; i < v.columns.size(); ++i)
            marks << QStringLiteral("?");
        const qint64 id = conn.insert(QStringLiteral("INSERT INTO injectable_medications (%1) VALUES (%2)")
                                          .arg(v.columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                                      v.binds);
        // Needs the id from the insert above, and shares its transaction, so an injectable is not
        // saved without its components.
        insert_components(conn, id, components);
        ensure_compound(conn, v);
        return id;
    });
}

void update_injectable_medication(qint64 injectable_id, const Record& data) {
    const Records components = _clean_components(data.value(QStringLiteral("components")));
    const InjectableValues v = injectable_values(data, components.size());
    write_transaction([&](Connection& conn) {
        _ensure_injectable_components_schema(conn);
        _ensure_room_temp_schema(conn);
        // Read before the UPDATE overwrites it, because the old name is the only way to find the
        // compound.
        const QVariant old_name =
            conn.scalar(QStringLiteral("SELECT name FROM injectable_medications WHERE id = ?"), {injectable_id});
        // Thrown before any row of the injectable, its components or its compound is changed.
        if (!old_name.isValid())
            throw StoreError(QStringLiteral("Injectable medication was not found."));

        QStringList assignments;
        for (const QString& column : v.columns)
            assignments << column + QStringLiteral(" = ?");
        Binds binds = v.binds;
        binds << injectable_id;
        conn.exec(QStringLiteral("UPDATE injectable_medications SET %1 WHERE id = ?")
                      .arg(assignments.join(QStringLiteral(", "))),
                  binds);
        // The components are replaced as a whole, so their ids change with every save, and input
        // without components removes them all.
        conn.exec(QStringLiteral("DELETE FROM injectable_components WHERE injectable_id = ?"), {injectable_id});
        insert_components(conn, injectable_id, components);

        // The compound keeps its id, so its vials, schedules and doses follow the rename.
        if (const std::optional<qint64> compound = find_compound(conn, old_name.toString()))
            conn.exec(
                QStringLiteral("UPDATE peptides SET name = ?, category = ?, requires_reconstitution = ? WHERE id = ?"),
                {v.name, v.category, v.reconstitution, *compound});
        // Finds the compound just renamed and does nothing, unless the old name had none; then one
        // is added under the new name.
        ensure_compound(conn, v);
    });
}

void delete_injectable_medication(qint64 injectable_id) {
    write_transaction([&](Connection& conn) {
        _ensure_injectable_components_schema(conn);
        // Read first, since the compound can only be found through the name of the row about to
        // go.
        const QVariant name =
            conn.scalar(QStringLiteral("SELECT name FROM injectable_medications WHERE id = ?"), {injectable_id});
        if (name.isValid()) {
            if (const std::optional<qint64> compound = find_compound(conn, name.toString())) {
                // Deleting the compound would take its vials, schedules and dose history
                // with it through the cascades, so it goes only when nothing uses it.
                const bool in_use =
                    conn.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM freezer_vials WHERE peptide_id = ?) "
                                               "OR EXISTS (SELECT 1 FROM fridge_vials WHERE peptide_id = ?) "
                                               "OR EXISTS (SELECT 1 FROM schedules WHERE peptide_id = ?) "
                                               "OR EXISTS (SELECT 1 FROM dose_logs WHERE peptide_id = ?)"),
                                {*compound, *compound, *compound, *compound})
                        .toLongLong() != 0;
                bool shared = false;
                // Another injectable with the same name in any letter case stands for the same
                // compound, which must then stay. Archived injectables count as well, as the query
                // does not filter them out.
                const Records others = conn.select(
                    QStringLiteral("SELECT name FROM injectable_medications WHERE id != ?"), {injectable_id});
                for (const Record& other : others)
                    shared = shared || folded(other.value(QStringLiteral("name"))) == folded(name);
                if (!in_use && !shared)
                    conn.exec(QStringLiteral("DELETE FROM peptides WHERE id = ?"), {*compound});
            }
        }
        // Runs whether or not the compound was deleted; for an unknown id it changes nothing.
        conn.exec(QStringLiteral("DELETE FROM injectable_medications WHERE id = ?"), {injectable_id});
    });
}

void archive_injectable_medication(qint64 injectable_id) {
    write_transaction([&](Connection& conn) {
        // Only the flag and the date change: the components, the compound and any linked supplies
        // stay, so unarchiving has just these two columns to set back.
        conn.exec(QStringLiteral("UPDATE injectable_medications SET is_archived = 1, archived_date = ? WHERE id = ?"),
                  {tvx::today_iso(), injectable_id});
    });
}

void unarchive_injectable_medication(qint64 injectable_id) {
    write_transaction([&](Connection& conn) {
        conn.exec(
            QStringLiteral("UPDATE injectable_medications SET is_archived = 0, archived_date = NULL WHERE id = ?"),
            {injectable_id});
    });
}

Records calculate_injectable_component_dose(const Record& injectable, const std::optional<QString>& dose,
                                            const std::optional<QString>& dose_unit,
                                            std::optional<double> total_volume_ml) {
    // Components already attached to the record are used as given. Only when there are none are
    // they read by the record's id, and a record with neither gives an empty result.
    Records components = component_list(injectable.value(QStringLiteral("components")));
    if (components.isEmpty()) {
        if (const std::optional<qint64> id = optional_id(injectable.value(QStringLiteral("id"))))
            components = get_injectable_components(*id);
    }

    // The dose as a volume: U-100 syringe units or millilitres; other units have none.
    std::optional<double> ml;
    // The dose and its unit are overridden separately: a caller passing only a dose has it read in
    // the stored dose_units. A dose that is not a number leaves the volume unset, and with it
    // every amount below.
    const std::optional<double> amount =
        _parse_number(dose ? QVariant(*dose) : injectable.value(QStringLiteral("dose")));
    if (amount)
        ml =
            dose_volume_ml(*amount, dose_unit ? *dose_unit : injectable.value(QStringLiteral("dose_units")).toString());

    Records result;
    for (const Record& c : components) {
        QString name = c.value(QStringLiteral("component_name")).toString();
        if (name.isEmpty())
            name = c.value(QStringLiteral("name")).toString();
        const double per = _parse_number(c.value(QStringLiteral("amount"))).value_or(0);
        const QString basis = _normalize_basis(c.value(QStringLiteral("basis")));
        // Stays null when the amount cannot be worked out. Take 20 syringe units, which are 0.2
        // ml: a component of 10 per ml gives 10 * 0.2 = 2, and one of 50 per vial in 2 ml gives 50
        // * 0.2 / 2 = 5. A per_vial component without a total volume, or with a volume of zero,
        // gets no amount.
        QVariant in_dose;
        if (ml) {
            if (basis == QStringLiteral("per_ml"))
                in_dose = per * *ml;
            else if (total_volume_ml && *total_volume_ml != 0)
                in_dose = per * *ml / *total_volume_ml;
            // Amounts beyond what a double holds cannot be worked out either.
            if (!in_dose.isNull() && !std::isfinite(in_dose.toDouble()))
                in_dose = QVariant();
        }
        // Each component gets a row even without an amount, so the caller can still list it.
        result.append(Record{{QStringLiteral("component_name"), name},
                             {QStringLiteral("amount"), in_dose},
                             {QStringLiteral("unit"), c.value(QStringLiteral("unit"))},
                             {QStringLiteral("basis"), basis}});
    }
    return result;
}

Records calculate_injectable_component_dose(qint64 injectable_id, const std::optional<QString>& dose,
                                            const std::optional<QString>& dose_unit,
                                            std::optional<double> total_volume_ml) {
    Record injectable;
    {
        // Held in a block so that this connection is gone before the other overload opens its own
        // to read the components.
        Connection conn;
        _ensure_injectable_components_schema(conn);
        injectable =
            conn.select_one(QStringLiteral("SELECT * FROM injectable_medications WHERE id = ?"), {injectable_id});
    }
    // An unknown id gives an empty list, not an error.
    if (injectable.isEmpty())
        return {};
    return calculate_injectable_component_dose(injectable, dose, dose_unit, total_volume_ml);
}

} // namespace db
