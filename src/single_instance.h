#pragma once

#include <QObject>
#include <QString>

#include <memory>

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
// the running copy to come to the front.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The identity covers the database file, so test runs and copies started
    // on other files do not meet.
    explicit SingleInstance(const QString& db_file, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the running copy; false when another copy
    // runs (it has been asked to come to the front, unless it did not answer).
    bool claim();

    QString lock_file_path() const { return m_lock_path; }
    QString server_name() const { return m_server_name; }

Q_SIGNALS:
    // A later start asked the running copy to show itself.
    void raise_requested();

private:
    bool ask_running_copy_to_raise() const;
    void read_request();

    QString m_lock_path;
    QString m_server_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

} // namespace tvx
