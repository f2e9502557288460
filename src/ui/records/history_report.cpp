/*
 * Builds a person's dose report and writes it as a PDF. read_history_report() gathers everything
 * from the store into one HistoryReport, history_report_html() turns that into HTML without
 * reading the store, and write_history_report_pdf() lays the HTML out on pages and puts it in the
 * file. save_history_report() runs the chain for the user: it finds the name, asks for a path,
 * then reads and writes. Errors travel as exceptions up to that last function, which hands the
 * work to run_or_warn().
 */
#include "ui/records/history_report.h"

#include "app_info.h"
#include "clock.h"
#include "database/database.h"
#include "formats/dates.h"
#include "formats/numbers.h"
#include "formats/times.h"
#include "styles.h"
#include "ui/common/prompts.h"
#include "ui/common/user_actions.h"
#include "ui/records/history_adherence.h"
#include "ui/tools/metrics_chart.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QTextDocument>
#include <QUrl>

#include <stdexcept>

namespace ui {

namespace {

// Paper is white: the report prints in the palette's black and its light
// greys rather than in the screen's dark theme.
const QString INK = palette::named("black").css();
const QString SOFT_INK = palette::named("note").css();
const QString HEADING_INK = palette::named("border_raised").css();
const QString RULE = palette::named("muted").css();
const QString HEADER_GROUND = palette::named("text_soft").css();

// Layout units of the document: CSS pixels, the PDF written at the same resolution.
constexpr int REPORT_DPI = 96;
constexpr double MARGIN_MM = 15.0;
// A name within the document, not a place to load from: the chart image is registered under it and
// the HTML's img tag refers to it.
const QUrl CHART_URL(QStringLiteral("tvx-report://weight-chart"));

QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

QString text_of(const db::Record& row, const char* key) {
    return db::_text_of(row.value(QString::fromLatin1(key)));
}

// Gives "up to" the last date when the window has no start, a single date when it covers one day,
// and a range otherwise.
QString window_dates(const HistoryReport& report) {
    const QString last = formats::pretty_date(report.last);
    if (!report.first.isValid())
        return QStringLiteral("up to %1").arg(last);
    if (report.first == report.last)
        return last;
    return QStringLiteral("%1 – %2").arg(formats::pretty_date(report.first), last);
}

// Opens the table only. The caller adds a header row and body rows and must close it with the end
// tag.
QString table_start() {
    return QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"4\" "
                          "style=\"border-collapse: collapse; border: 1px solid %1;\">")
        .arg(RULE);
}

// In a head of its own, so a table running over pages repeats it on each.
QString header_row(const QStringList& cells) {
    QString row = QStringLiteral("<thead><tr>");
    for (const QString& cell : cells)
        row += QStringLiteral("<th align=\"left\" style=\"background-color: %1; border: 1px solid %2;\">%3</th>")
                   .arg(HEADER_GROUND, RULE, escaped(cell));
    return row + QStringLiteral("</tr></thead>");
}

// `right_aligned` holds column indexes counted from 0; columns not in it are left aligned.
QString body_row(const QStringList& cells, const QSet<int>& right_aligned = {}, bool bold = false) {
    QString row = QStringLiteral("<tr>");
    for (int i = 0; i < cells.size(); ++i) {
        // Escaped before the bold tags go round it, so a "<" typed in a note prints as text while
        // the tags still work.
        QString text = escaped(cells.at(i));
        if (bold)
            text = QStringLiteral("<b>%1</b>").arg(text);
        // All three values go into one arg() call, so a "%1" or "%2" inside a note is not taken
        // for a place to fill.
        row += QStringLiteral("<td align=\"%1\" style=\"border: 1px solid %2;\">%3</td>")
                   .arg(right_aligned.contains(i) ? QStringLiteral("right") : QStringLiteral("left"), RULE, text);
    }
    return row + QStringLiteral("</tr>");
}

QString section_title(const QString& title) {
    return QStringLiteral("<h3 style=\"color: %1; margin-top: 14px;\">%2</h3>").arg(HEADING_INK, escaped(title));
}

QString muted_paragraph(const QString& text) {
    return QStringLiteral("<p style=\"color: %1;\">%2</p>").arg(SOFT_INK, escaped(text));
}

// The time a dose was taken as the log knows it: the time typed with it, else
// the slot it ticked off.
QString dose_time_cell(const db::Record& log) {
    // Trimmed, so a typed time of nothing but spaces counts as none and the slot's time is used.
    const QString typed = text_of(log, "dose_time").trimmed();
    return formats::written_time_text(typed.isEmpty() ? text_of(log, "schedule_dose_time") : typed);
}

// The order must match the Doses header in history_report_html(), which also right-aligns index 3,
// the amount.
QStringList dose_cells(const db::Record& log) {
    return {formats::pretty_date(log.value(QStringLiteral("dose_date"))),
            dose_time_cell(log),
            text_of(log, "peptide_name"),
            formats::amount_text(log.value(QStringLiteral("dose_amount")),
                                 db::dose_unit_or_mcg(log.value(QStringLiteral("dose_unit")))),
            text_of(log, "injection_site_used"),
            text_of(log, "notes")};
}

QImage chart_image(const db::Records& metrics, const QSize& size) {
    // A widget that is never shown, used just to draw into the image. Being a widget, it has to be
    // made and rendered on the GUI thread.
    WeightChart chart;
    chart.set_entries(metrics);
    chart.resize(size);
    // Twice the layout size, so the chart stays sharp on paper.
    QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2.0);
    // A new QImage holds undefined pixels, so it is filled before the chart draws over it.
    image.fill(palette::CARD.color());
    chart.render(&image);
    return image;
}

// Counts the entries with a weight above zero; the chart needs two, as a single point makes no
// line. Entries without such a weight do not count.
bool chart_drawable(const db::Records& metrics) {
    int usable = 0;
    for (const db::Record& entry : metrics)
        usable += formats::safe_float(entry.value(QStringLiteral("weight"))) > 0.0 ? 1 : 0;
    return usable >= 2;
}

// Puts the path in front of the reason, in UTF-8, so names outside ASCII survive in what(). It
// never returns, so callers need no return after it.
[[noreturn]] void fail(const QString& path, const QString& reason) {
    throw std::runtime_error(
        QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason).toUtf8().toStdString());
}

} // namespace

// Reads all the report needs for one person. An invalid `first` means no start, and an invalid
// `last` means up to today.
HistoryReport read_history_report(qint64 person_id, const QDate& first, const QDate& last,
                                  const QString& window_label) {
    HistoryReport report;
    // The clock is read once, so the end of the window, the adherence and the "Made with" line
    // agree even if midnight passes meanwhile.
    report.made = tvx::now();
    const QDate today = report.made.date();
    // The window never ends after today: on 10 March a last date of 20 March becomes 10 March,
    // while 1 March is kept.
    report.last = last.isValid() && last < today ? last : today;
    report.first = first;
    report.window_label = window_label;
    for (const db::Record& person : db::get_people()) {
        if (person.value(QStringLiteral("id")).toLongLong() == person_id)
            report.person_name = person.value(QStringLiteral("name")).toString();
    }
    // Reached for an unknown id, and also for a person whose stored name is empty. Throwing here
    // comes before the larger reads.
    if (report.person_name.isEmpty())
        throw db::StoreError(QStringLiteral("Profile was not found."));

    // Takes report.last and not `last`, so the adherence ends on the same day as the dose list
    // below.
    const db::AdherenceRows rows = db::get_adherence_rows(person_id, report.last);
    report.adherence = rules::compute_adherence(rows, report.first, report.last, report.made);

    db::DoseLogFilter filter;
    filter.first_date = first.isValid() ? first.toString(Qt::ISODate) : QString();
    filter.last_date = report.last.toString(Qt::ISODate);
    // The filter set here carries dates alone, so other people's logs can arrive too and are left
    // out by the id check.
    db::for_each_dose_log(filter, [&](const db::Record& log) {
        if (log.value(QStringLiteral("person_id")).toLongLong() == person_id)
            report.doses.append(log);
    });
    // Not limited to the window: the chart and the latest entry draw on all entries this call
    // returns.
    report.metrics = db::get_metric_entries(person_id);
    return report;
}

// An empty `chart_url` prints the chart's hint in place of the image, and the width and height are
// then unused. Texts from the store are escaped on their way in.
QString history_report_html(const HistoryReport& report, const QString& chart_url, int chart_width, int chart_height) {
    QString html = QStringLiteral("<html><body style=\"color: %1;\">").arg(INK);
    html += QStringLiteral("<h2 style=\"color: %1;\">%2</h2>")
                .arg(HEADING_INK, escaped(QStringLiteral("Dose report for %1").arg(report.person_name)));
    html += QStringLiteral("<p><b>%1</b> · %2<br/><span style=\"color: %3;\">%4</span></p>")
                .arg(escaped(report.window_label), escaped(window_dates(report)), SOFT_INK,
                     escaped(QStringLiteral("Made with %1 %2 on %3")
                                 .arg(tvx::APP_NAME, tvx::APP_VERSION, formats::date_time_text(report.made))));

    html += section_title(QStringLiteral("Adherence"));
    html += QStringLiteral("<p><b>%1</b></p>").arg(escaped(rules::adherence_summary_text(report.adherence, false)));
    if (!report.adherence.schedules.isEmpty()) {
        // Column 0 is the schedule's label and the five after it are figures, set to the right.
        const QSet<int> numbers{1, 2, 3, 4, 5};
        html += table_start() + header_row(ADHERENCE_COLUMNS);
        for (const rules::ScheduleAdherence& schedule : report.adherence.schedules)
            html += body_row(adherence_row_cells(schedule.label, schedule.counts), numbers);
        // The bold total row appears from two schedules up.
        if (report.adherence.schedules.size() > 1)
            html +=
                body_row(adherence_row_cells(QStringLiteral("All schedules"), report.adherence.total), numbers, true);
        html += QStringLiteral("</table>");
        html += muted_paragraph(QStringLiteral("On time: taken on the slot's day within %1 minutes of its time, "
                                               "among taken doses whose slot has a time.")
                                    .arg(rules::ON_TIME_MINUTES));
    }

    html += section_title(
        QStringLiteral("Doses (%1)").arg(formats::counted(double(report.doses.size()), QStringLiteral("dose"))));
    if (report.doses.isEmpty()) {
        html += muted_paragraph(QStringLiteral("No doses logged in this window."));
    } else {
        html += table_start() + header_row({QStringLiteral("Date"), QStringLiteral("Time"), QStringLiteral("Compound"),
                                            QStringLiteral("Dose"), QStringLiteral("Site"), QStringLiteral("Notes")});
        // One row per log, in the order the store handed them over; nothing is sorted here.
        for (const db::Record& log : report.doses)
            html += body_row(dose_cells(log), {3});
        html += QStringLiteral("</table>");
    }

    html += section_title(QStringLiteral("Body metrics"));
    // The image holds twice the pixels of its place on the page, so the tag states the layout
    // size.
    if (!chart_url.isEmpty())
        html += QStringLiteral("<p><img src=\"%1\" width=\"%2\" height=\"%3\"/></p>")
                    .arg(escaped(chart_url))
                    .arg(chart_width)
                    .arg(chart_height);
    else
        html += muted_paragraph(WeightChart::HINT);
    if (report.metrics.isEmpty()) {
        html += muted_paragraph(QStringLiteral("No body metrics recorded."));
    } else {
        // The first entry is printed as the latest, so this depends on the metrics arriving newest
        // first.
        const db::Record& latest = report.metrics.first();
        const QVariant body_fat = latest.value(QStringLiteral("body_fat"));
        html += QStringLiteral("<p><b>Latest entry</b></p>");
        html += table_start() + header_row({QStringLiteral("Date"), QStringLiteral("Weight"),
                                            QStringLiteral("Body Fat %"), QStringLiteral("Notes")});
        html += body_row(
            {formats::pretty_date(latest.value(QStringLiteral("entry_date"))),
             formats::fmt_num(latest.value(QStringLiteral("weight"))) + QStringLiteral(" lbs"),
             formats::is_blank(body_fat) ? QStringLiteral("—") : formats::fmt_num(body_fat) + QStringLiteral("%"),
             text_of(latest, "notes")});
        html += QStringLiteral("</table>");
    }
    return html + QStringLiteral("</body></html>");
}

// Makes the suggested name from app, person and ISO date. A person called "A/B." becomes "A_B".
QString history_report_file_name(const QString& person_name, const QDate& day) {
    // Trims the ends and turns tabs and line breaks into single spaces, so those do not show up as
    // underscores below.
    QString person = person_name.simplified();
    // Windows refuses these in a name; a slash would make a folder anywhere.
    for (QChar& c : person) {
        if (c.category() == QChar::Other_Control || QStringLiteral("\\/:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    // A loop, since removing one character can bare another: "Ann. ." loses the dot, the space and
    // the dot before it.
    while (person.endsWith(QLatin1Char('.')) || person.endsWith(QLatin1Char(' ')))
        person.chop(1);
    // Checked after the trimming, so a name of dots alone also ends up here.
    if (person.isEmpty())
        person = QStringLiteral("Person");
    return QStringLiteral("%1 report – %2 – %3.pdf").arg(tvx::APP_NAME, person, day.toString(Qt::ISODate));
}

// Goes by the locale's territory, not its language: US English gives Letter, British English A4.
// Territories not in the set get A4.
QPageSize::PageSizeId report_page_size(const QLocale& locale) {
    static const QSet<QLocale::Territory> letter = {
        QLocale::UnitedStates, QLocale::Canada,    QLocale::Mexico,    QLocale::Philippines,
        QLocale::Chile,        QLocale::Colombia,  QLocale::Venezuela, QLocale::PuertoRico,
        QLocale::Guatemala,    QLocale::CostaRica, QLocale::Panama,    QLocale::DominicanRepublic,
        QLocale::ElSalvador,   QLocale::Nicaragua, QLocale::Belize,    QLocale::UnitedStatesVirginIslands,
    };
    return letter.contains(locale.territory()) ? QPageSize::Letter : QPageSize::A4;
}

// QSaveFile writes to a temporary file and puts it in place on commit(), so a report that fails
// halfway leaves an existing file at `path` untouched.
void write_history_report_pdf(const QString& path, const HistoryReport& report, QPageSize::PageSizeId page) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(path, file.errorString());
    try {
        QPdfWriter writer(&file);
        writer.setResolution(REPORT_DPI);
        writer.setTitle(QStringLiteral("%1 report – %2").arg(tvx::APP_NAME, report.person_name));
        writer.setCreator(tvx::APP_NAME);
        writer.setPageLayout(QPageLayout(QPageSize(page), QPageLayout::Portrait,
                                         QMarginsF(MARGIN_MM, MARGIN_MM, MARGIN_MM, MARGIN_MM),
                                         QPageLayout::Millimeter));
        // The page without its margins, in layout pixels. For A4 that is 210 mm less twice 15, or
        // 180 mm, about 680 pixels wide at 96 per inch.
        const QRect text_area = writer.pageLayout().paintRectPixels(REPORT_DPI);

        QTextDocument document;
        QFont font = document.defaultFont();
        font.setPointSizeF(9.5);
        document.setDefaultFont(font);
        document.setDocumentMargin(0);
        // With a page size set, print() keeps this pagination. Without one it would lay the text
        // out anew, with margins and page numbers of its own on top of the writer's margins. The
        // document margin is 0 for the same reason.
        document.setPageSize(text_area.size());
        QString chart_url;
        const QSize chart_size(text_area.width() - 8, 260);
        if (chart_drawable(report.metrics)) {
            // Registered before setHtml(), so the image can be found when the HTML that names it
            // is laid out. With too few weights the url stays empty.
            document.addResource(QTextDocument::ImageResource, CHART_URL, chart_image(report.metrics, chart_size));
            chart_url = CHART_URL.toString();
        }
        document.setHtml(history_report_html(report, chart_url, chart_size.width(), chart_size.height()));
        document.print(&writer);
    } catch (...) {
        // The writer and document are already destroyed here, so nothing writes to the file any
        // more. Cancelling drops what was written, and the exception goes on to the caller.
        file.cancelWriting();
        throw;
    }
    // Errors from the last flush or from moving the file into place show up here, so success is
    // known only after this.
    if (!file.commit())
        fail(path, file.errorString());
}

void save_history_report(QWidget* parent, qint64 person_id, const QDate& first, const QDate& last,
                         const QString& window_label) {
    const QString failure = QStringLiteral("Could not save report");
    run_held([&] {
        QString person;
        // The name is needed now for the suggested file name. An unknown id does not fail here:
        // the name stays empty, the suggestion says "Person", and read_history_report() throws
        // later.
        if (!run_or_warn(parent, failure, [&] {
                for (const db::Record& row : db::get_people()) {
                    if (row.value(QStringLiteral("id")).toLongLong() == person_id)
                        person = row.value(QStringLiteral("name")).toString();
                }
            }))
            return false;
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString path =
            prompts::save_file_name(parent, QStringLiteral("Save Report"),
                                    QDir(folder).filePath(history_report_file_name(person, tvx::today())),
                                    QStringLiteral("PDF Files (*.pdf);;All Files (*)"));
        // An empty path means the user cancelled. Asking before the report is read means a cancel
        // costs no work.
        if (path.isEmpty())
            return false;
        const bool saved = run_or_warn(parent, failure, [&] {
            // Years of doses take a moment to lay out; the pointer says so.
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            // Restores the pointer also when the work throws, before the exception leaves this
            // lambda. Each override needs its own restore, or the wait cursor would stay.
            const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
            write_history_report_pdf(path, read_history_report(person_id, first, last, window_label));
        });
        // Reached with true only after the file was committed, so the message never names a report
        // that was not written.
        if (saved)
            prompts::information(parent, QStringLiteral("Report Saved"),
                                 QStringLiteral("The report was saved to:\n\n%1").arg(QDir::toNativeSeparators(path)));
        return false;
    });
}

} // namespace ui
