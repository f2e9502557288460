#include "single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

namespace tvx {

namespace {

const QByteArray RAISE_REQUEST = QByteArrayLiteral("raise\n");
// How long a second start waits for the running copy's socket: it may still
// be between taking the lock and listening.
constexpr int ANSWER_WAIT_MS = 3000;

} // namespace

SingleInstance::SingleInstance(const QString& db_file, QObject* parent) : QObject(parent) {
    const QFileInfo file(db_file);
    const QString canonical = file.absoluteFilePath();
    // The lock sits beside the database, in a folder only this user writes to.
    m_lock_path = canonical + QStringLiteral(".running");
    // Socket names are short and shared per machine: a digest of the user's
    // home and the file keeps them apart.
    const QByteArray digest = QCryptographicHash::hash((QDir::homePath() + QLatin1Char('\n') + canonical).toUtf8(),
                                                       QCryptographicHash::Sha256)
                                  .toHex()
                                  .left(20);
    m_server_name = QStringLiteral("tressvane-") + QString::fromLatin1(digest);
}

SingleInstance::~SingleInstance() {
    if (m_server)
        m_server->close();
}

bool SingleInstance::claim() {
    QDir().mkpath(QFileInfo(m_lock_path).absolutePath());
    m_lock = std::make_unique<QLockFile>(m_lock_path);
    // Only a lock whose process has gone (a crash, a kill) is stale; a live
    // copy keeps it however long it runs (the default would give it up after 30 s).
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        if (m_lock->error() == QLockFile::LockFailedError) {
            ask_running_copy_to_raise();
            m_lock.reset();
            return false;
        }
        // The folder cannot hold a lock (read-only, permissions): run without
        // the guard rather than not at all.
        m_lock.reset();
        return true;
    }

    // A socket left by a crashed copy would make listening fail.
    QLocalServer::removeServer(m_server_name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::read_request);
    m_server->listen(m_server_name); // without it this copy still runs; later starts just find no answer
    return true;
}

bool SingleInstance::ask_running_copy_to_raise() const {
    const QDeadlineTimer deadline(ANSWER_WAIT_MS);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(m_server_name);
        if (socket.waitForConnected(500)) {
            socket.write(RAISE_REQUEST);
            const bool sent = socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(500);
            return sent;
        }
        QThread::msleep(50);
    }
    return false;
}

void SingleInstance::read_request() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->readAll().contains(RAISE_REQUEST.trimmed()))
                Q_EMIT raise_requested();
            socket->disconnectFromServer();
        });
    }
}

} // namespace tvx
