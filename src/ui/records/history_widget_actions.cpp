/*
 * Runs what the user does to logs: the dose form, deletion, the CSV export and the report. Adding
 * and editing share one path, where an empty record stands for a new log. Export and report take
 * their person and window from the choices that filter the lists, while the form and the deletion
 * end in a refresh once they have gone through.
 */
#include "ui/records/history_widget.h"

#include "ui/records/history_widget_parts.h"

#include "clock.h"
#include "database/database.h"
#include "rules/history_export.h"
#include "rules/history_filter.h"
#include "ui/common/prompts.h"
#include "ui/common/refresh_hold.h"
#include "ui/common/user_actions.h"
#include "ui/records/history_dialog.h"
#include "ui/records/history_report.h"

#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QScopeGuard>
#include <QStandardPaths>

#include <memory>

// The History screen's actions on logs: the dose form, delete, the CSV export and the report.
namespace ui {

using namespace history_parts;

namespace {

// The locale is fixed, so 12345 reads 12,345 whatever language the system uses.
QString thousands(qint64 n) {
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(qlonglong(n));
}

} // namespace

void HistoryWidget::add_log() {
    open_dose_form({});
}

void HistoryWidget::edit_log(const db::Record& log) {
    open_dose_form(log);
}

void HistoryWidget::open_dose_form(const db::Record& log) {
    // The dialog is built inside run_or_warn so that a throwing constructor ends in a message; the
    // pointer outside keeps it for exec. It is gone before the refresh, which follows only an
    // accepted form.
    if (run_held([this, &log] {
            std::unique_ptr<DoseLogDialog> dialog;
            if (!run_or_warn(this, QStringLiteral("Could not open the dose form"),
                             [&] { dialog = std::make_unique<DoseLogDialog>(this, log); }))
                return false;
            return dialog->exec() == QDialog::Accepted;
        }))
        refresh();
}

void HistoryWidget::export_csv() {
    run_held([this] {
        // writableLocation gives an empty string when the platform names no documents folder; the
        // home folder then takes its place.
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString path = prompts::save_file_name(
            this, QStringLiteral("Export History as CSV"),
            QDir(folder.isEmpty() ? QDir::homePath() : folder).filePath(rules::history_export_file_name(tvx::today())),
            QStringLiteral("CSV Files (*.csv);;All Files (*)"));
        if (path.isEmpty())
            return false;
        // As the lists show it: the window, compound, words, and the one person when one is chosen.
        db::HistoryFilter filter = current_filter();
        // current_filter leaves the person out because the lists split people into columns;
        // without this the file would hold everyone's logs.
        filter.person_id = chosen_person();
        const db::HistoryOrder order = rules::history_order(choices().sort);
        qint64 rows = 0;
        if (run_or_warn(this, QStringLiteral("Could not export history"), [&] {
                // Years of logs take a second or two; the pointer says so.
                QGuiApplication::setOverrideCursor(Qt::WaitCursor);
                // Restores the pointer when the write throws as well, and before the message box
                // below opens.
                const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
                rows = rules::write_history_csv(
                    path, [&filter, order](const auto& sink) { db::for_each_history_log(filter, order, sink); });
            }))
            prompts::information(this, QStringLiteral("History Exported"),
                                 QStringLiteral("%1 %2 written to:\n\n%3")
                                     .arg(thousands(rows), rows == 1 ? QStringLiteral("row") : QStringLiteral("rows"),
                                          QDir::toNativeSeparators(path)));
        return false;
    });
}

void HistoryWidget::save_report() {
    std::optional<qint64> person = chosen_person();
    if (!person) {
        if (m_people.isEmpty()) {
            prompts::information(this, QStringLiteral("No Profile"), QStringLiteral("Add a profile first."));
            return;
        }
        if (m_people.size() == 1) {
            person = id_of(m_people.first());
        } else {
            QStringList names;
            for (const db::Record& row : std::as_const(m_people))
                names << row.value(QStringLiteral("name")).toString();
            const int chosen =
                prompts::choose(this, QStringLiteral("Report"), QStringLiteral("Whose report?"), QString(), names);
            // The index points into m_people, since the names were added in its order; an index
            // outside it, as from a closed question, ends without a report.
            if (chosen < 0 || chosen >= m_people.size())
                return;
            person = id_of(m_people.at(chosen));
        }
    }
    const auto [first, last] = window_days();
    save_history_report(this, *person, first, last, window_label());
}

void HistoryWidget::delete_log(const db::Record& log) {
    // The id is taken and copied now, so the deletion needs nothing from the record once the
    // question is answered.
    const qint64 id = log.value(QStringLiteral("id")).toLongLong();
    if (ask_and_run(this, QStringLiteral("Delete dose log?"),
                    QStringLiteral("Delete this dose history entry? This will not automatically add dose back to the "
                                   "vial."),
                    QStringLiteral("Could not delete dose"), [id] { db::delete_dose_log(id); }))
        refresh();
}

} // namespace ui
