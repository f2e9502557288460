/*
 * Answers HTTP requests with prepared responses inside the test's own event loop, and supplies the
 * bytes, hashes and temporary folder that download tests compare against. A new connection is
 * wired to serve(), which gathers bytes per socket in m_buffers until the header block is
 * complete, records the request and picks a route, the default or a 404. respond() then writes the
 * head, sends the body at once or in timed pieces, and closes, cuts or holds the connection.
 * Signals drive all of this, so the server's thread must keep its event loop running while a
 * client waits.
 */
#include "http_test_server.h"

#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace tvx_test {

HttpTestServer::HttpTestServer(const QHostAddress& address, QObject* parent) : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // Several connections may be queued by the time the slot runs; the loop takes them until
        // nextPendingConnection() returns null.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            ++m_connections;
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_buffers.remove(socket);
                socket->deleteLater();
            });
        }
    });
    // Port 0 lets the system pick a free port, so servers in parallel tests do not collide; port()
    // reports the choice, and listening() whether this call succeeded.
    m_server.listen(address, 0);
}

HttpTestServer::~HttpTestServer() {
    // Connections still open go quietly: their handlers would find the server half gone.
    for (QTcpSocket* socket : m_server.findChildren<QTcpSocket*>()) {
        // abort() emits disconnected at once, so the handlers have to be detached before it, not
        // after.
        socket->disconnect(this);
        socket->abort();
    }
}

QString HttpTestServer::url(const QString& path) const {
    return url_on(QStringLiteral("127.0.0.1"), path);
}

QString HttpTestServer::url_on(const QString& host, const QString& path) const {
    // The path goes in last: an escape such as %20 in it could otherwise be read as a place marker
    // by a later arg().
    return QStringLiteral("http://%1:%2%3").arg(host).arg(port()).arg(path);
}

HttpResponse HttpTestServer::ok(const QByteArray& body) {
    HttpResponse response;
    response.body = body;
    return response;
}

HttpResponse HttpTestServer::redirect(const QString& location, int status) {
    HttpResponse response;
    response.status = status;
    response.reason = "Found";
    response.headers.append({"Location", location.toUtf8()});
    return response;
}

void HttpTestServer::serve(QTcpSocket* socket) {
    // A request may arrive in several reads. The first creates an empty buffer for the socket,
    // later ones append to it, and nothing is answered before the blank line that ends the
    // headers.
    QByteArray& buffer = m_buffers[socket];
    buffer.append(socket->readAll());
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    buffer.clear();
    // Holds the connection to one request: bytes the client sends later no longer reach serve(),
    // even while a piecewise answer is still running.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    HttpRequestSeen request;
    // trimmed() takes off the carriage return left by splitting at the line feed, and value()
    // yields an empty string where a malformed request line has too few words.
    const QList<QByteArray> words = lines.value(0).trimmed().split(' ');
    request.method = words.value(0);
    request.path = words.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        // Splitting at the first colon keeps later ones: "Host: localhost:8080" is stored as
        // "host" with "localhost:8080". A repeated header keeps its last value.
        if (colon > 0)
            request.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
    }
    m_requests.append(request);
    if (m_routes.contains(request.path))
        respond(socket, m_routes.value(request.path));
    else if (m_default)
        respond(socket, *m_default);
    else
        respond(socket, HttpResponse{404, "Not Found", {}, "no such file"});
}

void HttpTestServer::respond(QTcpSocket* socket, const HttpResponse& response) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + response.reason + "\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    if (response.send_length)
        head += "Content-Length: " +
                QByteArray::number(response.announced_length >= 0 ? response.announced_length
                                                                  : qint64(response.body.size())) +
                "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);

    QByteArray body = response.body;
    bool drop = false;
    // With both limits set, the shorter one decides how much is sent, and finish() then lets the
    // stall win over the cut.
    if (response.drop_after >= 0) {
        body = body.left(response.drop_after);
        drop = true;
    }
    const bool stall = response.stall_after >= 0;
    if (stall)
        body = body.left(response.stall_after);
    auto finish = [socket, drop, stall] {
        if (stall)
            return; // held open, silent, until the client gives up
        if (drop)
            socket->abort();
        else
            socket->disconnectFromHost();
    };
    if (response.piece_bytes <= 0) {
        socket->write(body);
        // abort() discards what is still in the write buffer, so the bytes due before the cut are
        // pushed out first.
        if (drop)
            socket->flush();
        finish();
        return;
    }
    auto sent = std::make_shared<qsizetype>(0);
    // As a child of the socket the timer dies with it, so a client that leaves early ends the
    // sending too.
    auto* timer = new QTimer(socket);
    QObject::connect(timer, &QTimer::timeout, socket,
                     [socket, timer, sent, body, piece = response.piece_bytes, finish] {
                         socket->write(body.mid(*sent, piece));
                         *sent += piece;
                         // Ten bytes in pieces of four go out as 4, 4 and 2, with the offset
                         // ending at 12; an empty body finishes on the first tick.
                         if (*sent >= body.size()) {
                             timer->stop();
                             socket->flush();
                             finish();
                         }
                     });
    timer->start(response.piece_interval_ms);
}

} // namespace tvx_test

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>

namespace tvx_test {

QByteArray installer_bytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    // The values start 0, 138, 25 and repeat after 251 bytes, a length that does not divide the
    // usual power-of-two block sizes, so a shifted or swapped block shows up in a comparison.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((qint64(i) * 7919) % 251);
    return bytes;
}

QString sha256_of(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// m_dir is built before the body runs, so the sandbox folder itself is still created under the
// earlier temporary folder.
TempSandbox::TempSandbox() : m_previous(qgetenv("TMPDIR")) {
    for (const char* name : {"TMPDIR", "TMP", "TEMP"})
        qputenv(name, m_dir.path().toUtf8());
}

TempSandbox::~TempSandbox() {
    for (const char* name : {"TMPDIR", "TMP", "TEMP"})
        qputenv(name, m_previous);
}

QStringList TempSandbox::entries() const {
    QStringList found;
    const QDir root(m_dir.path());
    // Hidden and system entries are included so that dot files and dangling links a download
    // leaves behind are listed as well.
    QDirIterator it(m_dir.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        found.append(root.relativeFilePath(path) + (it.fileInfo().isDir() ? QStringLiteral("/") : QString()));
    }
    found.sort();
    return found;
}

void TempSandbox::clear() {
    const QDir root(m_dir.path());
    // The list is complete before the first removal, and the sandbox folder itself stays, so the
    // variables keep pointing at an existing place.
    for (const QFileInfo& entry :
         root.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.isDir())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

} // namespace tvx_test
