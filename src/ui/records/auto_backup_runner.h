#pragma once

#include <QDate>
#include <QObject>
#include <QString>

#include <memory>

class QThread;

namespace ui {

// The daily automatic backup, written on a worker thread so the window never
// waits for it. One instance for the program: the main window owns it, calls
// run_if_due() at the start and at every refresh, and hands it to the
// Settings screen. A failure never opens a box: the Settings backup card shows
// it, and the Home board gets it once as an alert line.
class AutoBackupRunner : public QObject {
    Q_OBJECT
public:
    explicit AutoBackupRunner(QObject* parent = nullptr);
    // A backup still being written is stopped (nothing is left of it) and waited for.
    ~AutoBackupRunner() override;

    // Cheap enough for every refresh: only the first call of a local day reads
    // the settings and the backup folder, and starts the backup when one is
    // due. When the settings cannot be read, or the user's own backup or
    // restore runs, it looks again at the next call.
    void run_if_due();
    // Forgets the day checked (a setting changed), so the next run_if_due looks again.
    void check_again();

    bool running() const { return m_thread != nullptr; }
    // Why the last attempt failed; empty when it succeeded or none was made yet.
    QString last_failure() const { return m_failure; }
    // "⚠ The daily backup could not be written: …" for the last failure, given
    // out once; empty afterwards and when there is none.
    QString take_home_alert_line();

Q_SIGNALS:
    void backup_started();
    void backup_written(const QString& path);
    // The Home alert line waits in take_home_alert_line() from now on.
    void backup_failed(const QString& reason);

private:
    struct Job;
    void worker_finished();

    QDate m_checked_day;
    QThread* m_thread = nullptr;
    std::shared_ptr<Job> m_job;
    QString m_failure;
    QString m_home_alert;
};

} // namespace ui
