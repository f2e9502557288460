#pragma once

#include "database/connection.h"
#include "rules/adherence.h"

#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QLocale>
#include <QPageSize>
#include <QString>

class QWidget;

// A printable PDF of one person's doses over a window, for a clinician: the
// adherence summary and per-schedule table, every dose, the weight chart and
// the latest body metrics.
namespace ui {

struct HistoryReport {
    QString person_name;
    QString window_label; // the History window's name ("30 Days")
    QDate first;          // invalid: from the start
    QDate last;
    QDateTime made;
    rules::Adherence adherence;
    db::Records doses;   // history rows, newest first
    db::Records metrics; // metric entries, newest first
};

// Reads everything the report shows (the person's name, adherence, doses of
// the window, metric entries); `last` is held to today. Throws on a store failure.
HistoryReport read_history_report(qint64 person_id, const QDate& first, const QDate& last, const QString& window_label);

// The document as rich text; the chart is the image at `chart_url` (empty: no
// chart, the chart's hint instead), `chart_width` × `chart_height` pixels.
QString history_report_html(const HistoryReport& report, const QString& chart_url = QString(), int chart_width = 0,
                            int chart_height = 0);

// "Tressvane report – {person} – {YYYY-MM-DD}.pdf", with characters no file
// system takes in a name replaced.
QString history_report_file_name(const QString& person_name, const QDate& day);

// Letter where the locale's country prints on it (the United States, Canada,
// Mexico and a few more), A4 everywhere else.
QPageSize::PageSizeId report_page_size(const QLocale& locale);

// Writes the PDF through a temporary file renamed over `path` at the end: a
// failure leaves what was at `path` and throws std::runtime_error with the reason.
void write_history_report_pdf(const QString& path, const HistoryReport& report,
                              QPageSize::PageSizeId page = report_page_size(QLocale()));

// "🖨 Report…": asks where to save (Documents), reads, writes, and says how it went.
void save_history_report(QWidget* parent, qint64 person_id, const QDate& first, const QDate& last,
                         const QString& window_label);

} // namespace ui
