/*
 * Lets the user export the schedules to a calendar file, and can keep that file current
 * afterwards. The dialog and CalendarSync work together through two stored settings, the file path
 * and a "1" or "0" flag. The dialog writes the file first and then the settings; each
 * CalendarSync::check() reads them afresh, so a new choice counts from the next check. In the
 * other direction, the dialog looks up the CalendarSync of its parent's window when it opens and
 * shows the last failure.
 */
#include "ui/tools/calendar_export_dialog.h"

#include "database/database.h"
#include "formats/numbers.h"
#include "rules/calendar_export.h"
#include "ui/common/card_parts.h"
#include "ui/common/form_parts.h"
#include "ui/common/prompts.h"
#include "ui/common/screen_styles.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

namespace {

// In Documents; in the home folder where there is no Documents folder (a
// file there could not be written without making one).
QString documents_file() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The empty test cannot be dropped: QDir of an empty string means the current directory, which
    // exists, so the file would end up wherever the program was started.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    return QDir(folder).filePath(rules::CALENDAR_FILE_NAME);
}

// The stored setting, or the fallback when the store cannot say.
QString setting(const QString& key, const QString& fallback = QString()) {
    // A store that cannot be read must not keep the dialog from opening. With the empty fallback
    // the path field starts at documents_file() and the box starts unticked.
    try {
        return db::get_app_setting(key, fallback);
    } catch (const std::exception&) {
        return fallback;
    }
}

// The one CalendarSync of the window the widget is in, if there is one.
CalendarSync* sync_of(QWidget* widget) {
    // Pass the dialog's parent here, not the dialog: a dialog is a window itself, so window()
    // would return the dialog and the search would miss the main window's children.
    QWidget* top = widget ? widget->window() : nullptr;
    return top ? top->findChild<CalendarSync*>() : nullptr;
}

} // namespace

// --- CalendarExportDialog ------------------------------------------------------

CalendarExportDialog::CalendarExportDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CalendarExportDialog"));
    setWindowTitle(QStringLiteral("Export to Calendar"));
    setStyleSheet(inventory_dialog_style());
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->addWidget(text_label(QStringLiteral("📅 Export to Calendar"), QStringLiteral("SectionTitle"), this));
    layout->addWidget(text_label(QStringLiteral("Saves the active schedules as a calendar file, one event per "
                                                "dose time with a reminder, for the calendar on your phone."),
                                 QStringLiteral("MutedText"), this));

    auto* where = new QHBoxLayout();
    m_path = line_field(QStringLiteral("CalendarPathField"), QStringLiteral("Where to save the calendar file"), this);
    const QString stored = setting(rules::CALENDAR_SYNC_PATH_SETTING).trimmed();
    // The field shows native separators, as the user would type them; path() turns them back into
    // Qt's forward slashes.
    m_path->setText(stored.isEmpty() ? QDir::toNativeSeparators(documents_file()) : QDir::toNativeSeparators(stored));
    auto* choose = new QPushButton(QStringLiteral("📁 Choose…"), this);
    choose->setObjectName(QStringLiteral("CalendarChooseButton"));
    connect(choose, &QPushButton::clicked, this, &CalendarExportDialog::choose_file);
    where->addWidget(m_path, 1);
    where->addWidget(choose);
    layout->addLayout(where);

    m_keep = new QCheckBox(QStringLiteral("Keep this file up to date"), this);
    m_keep->setObjectName(QStringLiteral("CalendarKeepCheck"));
    m_keep->setChecked(setting(rules::CALENDAR_SYNC_SETTING) == QStringLiteral("1"));
    layout->addWidget(m_keep);
    layout->addWidget(text_label(QStringLiteral("While Tressvane runs it rewrites the file whenever the schedules "
                                                "change. Save it in a folder your phone's calendar or a sync "
                                                "service reads."),
                                 QStringLiteral("MutedText"), this));

    m_status = text_label(QString(), QStringLiteral("MutedText"), this);
    m_status->setObjectName(QStringLiteral("CalendarStatus"));
    // Read once, while the dialog is being built. A check that fails while it is open does not
    // change this text.
    if (CalendarSync* sync = sync_of(parent); sync && !sync->last_failure().isEmpty())
        m_status->setText(QStringLiteral("⚠ The kept file could not be updated: ") + sync->last_failure());
    m_status->setVisible(!m_status->text().isEmpty());
    layout->addWidget(m_status);
    layout->addStretch(1);

    QPushButton* save = add_dialog_buttons(this, layout, QStringLiteral("📅 Export"),
                                           QStringLiteral("CalendarSaveButton"), QStringLiteral("CancelButton"));
    // Connected to export_now rather than accept, so the dialog stays open with its entries when
    // an export fails.
    connect(save, &QPushButton::clicked, this, &CalendarExportDialog::export_now);

    // Tall enough for the wrapped texts at its width.
    constexpr int WIDTH = 560;
    setMinimumWidth(WIDTH);
    // The size hint of wrapped labels does not take this width into account, so the height the
    // layout needs at 560 pixels is asked for as well and the larger one wins.
    resize(WIDTH, std::max(sizeHint().height(), layout->totalHeightForWidth(WIDTH)));
}

// May be empty or relative; export_now deals with both before the path is used or stored.
QString CalendarExportDialog::path() const {
    return QDir::fromNativeSeparators(m_path->text().trimmed());
}

// Changes the text field and nothing else; the file and the settings wait for export_now.
void CalendarExportDialog::choose_file() {
    const QString current = path();
    QString chosen = prompts::save_file_name(this, QStringLiteral("Export to Calendar"),
                                             current.isEmpty() ? documents_file() : current,
                                             QStringLiteral("Calendar files (*.ics)"));
    if (chosen.isEmpty())
        return;
    // "doses" becomes "doses.ics", while "doses.txt" already has a suffix and stays as chosen.
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += QStringLiteral(".ics");
    m_path->setText(QDir::toNativeSeparators(chosen));
}

// Checks the path, writes the file, stores the choice and then reports. Each failure returns
// before accept(), so the user can correct the entry and try again.
void CalendarExportDialog::export_now() {
    const QString file = path();
    if (file.isEmpty()) {
        prompts::warning(this, QStringLiteral("Choose a File"),
                         QStringLiteral("Choose where to save the calendar file."));
        return;
    }
    if (QFileInfo(file).isDir()) {
        prompts::warning(this, QStringLiteral("Choose a File"),
                         QStringLiteral("%1 is a folder. Choose a file name in it, such as %2.")
                             .arg(QDir::toNativeSeparators(file), rules::CALENDAR_FILE_NAME));
        return;
    }
    // CalendarSync uses the stored path later, perhaps in a run started from another directory, so
    // a relative entry is fixed to a full path now.
    const QString absolute = QFileInfo(file).absoluteFilePath();
    // The file comes before the settings: when it cannot be written, the previously stored path
    // and flag stay as they were.
    try {
        rules::export_calendar(absolute);
    } catch (const std::exception& error) {
        prompts::warning(this, QStringLiteral("Could not export calendar"), QString::fromUtf8(error.what()));
        return;
    }
    // A try of its own, because the file exists by now and the warning has to say so. If storing
    // the path throws, the flag is not touched either.
    try {
        // The path is remembered either way (the next export starts there);
        // only a ticked box lets the program write to it on its own.
        db::set_app_setting(rules::CALENDAR_SYNC_PATH_SETTING, absolute);
        db::set_app_setting(rules::CALENDAR_SYNC_SETTING,
                            m_keep->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    } catch (const std::exception& error) {
        prompts::warning(this, QStringLiteral("Could not export calendar"),
                         QStringLiteral("The file was saved, but the choice to keep it up to date could not be "
                                        "stored: %1")
                             .arg(QString::fromUtf8(error.what())));
        return;
    }
    QString text = QStringLiteral("Your schedules were saved to:\n%1\n\n").arg(QDir::toNativeSeparators(absolute));
    if (m_keep->isChecked())
        text += QStringLiteral("Tressvane keeps this file up to date while it runs.\n\n");
    text += QStringLiteral("To get the reminders on your phone, import the file into the calendar your phone uses "
                           "(Google Calendar: Settings → Import on the web; iPhone: open the file from Mail or "
                           "Files). A calendar app that subscribes to the file follows every update.");
    prompts::information(this, QStringLiteral("Calendar Exported"), text);
    accept();
}

// --- CalendarSync --------------------------------------------------------------

CalendarSync::CalendarSync(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("CalendarSync"));
}

// Has no timer of its own and works only when called. It returns false both when nothing had to be
// written and when writing failed; the failed signal and last_failure() tell these apart.
bool CalendarSync::check() {
    QString path;
    try {
        // Anything but "1" means off, and that includes a setting that was never stored.
        if (db::get_app_setting(rules::CALENDAR_SYNC_SETTING) != QStringLiteral("1"))
            return false;
        path = db::get_app_setting(rules::CALENDAR_SYNC_PATH_SETTING).trimmed();
    } catch (const std::exception&) {
        // Whether a file is kept at all is unknown: nothing to tell (the
        // screens already say the store could not be read). The next tick asks again.
        return false;
    }
    if (path.isEmpty())
        return false;
    try {
        const bool changed = rules::export_calendar(path, true);
        // Cleared even when the file needed no rewrite, since a check that gets through ends the
        // earlier failure.
        m_failure.clear();
        if (changed)
            Q_EMIT written(path);
        return changed;
    } catch (const std::exception& error) {
        // The text and the signal are renewed at each failed write, while the box below comes
        // once.
        m_failure = QString::fromUtf8(error.what());
        Q_EMIT failed(m_failure);
        // One warning a session: the file is tried again at every check, and a
        // box every two minutes would be worse than a stale calendar.
        if (!m_told) {
            // Set before the box is queued, so a second failure cannot queue another one. It is
            // not reset after a success either.
            m_told = true;
            // The lambda runs later, when another check may have changed or cleared m_failure, so
            // it carries its own copy of the text.
            const QString reason = m_failure;
            // Not from inside the refresh that called us: after it has finished.
            QTimer::singleShot(0, this, [reason] {
                prompts::warning(nullptr, QStringLiteral("Could not update calendar"),
                                 QStringLiteral("The calendar file you keep up to date could not be written: %1\n\n"
                                                "Tressvane keeps trying. To choose another place, use 📅 Export to "
                                                "Calendar… on the Schedule board.")
                                     .arg(reason));
            });
        }
        return false;
    }
}

} // namespace ui
