#pragma once

#include "desktop_activation.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QLocalServer;
class QLockFile;

namespace tvx {

// One running copy of Tressvane per database file. Two copies on one file
// would each refresh only their own screens, show stale doses and invite
// logging a dose twice, so a second start hands over to the first and ends.
//
// The running copy holds a lock file beside the database (a lock left by a
// crashed copy is recognised as stale and taken over) and listens on a local
// socket of the same identity; a later start that finds the lock taken asks
// the running copy to come to the front, handing over the desktop's launch
// tokens so that the running copy can end the launch feedback.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The identity covers the database file, so test runs and copies started
    // on other files do not meet.
    explicit SingleInstance(const QString& db_file, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the running copy; false when another copy
    // runs (it has been asked to come to the front, unless it did not answer).
    // `launch` goes with the request.
    bool claim(const LaunchTokens& launch = launch_tokens());

    // The windowing platform whose launch feedback a raise completes: the
    // application's own unless set (tests pick one).
    void set_platform(const QString& platform) { m_platform = platform; }

    QString lock_file_path() const { return m_lock_path; }
    QString server_name() const { return m_server_name; }

    // The request a later start sends: "raise" on the first line (all an older
    // running copy looks for), then one "key=value" line per token it has.
    static QByteArray raise_request(const LaunchTokens& launch);
    // A request as it came in: no value unless it asks for a raise; tokens that
    // are not sane are left out, unknown lines are ignored.
    static std::optional<LaunchTokens> parse_raise_request(const QByteArray& request);

Q_SIGNALS:
    // A later start asked the running copy to show itself. The desktop's part
    // (begin_activation / finish_activation) is done around the signal, so a
    // handler only raises its window.
    void raise_requested(const tvx::LaunchTokens& launch);

private:
    bool ask_running_copy_to_raise(const LaunchTokens& launch) const;
    void read_request();
    void handle_request(const QByteArray& request);

    QString m_lock_path;
    QString m_server_name;
    QString m_platform = QGuiApplication::platformName();
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

} // namespace tvx
