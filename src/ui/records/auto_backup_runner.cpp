#include "ui/records/auto_backup_runner.h"

#include "clock.h"
#include "database/database.h"
#include "ui/records/store_job.h"

#include <QThread>

#include <atomic>
#include <mutex>
#include <utility>

namespace ui {

struct AutoBackupRunner::Job {
    QDateTime now;
    int keep = db::AUTO_BACKUP_KEEP_DEFAULT;
    std::atomic<bool> stop{false};
    // Read by the interface thread only once the worker has ended.
    QString path;
    QString error;
    bool failed = false;
    bool cancelled = false;
};

AutoBackupRunner::AutoBackupRunner(QObject* parent) : QObject(parent) {}

AutoBackupRunner::~AutoBackupRunner() {
    if (!m_thread)
        return;
    m_job->stop = true;
    m_thread->wait();
    delete m_thread;
}

void AutoBackupRunner::run_if_due() {
    const QDate today = tvx::today();
    if (m_thread || m_checked_day == today)
        return;
    // The user's own backup or restore has the store now; the next refresh looks again.
    if (store_job_running())
        return;
    db::AutoBackupSettings settings;
    try {
        settings = db::auto_backup_settings();
    } catch (const std::exception&) {
        return; // not knowing whether it is wanted, try again at the next refresh
    }
    // A failed attempt is not repeated the same day: the card and the Home line tell it.
    m_checked_day = today;
    if (!db::auto_backup_due(settings, today))
        return;

    auto job = std::make_shared<Job>();
    job->now = tvx::now();
    job->keep = settings.keep;
    m_job = job;
    m_thread = QThread::create([job] {
        // Never alongside the user's own backup or restore.
        const std::lock_guard lock(store_job_mutex());
        if (job->stop)
            return;
        try {
            job->path = db::write_auto_backup(job->now, job->keep, [job](int) { return !job->stop.load(); });
        } catch (const db::CopyCancelled&) {
            job->cancelled = true;
        } catch (const std::exception& error) {
            job->failed = true;
            job->error = QString::fromUtf8(error.what());
        } catch (...) {
            job->failed = true;
            job->error = QStringLiteral("An unknown error stopped it.");
        }
    });
    m_thread->setObjectName(QStringLiteral("AutoBackup"));
    connect(m_thread, &QThread::finished, this, &AutoBackupRunner::worker_finished);
    m_thread->start();
    Q_EMIT backup_started();
}

void AutoBackupRunner::check_again() {
    m_checked_day = QDate();
}

QString AutoBackupRunner::take_home_alert_line() {
    return std::exchange(m_home_alert, QString());
}

void AutoBackupRunner::worker_finished() {
    if (!m_thread)
        return;
    // The thread's connection to the store closes as it ends.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    const std::shared_ptr<Job> job = std::exchange(m_job, nullptr);
    if (job->cancelled || (!job->failed && job->path.isEmpty()))
        return; // stopped before it began
    if (!job->failed) {
        m_failure.clear();
        m_home_alert.clear();
        Q_EMIT backup_written(job->path);
        return;
    }
    // One line on the board.
    m_failure = QString(job->error).replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_home_alert = QStringLiteral("⚠ The daily backup could not be written: %1").arg(m_failure);
    Q_EMIT backup_failed(m_failure);
}

} // namespace ui
