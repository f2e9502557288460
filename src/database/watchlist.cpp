/*
 * Keeps names with notes in the watchlist table, newest first. The two reads open a Connection of
 * their own, while the two writes run inside write_transaction. Either way
 * _ensure_watchlist_schema comes first on that connection, before the statement that touches the
 * table.
 */
#include "database/watchlist.h"

#include "database/schema.h"

namespace db {

Records get_watchlist() {
    Connection conn;
    _ensure_watchlist_schema(conn);
    return conn.select(QStringLiteral("SELECT * FROM watchlist ORDER BY created_at DESC, id DESC"));
}

bool is_in_watchlist(const QString& name) {
    const QString wanted = name.trimmed().toLower();
    // A blank name is answered before a connection is opened.
    if (wanted.isEmpty())
        return false;
    Connection conn;
    _ensure_watchlist_schema(conn);
    // Compared here rather than with SQL's lower(), which folds only ASCII
    // letters: "Ärzte-Mix" must find "ärzte-mix" too.
    const Records rows = conn.select(QStringLiteral("SELECT peptide_name FROM watchlist"));
    for (const Record& row : rows) {
        if (row.value(QStringLiteral("peptide_name")).toString().trimmed().toLower() == wanted)
            return true;
    }
    return false;
}

std::optional<qint64> add_to_watchlist(const QString& name, const QString& note) {
    const QString clean = name.trimmed();
    if (clean.isEmpty())
        return std::nullopt;
    QString clean_note = note.trimmed();
    // The default note is a null QString and stays null through trimmed(), so it is swapped for
    // empty text before it is bound.
    if (clean_note.isNull())
        clean_note = QStringLiteral(""); // empty text, not NULL
    return write_transaction([&](Connection& conn) {
        _ensure_watchlist_schema(conn);
        return conn.insert(QStringLiteral("INSERT INTO watchlist (peptide_name, note) VALUES (?, ?)"),
                           {clean, clean_note});
    });
}

void remove_from_watchlist(qint64 watchlist_id) {
    write_transaction([&](Connection& conn) {
        _ensure_watchlist_schema(conn);
        conn.exec(QStringLiteral("DELETE FROM watchlist WHERE id = ?"), {watchlist_id});
    });
}

} // namespace db
