#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>

#include <optional>

class QTcpSocket;

namespace tvx_test {

// What the server answers to one path.
struct HttpResponse {
    int status = 200;
    QByteArray reason = "OK";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool send_length = true;      // a Content-Length header ...
    qint64 announced_length = -1; // ... with this value instead of the body's size when >= 0
    int piece_bytes = 0;          // > 0: the body goes out in pieces of this size ...
    int piece_interval_ms = 0;    // ... this far apart
    qint64 drop_after = -1;       // >= 0: the connection is cut after this many body bytes
    qint64 stall_after = -1;      // >= 0: nothing more is sent after this many body bytes
};

struct HttpRequestSeen {
    QByteArray method;
    QByteArray path;                       // as the request line carries it
    QHash<QByteArray, QByteArray> headers; // names lower-cased
};

// A small HTTP/1.1 server of the test's own on a loopback (or given) address:
// one request per connection, answered from its routes, every request recorded.
class HttpTestServer : public QObject {
    Q_OBJECT
public:
    explicit HttpTestServer(const QHostAddress& address = QHostAddress::LocalHost, QObject* parent = nullptr);
    ~HttpTestServer() override;

    bool listening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:<port><path>"
    QString url(const QString& path) const;
    QString url_on(const QString& host, const QString& path) const;

    void set_route(const QByteArray& path, const HttpResponse& response) { m_routes.insert(path, response); }
    // Answers every path without a route of its own (404 when unset).
    void set_default(const HttpResponse& response) { m_default = response; }
    const QList<HttpRequestSeen>& requests() const { return m_requests; }
    int connections() const { return m_connections; }

    static HttpResponse ok(const QByteArray& body);
    static HttpResponse redirect(const QString& location, int status = 302);

private:
    void serve(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const HttpResponse& response);

    QTcpServer m_server;
    QHash<QByteArray, HttpResponse> m_routes;
    std::optional<HttpResponse> m_default;
    QList<HttpRequestSeen> m_requests;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    int m_connections = 0;
};

} // namespace tvx_test

#include <QStringList>
#include <QTemporaryDir>

namespace tvx_test {

// Bytes standing in for an installer file, the same for every call of one size.
QByteArray installer_bytes(qsizetype size);
// Lower-case hexadecimal SHA-256, as a manifest carries it.
QString sha256_of(const QByteArray& bytes);

// Points the temporary folder (TMPDIR, TMP, TEMP) into a folder of the test's
// own, so a test can see every file a download leaves in it.
class TempSandbox {
public:
    TempSandbox();
    ~TempSandbox();
    bool valid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    // Every file and folder below the sandbox, relative, sorted ("a/", "a/b.exe").
    QStringList entries() const;
    void clear();

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};

} // namespace tvx_test
