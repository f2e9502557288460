#pragma once

#include "database/connection.h"

#include <QProgressDialog>
#include <QString>

#include <functional>
#include <mutex>

class QCloseEvent;

namespace ui {

// One long store job at a time, the user's own or the daily backup: a restore
// must never replace the file under a backup still reading it. Taken by the
// worker threads only (the interface thread never waits on it).
std::mutex& store_job_mutex();

// The modal progress window of a store job: percent, and Cancel only for a job
// that can stop. It closes only when the job has ended; Escape and the title
// bar's close ask to cancel as the button does, or do nothing.
class StoreJobWindow : public QProgressDialog {
    Q_OBJECT
public:
    StoreJobWindow(const QString& title, const QString& label, bool can_cancel, QWidget* parent = nullptr);

    bool can_cancel() const { return m_can_cancel; }
    bool cancel_requested() const { return m_cancel_requested; }
    void show_percent(int percent);
    void set_waiting(bool waiting);
    // The job ended: the window may close now.
    void finish();

public Q_SLOTS:
    void reject() override;

Q_SIGNALS:
    void cancel_asked();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ask_cancel();

    QString m_label;
    bool m_can_cancel = false;
    bool m_cancel_requested = false;
    bool m_finished = false;
};

struct StoreJobResult {
    enum class Outcome { Done, Failed, Cancelled };
    Outcome outcome = Outcome::Done;
    QString error; // the failure's text
    bool done() const { return outcome == Outcome::Done; }
    bool failed() const { return outcome == Outcome::Failed; }
    bool cancelled() const { return outcome == Outcome::Cancelled; }
};

// Runs `job` on a worker thread behind a modal StoreJobWindow and returns when
// it has ended; meanwhile the window keeps every refresh waiting and the
// interface does not read the store. The job hands the progress it is given
// to the store, which hears a cancel through it (db::CopyCancelled). Its
// exceptions come back as the result; nothing of them leaves this function.
StoreJobResult run_store_job(QWidget* parent, const QString& title, const QString& label, bool can_cancel,
                             const std::function<void(const db::CopyProgress&)>& job);

// True while run_store_job runs (on the interface thread).
bool store_job_running();

} // namespace ui
