/*
 * Turns dose logs into CSV text and streams them to a file. history_csv_line builds a row from the
 * cell helpers: text goes through csv_text_cell, numbers through csv_number_cell, and times are
 * first brought to 24-hour form where they can be read. write_history_csv hands the source a sink
 * that writes each row as it comes, so the rows need not be held together in memory. The name of
 * the linked stock is worked out here for both the CSV and the history card.
 */
#include "rules/history_export.h"

#include "formats/numbers.h"
#include "formats/times.h"

#include <QDir>
#include <QLocale>
#include <QSaveFile>

#include <cmath>
#include <stdexcept>

namespace rules {

// history_csv_line lists its cells in this same order; a column added or moved here must change
// there too.
const QStringList HISTORY_CSV_COLUMNS = {
    QStringLiteral("Date"),          QStringLiteral("Time"),          QStringLiteral("Person"),
    QStringLiteral("Compound"),      QStringLiteral("Dose"),          QStringLiteral("Unit"),
    QStringLiteral("Syringe units"), QStringLiteral("Vial or item"),  QStringLiteral("Injection site"),
    QStringLiteral("Notes"),         QStringLiteral("Schedule slot"),
};

namespace {

QString text_cell(const db::Record& log, const char* key) {
    return csv_text_cell(log.value(QLatin1String(key)).toString());
}

// A time of day for machines: 24-hour "08:00" whatever form it was logged in;
// text of no known form ("Bedtime") as written.
QString time_cell(const db::Record& log, const char* key) {
    const QString written = log.value(QLatin1String(key)).toString().trimmed();
    const std::optional<QTime> time = formats::parse_time_of_day(written);
    return csv_text_cell(time ? formats::time_24h_text(*time) : written);
}

// A number of ours, as opposed to text (or "inf", which no spreadsheet reads as a number).
bool is_stored_number(const QVariant& value) {
    return formats::holds_number(value) && std::isfinite(value.toDouble());
}

// Syringe units of 0 mean none were noted (the form saves a blank as 0).
QString units_cell(const QVariant& value) {
    // The number test comes first, so text is not compared with 0 but goes on to csv_number_cell,
    // which writes it as text.
    if (value.isNull() || (is_stored_number(value) && value.toDouble() <= 0.0))
        return QString();
    return csv_number_cell(value);
}

// The reason names the file: the dialog may have been given a folder that is not there.
[[noreturn]] void fail(const QSaveFile& file) {
    throw std::runtime_error(
        (QDir::toNativeSeparators(file.fileName()) + QStringLiteral(": ") + file.errorString()).toStdString());
}

void write_or_throw(QSaveFile& file, const QByteArray& bytes) {
    if (file.write(bytes) != bytes.size())
        fail(file);
}

} // namespace

// A vial link wins over a room-temperature link when a log has both. A label of blanks counts as
// missing, so an unlabelled vial of compound "X" becomes "X vial".
QString history_stock_name(const db::Record& log) {
    auto named = [&log](const char* key, const QString& fallback) {
        const QString name = log.value(QLatin1String(key)).toString().trimmed();
        return name.isEmpty() ? fallback : name;
    };
    if (db::optional_id(log.value(QStringLiteral("fridge_vial_id"))))
        return named("vial_label", log.value(QStringLiteral("peptide_name")).toString() + QStringLiteral(" vial"));
    if (db::optional_id(log.value(QStringLiteral("room_temp_item_id"))))
        return named("room_temp_name", QStringLiteral("Room temp item"));
    return QString();
}

QString history_stock_line(const db::Record& log) {
    const QString name = history_stock_name(log);
    // Linked stock has a non-empty fallback name, so an empty name here means there is no link.
    if (name.isEmpty())
        return QStringLiteral("🧊 Manual log / no vial linked");
    const bool vial = db::optional_id(log.value(QStringLiteral("fridge_vial_id"))).has_value();
    return (vial ? QStringLiteral("🧊 ") : QStringLiteral("🌡️ ")) + name;
}

QString history_export_file_name(const QDate& today) {
    return QStringLiteral("tressvane_history_%1.csv").arg(today.toString(QStringLiteral("yyyyMMdd")));
}

QString csv_text_cell(const QString& text) {
    QString cell = text;
    static const QString FORMULA_STARTS = QStringLiteral("=+-@\t\r");
    // The apostrophe goes in before the quoting, so it ends up inside the quotes: =A1,"x" becomes
    // "'=A1,""x""".
    if (!cell.isEmpty() && FORMULA_STARTS.contains(cell.front()))
        cell.prepend(QLatin1Char('\''));
    if (cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"')) || cell.contains(QLatin1Char('\r')) ||
        cell.contains(QLatin1Char('\n'))) {
        // Inner quotes are doubled before the outer pair is added; the other way round would
        // double the outer ones too.
        cell.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        cell = QLatin1Char('"') + cell + QLatin1Char('"');
    }
    return cell;
}

QString csv_number_cell(const QVariant& value) {
    if (value.isNull())
        return QString();
    // Only what is no finite number gets the text treatment; a number skips the apostrophe, so
    // -2.5 stays -2.5 and can still be calculated with.
    if (!is_stored_number(value))
        return csv_text_cell(value.toString());
    // The C locale: a decimal point and no group separators, whatever the desktop's language.
    return QLocale::c().toString(value.toDouble(), 'g', QLocale::FloatingPointShortest);
}

QString history_csv_line(const db::Record& log) {
    const QStringList cells = {
        text_cell(log, "dose_date"),
        time_cell(log, "dose_time"),
        text_cell(log, "person_name"),
        text_cell(log, "peptide_name"),
        csv_number_cell(log.value(QStringLiteral("dose_amount"))),
        text_cell(log, "dose_unit"),
        units_cell(log.value(QStringLiteral("units_drawn"))),
        csv_text_cell(history_stock_name(log)),
        text_cell(log, "injection_site_used"),
        text_cell(log, "notes"),
        time_cell(log, "schedule_dose_time"),
    };
    return cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

qint64 write_history_csv(const QString& path, const HistoryRowSource& source) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(file);
    qint64 rows = 0;
    try {
        write_or_throw(file, QByteArrayLiteral("\xEF\xBB\xBF"));
        QStringList header;
        for (const QString& column : HISTORY_CSV_COLUMNS)
            header << csv_text_cell(column);
        write_or_throw(file, (header.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8());
        // The sink throws on a failed write, and that exception passes through the source, which
        // must let it out for the export to stop.
        source([&](const db::Record& log) {
            write_or_throw(file, history_csv_line(log).toUtf8());
            ++rows;
        });
    } catch (...) {
        file.cancelWriting(); // the temporary file goes; the destination stays as it was
        throw;
    }
    // The rows count as exported only once commit has put the file in place, so its failure has to
    // throw as well.
    if (!file.commit())
        fail(file);
    return rows;
}

} // namespace rules
