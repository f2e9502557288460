#include "single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QTimer>

namespace tvx {

namespace {

const QByteArray RAISE_LINE = QByteArrayLiteral("raise");
const QByteArray STARTUP_ID_KEY = QByteArrayLiteral("startup-id");
const QByteArray ACTIVATION_TOKEN_KEY = QByteArrayLiteral("activation-token");
// A request is a few short lines; anything longer is not one of ours.
constexpr qsizetype MAX_REQUEST_BYTES = 4096;
// A connection that neither finishes nor closes is dropped unanswered.
constexpr int REQUEST_WAIT_MS = 5000;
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

bool SingleInstance::claim(const LaunchTokens& launch) {
    QDir().mkpath(QFileInfo(m_lock_path).absolutePath());
    m_lock = std::make_unique<QLockFile>(m_lock_path);
    // Only a lock whose process has gone (a crash, a kill) is stale; a live
    // copy keeps it however long it runs (the default would give it up after 30 s).
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        if (m_lock->error() == QLockFile::LockFailedError) {
            ask_running_copy_to_raise(launch);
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

QByteArray SingleInstance::raise_request(const LaunchTokens& launch) {
    QByteArray request = RAISE_LINE + '\n';
    const auto add = [&request](const QByteArray& key, const QString& token) {
        if (is_sane_launch_token(token))
            request += key + '=' + token.toLatin1() + '\n';
    };
    add(STARTUP_ID_KEY, launch.startup_id);
    add(ACTIVATION_TOKEN_KEY, launch.activation_token);
    return request;
}

std::optional<LaunchTokens> SingleInstance::parse_raise_request(const QByteArray& request) {
    if (request.size() > MAX_REQUEST_BYTES)
        return std::nullopt;
    const QList<QByteArray> lines = request.split('\n');
    if (lines.constFirst().trimmed() != RAISE_LINE)
        return std::nullopt;
    LaunchTokens launch;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals);
        // Latin-1 keeps every byte visible to the check: a UTF-8 decoder would
        // fold bad bytes into replacement characters.
        const QString value = QString::fromLatin1(line.mid(equals + 1));
        if (!is_sane_launch_token(value))
            continue;
        if (key == STARTUP_ID_KEY)
            launch.startup_id = value;
        else if (key == ACTIVATION_TOKEN_KEY)
            launch.activation_token = value;
    }
    return launch;
}

bool SingleInstance::ask_running_copy_to_raise(const LaunchTokens& launch) const {
    const QDeadlineTimer deadline(ANSWER_WAIT_MS);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(m_server_name);
        if (socket.waitForConnected(500)) {
            socket.write(raise_request(launch));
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
        // The request is complete when the later start closes its end (older
        // ones close right after their single line too). One that grows too
        // long or never closes is dropped unanswered.
        struct Pending {
            QByteArray request;
            bool refused = false;
        };
        auto pending = std::make_shared<Pending>();
        const auto take = [socket, pending] {
            pending->request += socket->readAll();
            if (pending->request.size() > MAX_REQUEST_BYTES) {
                pending->refused = true;
                socket->abort();
            }
        };
        const auto finish = [this, socket, pending, take] {
            take();
            socket->deleteLater();
            if (!pending->refused)
                handle_request(pending->request);
        };
        connect(socket, &QLocalSocket::readyRead, socket, take);
        connect(socket, &QLocalSocket::disconnected, this, finish);
        QTimer::singleShot(REQUEST_WAIT_MS, socket, [socket, pending] {
            pending->refused = true;
            socket->abort();
        });
        if (socket->state() == QLocalSocket::UnconnectedState)
            finish();
    }
}

void SingleInstance::handle_request(const QByteArray& request) {
    const std::optional<LaunchTokens> launch = parse_raise_request(request);
    if (!launch)
        return;
    begin_activation(*launch, m_platform);
    Q_EMIT raise_requested(*launch);
    finish_activation(*launch, m_platform);
}

} // namespace tvx
