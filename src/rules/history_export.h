#pragma once

#include "database/connection.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// The dose history as a CSV file for spreadsheet programs: UTF-8 with a byte
// order mark, RFC 4180 quoting, CRLF line ends, and no cell a spreadsheet
// could take for a formula.
namespace rules {

// The header row, in column order.
extern const QStringList HISTORY_CSV_COLUMNS;

// The vial's label (or "{compound} vial"), the room-temperature item's name (or
// "Room temp item"), or empty for a log without linked stock.
QString history_stock_name(const db::Record& log);
// The stock line of a history card: "🧊 {vial}", "🌡️ {item}" or the manual-log text.
QString history_stock_line(const db::Record& log);

// "tressvane_history_YYYYMMDD.csv" for the day.
QString history_export_file_name(const QDate& today);

// A text cell: one that begins with "=", "+", "-", "@", a tab or a carriage
// return gets an apostrophe in front, then it is quoted when it holds a comma,
// a quote, CR or LF (quotes doubled).
QString csv_text_cell(const QString& text);
// A stored number as a plain number (shortest form that reads back the same);
// a value that is no finite number (text in an old file, "inf") goes through
// csv_text_cell, since then it is text rather than a number of ours.
QString csv_number_cell(const QVariant& value);

// One log as a CSV line with its CRLF.
QString history_csv_line(const db::Record& log);

// Feeds every row to the sink it is given.
using HistoryRowSource = std::function<void(const std::function<void(const db::Record&)>& sink)>;

// Writes the byte order mark, the header and the rows the source gives to
// `path` through a temporary file renamed over it at the end, and returns how
// many rows it wrote. On any failure (the file cannot be created or written,
// the source throws) the temporary file is removed, whatever was at `path`
// stays, and a std::runtime_error with the reason is thrown.
qint64 write_history_csv(const QString& path, const HistoryRowSource& source);

} // namespace rules
