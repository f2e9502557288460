/*
 * Stores calculator results as rows of calc_logs, lists them and deletes them by id. Inputs given
 * as key and value pairs are first turned into JSON text and then handed to the overload that
 * takes text, so both ways of saving share one INSERT. Saving and deleting run inside
 * write_transaction, while listing opens a connection of its own.
 */
#include "database/calc_logs.h"

namespace db {

namespace {

void append_json_string(QString& out, const QString& text) {
    out += QLatin1Char('"');
    for (const QChar ch : text) {
        const char16_t code = ch.unicode();
        switch (code) {
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u'\b':
            out += QStringLiteral("\\b");
            break;
        case u'\f':
            out += QStringLiteral("\\f");
            break;
        default:
            // Surrogate halves go out one escape each, as UTF-16 JSON escapes do.
            if (code < 0x20 || code > 0x7e)
                out += QStringLiteral("\\u%1").arg(static_cast<uint>(code), 4, 16, QLatin1Char('0'));
            else
                out += ch;
        }
    }
    out += QLatin1Char('"');
}

// Empty text stays text: a null QString would go to the database as NULL.
QString text_value(const QString& text) {
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

// Values are always written as strings, numbers too: the pairs (dose, 5) and (unit, mg) give
// {"dose": "5", "unit": "mg"}. No pairs give {}, and a repeated key is written again rather than
// merged.
QString calc_inputs_json(const CalcInputs& inputs) {
    QString out = QStringLiteral("{");
    bool first = true;
    for (const auto& [key, value] : inputs) {
        if (!first)
            out += QStringLiteral(", ");
        first = false;
        append_json_string(out, key);
        out += QStringLiteral(": ");
        append_json_string(out, value);
    }
    out += QLatin1Char('}');
    return out;
}

void save_calc_log(const QString& calc_type, const QString& label, const CalcInputs& inputs, const QString& result,
                   const QString& notes) {
    // The JSON is a QString, so this picks the text overload and does not call itself.
    save_calc_log(calc_type, label, calc_inputs_json(inputs), result, notes);
}

void save_calc_log(const QString& calc_type, const QString& label, const QString& inputs, const QString& result,
                   const QString& notes) {
    write_transaction([&](Connection& conn) {
        // The values are bound by position and must keep the order of the column list. Notes left
        // at their default are a null QString, which text_value turns into empty text.
        conn.exec(
            QStringLiteral("INSERT INTO calc_logs (calc_type, label, inputs, result, notes) VALUES (?, ?, ?, ?, ?)"),
            {text_value(calc_type), text_value(label), text_value(inputs), text_value(result), text_value(notes)});
    });
}

Records get_calc_logs(int limit) {
    Connection conn;
    // SQLite treats a negative LIMIT as no limit, so -1 returns every row and 0 returns none.
    return conn.select(QStringLiteral("SELECT * FROM calc_logs ORDER BY saved_at DESC, id DESC LIMIT ?"), {limit});
}

void delete_calc_log(qint64 calc_id) {
    write_transaction(
        [&](Connection& conn) { conn.exec(QStringLiteral("DELETE FROM calc_logs WHERE id = ?"), {calc_id}); });
}

} // namespace db
