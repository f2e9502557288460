#pragma once

#include "update_manager.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

#include <functional>

class QThread;
class QWidget;

namespace tvx {

// What a manual check says when the server could not be reached at all.
inline const QString UNREACHABLE_TEXT =
    QStringLiteral("Tressvane could not reach the update server. Check the internet connection and try again.");

// Runs the update check and the installer download on worker threads (at
// most one of each) and shows their windows and answers over the main window.
class UpdateController : public QObject {
    Q_OBJECT
public:
    explicit UpdateController(QWidget* main_window);
    // Asks running transfers to stop and waits for their threads.
    ~UpdateController() override;

    bool check_running() const { return m_check_thread != nullptr; }
    bool download_running() const { return m_download_thread != nullptr; }
    // The non-modal windows while their work runs (null otherwise).
    QMessageBox* status_window() const { return m_status_window; }
    QProgressDialog* progress_window() const { return m_progress_window; }
    // What ends the program once the installer started (tests record it instead).
    void set_quit_function(std::function<void()> quit) { m_quit = std::move(quit); }
    // The limits the next download runs under (tests shorten its deadline).
    void set_download_limits(const TransferLimits& limits) { m_download_limits = limits; }

public Q_SLOTS:
    // The Help menu's check; a silent one tells only of a newer version.
    void check_for_updates(bool silent = false);
    void check_for_updates_on_startup();
    // Shows the progress window and downloads; a second request raises the running one.
    void start_download(const tvx::UpdateInfo& info);

Q_SIGNALS:
    // The check (download) ended and everything it had to say was said.
    void check_finished();
    void download_finished();

private:
    void on_check_finished(const tvx::UpdateInfo& info);
    // `details`, when not empty, is the technical cause shown under the message's details.
    void on_check_failed(const QString& message, const QString& details);
    void on_download_finished(const QString& path);
    void on_download_failed(const QString& message);
    void end_check();
    void end_download();
    void show_status_window();

    QWidget* m_main_window = nullptr;
    std::function<void()> m_quit;
    QThread* m_check_thread = nullptr;
    QObject* m_check_worker = nullptr;
    QPointer<QMessageBox> m_status_window;
    bool m_silent = false;
    QThread* m_download_thread = nullptr;
    QObject* m_download_worker = nullptr;
    QPointer<QProgressDialog> m_progress_window;
    UpdateInfo m_download_info;
    TransferLimits m_download_limits = INSTALLER_LIMITS;
};

} // namespace tvx
