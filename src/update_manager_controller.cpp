/*
 * Runs the update check and the installer download off the user interface thread and turns their
 * results into prompts. For each job the controller creates a thread and a worker; the worker's
 * blocking run() ends in one finished or failed signal, which is queued back to the controller's
 * thread. The handler there first tears down window, worker and thread, then asks the user what to
 * do next. A non-null thread pointer marks a job as running, so at most one check and one download
 * exist at a time. An accepted check leads to a download, and an accepted download to starting the
 * installer and quitting.
 */
#include "update_manager_controller.h"

#include "ui/common/prompts.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QThread>
#include <QWidget>

#include <exception>

namespace tvx {

namespace update_workers {

// Fetches the manifest on its own thread, started by the thread's start signal.
class CheckWorker : public QObject {
    Q_OBJECT
public:
    explicit CheckWorker(const QString& url) : m_url(url) {}

public Q_SLOTS:
    void run() {
        // The event loop calls this slot and an exception must not escape into it, so failures
        // leave as a signal.
        try {
            Q_EMIT finished(fetch_update_info(m_url));
        } catch (const UpdateError& error) {
            // The network layer's words ("Host … not found") mean little to a
            // person; they go under the details of one plain sentence.
            if (error.unreachable())
                Q_EMIT failed(UNREACHABLE_TEXT, error.message());
            else
                Q_EMIT failed(error.message(), QString());
        } catch (const std::exception& error) {
            // UpdateError is a std::exception too; its handler has to stand first, or its
            // ready-made message would get this prefix.
            Q_EMIT failed(QStringLiteral("Unable to check for updates: ") + QString::fromUtf8(error.what()), QString());
        }
    }

Q_SIGNALS:
    void finished(const tvx::UpdateInfo& info);
    void failed(const QString& message, const QString& details);

private:
    QString m_url;
};

// Downloads and verifies the installer on its own thread.
class DownloadWorker : public QObject {
    Q_OBJECT
public:
    DownloadWorker(const UpdateInfo& info, const TransferLimits& limits) : m_info(info), m_limits(limits) {}

public Q_SLOTS:
    void run() {
        try {
            // Starts below any percentage so that a first value of 0 is sent. For 41, 41, 42 only
            // 41 and 42 cross to the other thread.
            int shown = -1;
            const QString path = download_installer(
                m_info,
                [this, &shown](qint64 received, qint64 total) {
                    // Without a length the bar stays where it is; equal values are not sent again.
                    const std::optional<int> percent = download_percentage(received, total);
                    if (percent && *percent != shown) {
                        shown = *percent;
                        Q_EMIT progress(*percent);
                    }
                },
                m_limits);
            Q_EMIT finished(path);
        } catch (const UpdateError& error) {
            Q_EMIT failed(error.message());
        } catch (const std::exception& error) {
            Q_EMIT failed(QStringLiteral("Unable to download the update: ") + QString::fromUtf8(error.what()));
        }
    }

Q_SIGNALS:
    void progress(int percent);
    void finished(const QString& path);
    void failed(const QString& message);

private:
    UpdateInfo m_info;
    TransferLimits m_limits;
};

} // namespace update_workers

namespace {

// Ends a job and frees its slot; does nothing when none runs. The pointers are taken by reference
// so that the caller's members become null, which is what lets the next job start.
void stop_thread(QThread*& thread, QObject*& worker, bool interrupt) {
    if (!thread)
        return;
    if (interrupt)
        thread->requestInterruption();
    // run() occupies the thread's event loop, so quit() takes effect only once run() has returned;
    // wait() blocks the caller until then.
    thread->quit();
    thread->wait();
    // The thread has ended, so its worker can go from here.
    delete worker;
    delete thread;
    worker = nullptr;
    thread = nullptr;
}

} // namespace

UpdateController::UpdateController(QWidget* main_window)
    : QObject(main_window), m_main_window(main_window), m_quit([] { QCoreApplication::quit(); }) {
    // Queued signals carry copies of their arguments through the meta-type system, which has to
    // know this type.
    qRegisterMetaType<tvx::UpdateInfo>();
}

UpdateController::~UpdateController() {
    // A transfer still running is cancelled; its partial file goes with it.
    stop_thread(m_check_thread, m_check_worker, true);
    stop_thread(m_download_thread, m_download_worker, true);
    // Both windows are children of the main window, not of the controller, so they would outlive
    // it without this.
    delete m_status_window.data();
    delete m_progress_window.data();
}

void UpdateController::check_for_updates_on_startup() {
    check_for_updates(true);
}

void UpdateController::check_for_updates(bool silent) {
    if (m_check_thread) {
        // Asked for while the silent start-up check still runs: the user
        // asked, so that check now shows its window and its answer.
        if (!silent && m_silent) {
            // The handlers read this flag only when the answer arrives, so changing it midway is
            // enough to make the result visible.
            m_silent = false;
            show_status_window();
        }
        // Any other request during a running check is dropped; the running one answers for it.
        return;
    }
    m_silent = silent;
    if (!silent)
        show_status_window();
    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("UpdateCheck"));
    auto* worker = new update_workers::CheckWorker(manifest_url());
    // The move decides where run() executes: a slot called through a signal runs in its receiver's
    // thread. It also makes the worker's signals to the controller queued, so the handlers may
    // touch widgets.
    worker->moveToThread(thread);
    connect(thread, &QThread::started, worker, &update_workers::CheckWorker::run);
    connect(worker, &update_workers::CheckWorker::finished, this, &UpdateController::on_check_finished);
    connect(worker, &update_workers::CheckWorker::failed, this, &UpdateController::on_check_failed);
    m_check_thread = thread;
    m_check_worker = worker;
    thread->start();
}

void UpdateController::show_status_window() {
    if (m_status_window)
        return;
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Check for Updates"),
                                QStringLiteral("Checking for a newer version of Tressvane…"), QMessageBox::NoButton,
                                m_main_window);
    box->setObjectName(QStringLiteral("UpdateStatusWindow"));
    // No buttons (and no automatic OK): it closes when the check answers.
    box->setStandardButtons(QMessageBox::NoButton);
    box->setModal(false);
    box->setWindowModality(Qt::NonModal);
    m_status_window = box;
    box->show();
}

void UpdateController::end_check() {
    if (m_status_window) {
        // A message box without buttons refuses close(); hidden, it cannot
        // linger under the answer while its deletion waits for the event loop.
        m_status_window->hide();
        m_status_window->close();
        m_status_window->deleteLater();
        m_status_window = nullptr;
    }
    // No interruption is needed: the worker has already sent its result and run() is about to
    // return.
    stop_thread(m_check_thread, m_check_worker, false);
}

void UpdateController::on_check_failed(const QString& message, const QString& details) {
    // Once end_check() has freed the slot, a new check may overwrite the member, so this check's
    // mode is kept here.
    const bool silent = m_silent;
    end_check();
    if (!silent && details.isEmpty())
        ui::prompts::warning(m_main_window, QStringLiteral("Update Check"), message);
    else if (!silent)
        ui::prompts::warning_with_details(m_main_window, QStringLiteral("Update Check"), message, details);
    Q_EMIT check_finished();
}

void UpdateController::on_check_finished(const UpdateInfo& info) {
    const bool silent = m_silent;
    end_check();
    // Equal and older versions end here as well: an announced 1.2.0-rc.1 is not newer than a
    // running 1.2.0.
    if (!is_newer_version(info.version)) {
        if (!silent)
            ui::prompts::information(
                m_main_window, QStringLiteral("You're Up to Date"),
                QStringLiteral("You already have the latest version of Tressvane (v%1).").arg(APP_VERSION));
        Q_EMIT check_finished();
        return;
    }
    const QString notes = info.notes.isEmpty() ? QStringLiteral("A newer version is available.") : info.notes;
    const int choice = ui::prompts::choose(m_main_window, QStringLiteral("Update Available"),
                                           QStringLiteral("Tressvane v%1 is available.").arg(info.version), notes,
                                           {QStringLiteral("Download & Install"), QStringLiteral("Later")});
    // 0 is the index of the first button. start_download() returns at once, so check_finished does
    // not wait for the transfer.
    if (choice == 0)
        start_download(info);
    Q_EMIT check_finished();
}

void UpdateController::start_download(const UpdateInfo& info) {
    if (m_download_thread) {
        // The window may merely be hidden by Cancel; asking again brings it back instead of
        // starting a second transfer.
        if (m_progress_window) {
            m_progress_window->show();
            m_progress_window->raise();
            m_progress_window->activateWindow();
        }
        return;
    }
    m_download_info = info;
    auto* window = new QProgressDialog(QStringLiteral("Downloading Tressvane v%1…").arg(info.version),
                                       QStringLiteral("Cancel"), 0, 100, m_main_window);
    window->setObjectName(QStringLiteral("UpdateProgressWindow"));
    window->setWindowTitle(QStringLiteral("Downloading Update"));
    // Left on, these two would reset and hide the window at 100, before the worker has reported
    // its result.
    window->setAutoClose(false);
    window->setAutoReset(false);
    window->setMinimumDuration(0);
    window->setMinimumWidth(420);
    // Cancel only hides the window: the transfer goes on and its result is reported.
    disconnect(window, SIGNAL(canceled()), window, SLOT(cancel()));
    connect(window, &QProgressDialog::canceled, window, &QWidget::hide);
    window->setValue(0);
    window->show();
    m_progress_window = window;

    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("UpdateDownload"));
    auto* worker = new update_workers::DownloadWorker(info, m_download_limits);
    worker->moveToThread(thread);
    connect(thread, &QThread::started, worker, &update_workers::DownloadWorker::run);
    // Passing the controller as context runs the lambda in its thread. Values keep arriving while
    // the window is hidden.
    connect(worker, &update_workers::DownloadWorker::progress, this, [this](int percent) {
        if (m_progress_window)
            m_progress_window->setValue(percent);
    });
    connect(worker, &update_workers::DownloadWorker::finished, this, &UpdateController::on_download_finished);
    connect(worker, &update_workers::DownloadWorker::failed, this, &UpdateController::on_download_failed);
    m_download_thread = thread;
    m_download_worker = worker;
    thread->start();
}

void UpdateController::end_download() {
    if (m_progress_window) {
        m_progress_window->close();
        m_progress_window->deleteLater();
        m_progress_window = nullptr;
    }
    stop_thread(m_download_thread, m_download_worker, false);
}

void UpdateController::on_download_failed(const QString& message) {
    end_download();
    ui::prompts::critical(m_main_window, QStringLiteral("Update Download Failed"), message);
    Q_EMIT download_finished();
}

void UpdateController::on_download_finished(const QString& path) {
    // Comes before the question so that the progress window is gone while the user decides. The
    // path is the queued signal's own copy and outlives the worker.
    end_download();
    const bool install = ui::prompts::question(
        m_main_window, QStringLiteral("Install Update"),
        QStringLiteral("The update is ready. Tressvane will close and the installer will open. Your saved data and "
                       "settings will remain in place.\n\nInstall now?"));
    if (install) {
        try {
            launch_installer(path);
            // Reached only when launch_installer() did not throw; after a failed start the program
            // stays open and shows the error.
            m_quit();
        } catch (const std::exception& error) {
            const auto* update_error = dynamic_cast<const UpdateError*>(&error);
            ui::prompts::critical(m_main_window, QStringLiteral("Update Error"),
                                  update_error ? update_error->message() : QString::fromUtf8(error.what()));
        }
    }
    Q_EMIT download_finished();
}

} // namespace tvx

#include "update_manager_controller.moc"
