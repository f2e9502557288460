#include "ui/records/store_job.h"

#include "styles.h"
#include "ui/common/refresh_hold.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>

namespace ui {

namespace {

// The application theme has no progress bar of its own.
const QString STORE_JOB_STYLE = themed(R"(
QLabel { background: transparent; }
QProgressBar {
    background-color: {card};
    border: 1px solid {border};
    border-radius: 8px;
    color: {text};
    text-align: center;
    min-height: 20px;
}
QProgressBar::chunk {
    background-color: {accent};
    border-radius: 7px;
}
)");

int g_running = 0; // jobs open on the interface thread

// What the worker and the window share; the window reads it only after the thread ended.
struct JobState {
    std::atomic<bool> cancel{false};
    StoreJobResult result;
};

} // namespace

std::mutex& store_job_mutex() {
    static std::mutex mutex;
    return mutex;
}

StoreJobWindow::StoreJobWindow(const QString& title, const QString& label, bool can_cancel, QWidget* parent)
    : QProgressDialog(label, QStringLiteral("Cancel"), 0, 0, parent), m_label(label), m_can_cancel(can_cancel) {
    setObjectName(QStringLiteral("StoreJobWindow"));
    setStyleSheet(STORE_JOB_STYLE);
    setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);
    setAutoClose(false);
    setAutoReset(false);
    setMinimumDuration(0);
    setMinimumWidth(420);
    // Busy until the job tells its first percent.
    setRange(0, 0);
    // Cancel only asks; the window stays until the job has stopped. By name:
    // the base class connected it so, and a member-pointer disconnect misses it.
    disconnect(this, SIGNAL(canceled()), this, SLOT(cancel()));
    if (m_can_cancel)
        connect(this, &QProgressDialog::canceled, this, &StoreJobWindow::ask_cancel);
    else
        setCancelButton(nullptr);
}

void StoreJobWindow::show_percent(int percent) {
    if (maximum() == 0)
        setRange(0, 100);
    setValue(std::clamp(percent, 0, 100));
}

void StoreJobWindow::set_waiting(bool waiting) {
    if (m_cancel_requested)
        return;
    setLabelText(waiting ? QStringLiteral("Waiting for the daily backup to finish…") : m_label);
}

void StoreJobWindow::finish() {
    m_finished = true;
    hide();
}

void StoreJobWindow::ask_cancel() {
    if (!m_can_cancel || m_cancel_requested || m_finished)
        return;
    m_cancel_requested = true;
    setLabelText(QStringLiteral("Cancelling…"));
    Q_EMIT cancel_asked();
}

void StoreJobWindow::reject() {
    // Escape: the same as Cancel, never a window gone while the job runs.
    ask_cancel();
}

void StoreJobWindow::closeEvent(QCloseEvent* event) {
    if (m_finished) {
        QProgressDialog::closeEvent(event);
        return;
    }
    ask_cancel();
    event->ignore();
}

StoreJobResult run_store_job(QWidget* parent, const QString& title, const QString& label, bool can_cancel,
                             const std::function<void(const db::CopyProgress&)>& job) {
    // Refreshes wait from the first moment to the last, also while the window
    // is not shown yet or already hidden.
    const RefreshHold hold;
    ++g_running;
    StoreJobWindow window(title, label, can_cancel, parent);
    auto state = std::make_shared<JobState>();
    QObject::connect(&window, &StoreJobWindow::cancel_asked, &window, [state] { state->cancel = true; });

    StoreJobWindow* target = &window;
    QThread* thread = QThread::create([state, job, target] {
        auto post = [target](std::function<void()> step) {
            QMetaObject::invokeMethod(target, std::move(step), Qt::QueuedConnection);
        };
        std::unique_lock lock(store_job_mutex(), std::try_to_lock);
        if (!lock.owns_lock()) {
            post([target] { target->set_waiting(true); });
            lock.lock();
            post([target] { target->set_waiting(false); });
        }
        if (state->cancel) {
            state->result.outcome = StoreJobResult::Outcome::Cancelled;
            return;
        }
        const db::CopyProgress progress = [state, post, target](int percent) {
            post([target, percent] { target->show_percent(percent); });
            return !state->cancel.load();
        };
        try {
            job(progress);
        } catch (const db::CopyCancelled&) {
            state->result.outcome = StoreJobResult::Outcome::Cancelled;
        } catch (const std::exception& error) {
            state->result.outcome = StoreJobResult::Outcome::Failed;
            state->result.error = QString::fromUtf8(error.what());
        } catch (...) {
            state->result.outcome = StoreJobResult::Outcome::Failed;
            state->result.error = QStringLiteral("An unknown error stopped it.");
        }
    });
    thread->setObjectName(QStringLiteral("StoreJob"));

    QEventLoop loop;
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    window.show();
    thread->start();
    loop.exec();
    // The thread's connection to the store closes as it ends.
    thread->wait();
    delete thread;
    window.finish();
    --g_running;
    return state->result;
}

bool store_job_running() {
    return g_running > 0;
}

} // namespace ui
