#include "update_manager.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QSet>
#include <QStringView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#ifdef Q_OS_WIN
#include <QProcess>
#endif

#include <algorithm>
#include <exception>

namespace tvx {

namespace {

const QString NOT_CONNECTED = QStringLiteral("The update service has not been connected yet. Add the hosted update "
                                             "manifest URL to UPDATE_MANIFEST_URL in app_info.");
const QString MISSING_FIELDS = QStringLiteral("The update manifest is missing version or installer_url.");
const QString VERIFICATION_FAILED = QStringLiteral("The downloaded installer failed its security verification.");
const QString ONLY_WINDOWS = QStringLiteral("The Tressvane installer can only run on Windows.");

const QByteArray MANIFEST_ACCEPT = QByteArrayLiteral("application/json, application/octet-stream, */*");
const QByteArray UTF8_BOM = QByteArrayLiteral("\xEF\xBB\xBF");

std::optional<QString>& manifest_override() {
    static std::optional<QString> url;
    return url;
}

ProcessStarter& process_starter() {
    static ProcessStarter starter = platform_process_starter();
    return starter;
}

QString without_leading_zeros(const QString& digits) {
    qsizetype start = 0;
    while (start < digits.size() && digits.at(start) == u'0')
        ++start;
    return digits.mid(start);
}

// Digit strings without leading zeros: the longer is the larger, else the first difference decides.
int compare_digits(const QString& a, const QString& b) {
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool is_loopback_host(const QString& host) {
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

bool is_sha256_hex(const QString& digest) {
    if (digest.size() != 64)
        return false;
    return std::all_of(digest.begin(), digest.end(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

QString manifest_text(const QJsonObject& manifest, const QString& key) {
    const QJsonValue value = manifest.value(key);
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString().trimmed();
    case QJsonValue::Double:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        // null, arrays and objects carry no usable text.
        return QString();
    }
}

QString size_text(qint64 bytes) {
    if (bytes >= 1024 * 1024)
        return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
    return QStringLiteral("%1 KiB").arg(std::max<qint64>(1, bytes / 1024));
}

// Receives one body piece: the piece, the announced total (0 when unknown) and the bytes so far.
using ChunkHandler = std::function<void(const QByteArray& chunk, qint64 total, qint64 received)>;

// One GET run to its end on the calling thread, in a local event loop. Only
// addresses (and redirects) that address_refusal allows are contacted; the
// body never exceeds what was announced or the limit. Throws UpdateError.
void run_get(const QUrl& url, const TransferLimits& limits, const QList<QPair<QByteArray, QByteArray>>& headers,
             const ChunkHandler& on_chunk) {
    if (const QString refusal = address_refusal(url); !refusal.isEmpty())
        throw UpdateError(refusal);

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", user_agent());
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    // Every hop is checked by us, so an HTTPS address cannot hand over to plain HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(MAX_REDIRECTS);
    request.setTransferTimeout(limits.timeout_ms);

    QNetworkReply* reply = manager.get(request);
    const std::unique_ptr<QNetworkReply> owned_reply(reply);
    QEventLoop loop;
    QString failure;
    QUrl current = url;
    qint64 total = 0;
    qint64 received = 0;
    bool length_read = false;

    // Aborting from inside the reply's own signals is left to the next turn of the loop.
    auto fail = [&](const QString& message) {
        if (failure.isEmpty())
            failure = message;
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    auto status = [&] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); };
    auto drain = [&] {
        while (failure.isEmpty() && reply->bytesAvailable() > 0) {
            if (status() < 200 || status() > 299) {
                reply->readAll(); // an error page or a redirect's body is not the file
                continue;
            }
            if (!length_read) {
                length_read = true;
                const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
                total = length.isValid() ? std::max<qint64>(0, length.toLongLong()) : 0;
                if (total > limits.max_bytes) {
                    fail(QStringLiteral("The download is larger than the %1 allowed and was not started.")
                             .arg(size_text(limits.max_bytes)));
                    return;
                }
            }
            const QByteArray chunk = reply->read(TRANSFER_CHUNK_BYTES);
            if (chunk.isEmpty())
                return;
            received += chunk.size();
            // The HTTP layer should already stop at the announced length; the
            // checks stay so that no layer below can make the file grow unbounded.
            if (total > 0 && received > total) {
                fail(QStringLiteral("The server sent more data than it announced; the download was stopped."));
                return;
            }
            if (received > limits.max_bytes) {
                fail(QStringLiteral("The download is larger than the %1 allowed and was stopped.")
                         .arg(size_text(limits.max_bytes)));
                return;
            }
            try {
                on_chunk(chunk, total, received);
            } catch (const UpdateError& error) {
                fail(error.message());
            } catch (const std::exception& error) {
                fail(QString::fromUtf8(error.what()));
            }
        }
    };

    QObject::connect(reply, &QNetworkReply::readyRead, &loop, drain);
    QObject::connect(reply, &QNetworkReply::redirected, &loop, [&](const QUrl& target) {
        const QUrl next = current.resolved(target);
        if (const QString refusal = redirect_refusal(current, next); !refusal.isEmpty()) {
            fail(refusal);
            return;
        }
        current = next;
        Q_EMIT reply->redirectAllowed();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A worker thread asked to stop (the window is closing) ends its transfer.
    QTimer interruption;
    QObject::connect(&interruption, &QTimer::timeout, &loop, [&] {
        if (QThread::currentThread()->isInterruptionRequested())
            fail(QStringLiteral("The transfer was cancelled."));
    });
    interruption.start(100);
    if (!reply->isFinished())
        loop.exec();
    drain();

    if (!failure.isEmpty())
        throw UpdateError(failure);
    // Only the transfer time-out aborts without a failure of ours.
    if (reply->error() == QNetworkReply::OperationCanceledError)
        throw UpdateError(QStringLiteral("The update server did not answer in time."), true);
    if (total > 0 && received < total && status() >= 200 && status() <= 299)
        throw UpdateError(QStringLiteral("The download broke off before it was complete."));
    if (status() != 0 && (status() < 200 || status() > 299))
        throw UpdateError(QStringLiteral("The update server answered %1 %2.")
                              .arg(status())
                              .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
    if (reply->error() != QNetworkReply::NoError)
        throw UpdateError(reply->errorString(), status() == 0);
}

} // namespace

// ---- Versions ---------------------------------------------------------------

QList<QString> version_parts(const QString& version) {
    const QString text = version.trimmed().toLower();
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == u'v')
        ++start;
    QList<QString> parts;
    for (const QStringView part : QStringView(text).mid(start).split(u'.')) {
        QString digits;
        for (const QChar c : part) {
            if (c >= u'0' && c <= u'9')
                digits.append(c);
        }
        parts.append(without_leading_zeros(digits));
    }
    return parts;
}

int compare_versions(const QString& a, const QString& b) {
    const QList<QString> left = version_parts(a);
    const QList<QString> right = version_parts(b);
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        if (const int order = compare_digits(left.value(i), right.value(i)); order != 0)
            return order;
    }
    return 0;
}

bool is_newer_version(const QString& candidate, const QString& current) {
    return compare_versions(candidate, current) > 0;
}

// ---- Manifest ---------------------------------------------------------------

UpdateInfo parse_update_manifest(const QByteArray& document) {
    const QByteArray bytes = document.startsWith(UTF8_BOM) ? document.mid(UTF8_BOM.size()) : document;
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw UpdateError(QStringLiteral("The update manifest could not be read: %1.").arg(error.errorString()));
    if (!parsed.isObject())
        throw UpdateError(QStringLiteral("The update manifest could not be read: it is not a JSON object."));
    const QJsonObject manifest = parsed.object();
    UpdateInfo info;
    info.version = manifest_text(manifest, QStringLiteral("version"));
    info.installer_url = manifest_text(manifest, QStringLiteral("installer_url"));
    info.notes = manifest_text(manifest, QStringLiteral("notes"));
    info.sha256 = manifest_text(manifest, QStringLiteral("sha256")).toLower();
    if (info.version.isEmpty() || info.installer_url.isEmpty())
        throw UpdateError(MISSING_FIELDS);
    return info;
}

// ---- Addresses --------------------------------------------------------------

QString address_refusal(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("The update address is not a valid web address: %1").arg(url.toString());
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("https") || (scheme == QStringLiteral("http") && is_loopback_host(url.host())))
        return QString();
    return QStringLiteral("Refused to connect to %1: updates are only fetched over a secure (HTTPS) connection.")
        .arg(url.toDisplayString());
}

QString redirect_refusal(const QUrl& from, const QUrl& to) {
    if (!address_refusal(to).isEmpty())
        return QStringLiteral("Refused a redirect to %1: updates are only fetched over a secure (HTTPS) connection.")
            .arg(to.toDisplayString());
    if (from.scheme().toLower() == QStringLiteral("https") && to.scheme().toLower() != QStringLiteral("https"))
        return QStringLiteral("Refused a redirect from a secure (HTTPS) address to an insecure one: %1")
            .arg(to.toDisplayString());
    return QString();
}

QString manifest_url() {
    return manifest_override().value_or(UPDATE_MANIFEST_URL);
}

void set_manifest_url_override(const std::optional<QString>& url) {
    manifest_override() = url;
}

QByteArray user_agent() {
    return (QString(APP_NAME).remove(u' ') + u'/' + APP_VERSION).toUtf8();
}

// ---- File names -------------------------------------------------------------

bool is_plain_installer_name(const QString& name) {
    if (name.size() <= 4 || name.size() > 128 || !name.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
        return false;
    if (name.contains(QStringLiteral("..")) || name.front() == u'.' || name.front().isSpace())
        return false;
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (const QChar c : name) {
        const QChar::Category category = c.category();
        if (forbidden.contains(c) || category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            return false;
    }
    // Windows opens these devices whatever the extension ("NUL.exe", "com1.exe").
    static const QSet<QString> reserved = [] {
        QSet<QString> names = {QStringLiteral("CON"),   QStringLiteral("PRN"),    QStringLiteral("AUX"),
                               QStringLiteral("NUL"),   QStringLiteral("CONIN$"), QStringLiteral("CONOUT$"),
                               QStringLiteral("CLOCK$")};
        for (int i = 0; i <= 9; ++i) {
            names.insert(QStringLiteral("COM%1").arg(i));
            names.insert(QStringLiteral("LPT%1").arg(i));
        }
        return names;
    }();
    return !reserved.contains(name.section(u'.', 0, 0).trimmed().toUpper());
}

QString installer_file_name(const QUrl& url, const QString& version) {
    // Split before decoding, so an encoded separator stays inside the last segment.
    const QString last = url.path(QUrl::FullyEncoded).section(u'/', -1);
    const QString decoded = QUrl::fromPercentEncoding(last.toUtf8());
    if (is_plain_installer_name(decoded))
        return decoded;
    QString reduced;
    for (const QChar c : version) {
        const bool ascii_alnum = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        if (ascii_alnum || c == u'-' || (c == u'.' && !reduced.isEmpty() && !reduced.endsWith(u'.')))
            reduced.append(c);
    }
    // Cut to length before the trailing dots go, or the cut could leave one
    // before ".exe" ("v1..exe", which is no plain name).
    reduced.truncate(40);
    while (reduced.endsWith(u'.'))
        reduced.chop(1);
    return QStringLiteral("Tressvane_Setup_v") + reduced + QStringLiteral(".exe");
}

std::optional<int> download_percentage(qint64 received, qint64 total) {
    if (total <= 0)
        return std::nullopt;
    return int(std::min<qint64>(100, std::max<qint64>(0, received) * 100 / total));
}

// ---- Transfers --------------------------------------------------------------

UpdateInfo fetch_update_info(const QString& url, const TransferLimits& limits) {
    if (url.trimmed().isEmpty())
        throw UpdateError(NOT_CONNECTED);
    QByteArray document;
    run_get(QUrl(url.trimmed(), QUrl::StrictMode), limits, {{QByteArrayLiteral("Accept"), MANIFEST_ACCEPT}},
            [&document](const QByteArray& chunk, qint64, qint64) { document.append(chunk); });
    return parse_update_manifest(document);
}

QString download_installer(const UpdateInfo& info, const ProgressCallback& progress, const TransferLimits& limits) {
    // Without a usable digest the file could never be verified: nothing is fetched.
    const QString expected = info.sha256.trimmed().toLower();
    if (!is_sha256_hex(expected))
        throw UpdateError(VERIFICATION_FAILED);
    const QUrl url(info.installer_url.trimmed(), QUrl::StrictMode);
    if (const QString refusal = address_refusal(url); !refusal.isEmpty())
        throw UpdateError(refusal);

    // A fresh folder of our own (owner-only on Unix): no name in it can be
    // pre-planted, and removing it on failure removes every partial byte.
    QTemporaryDir folder(
        QDir(QDir::tempPath()).filePath(QString::fromLatin1(DOWNLOAD_FOLDER_PREFIX) + QStringLiteral("XXXXXX")));
    if (!folder.isValid())
        throw UpdateError(QStringLiteral("Could not create a folder for the download: %1").arg(folder.errorString()));
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString path = folder.filePath(installer_file_name(url, info.version));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw UpdateError(QStringLiteral("Could not create the installer file: %1").arg(file.errorString()));
        QCryptographicHash digest(QCryptographicHash::Sha256);
        run_get(url, limits, {}, [&](const QByteArray& chunk, qint64 total, qint64 received) {
            if (file.write(chunk) != chunk.size())
                throw UpdateError(QStringLiteral("Could not write the installer file: %1").arg(file.errorString()));
            digest.addData(chunk);
            if (progress)
                progress(received, total);
        });
        if (!file.flush())
            throw UpdateError(QStringLiteral("Could not write the installer file: %1").arg(file.errorString()));
        file.close();
        if (QString::fromLatin1(digest.result().toHex()) != expected)
            throw UpdateError(VERIFICATION_FAILED);
    }
    folder.setAutoRemove(false);
    return path;
}

// ---- Starting the installer -------------------------------------------------

ProcessStarter platform_process_starter() {
#ifdef Q_OS_WIN
    // Detached: the installer outlives us and inherits none of our handles.
    return [](const QString& program, const QString& working_folder) {
        return QProcess::startDetached(program, {}, working_folder);
    };
#else
    return {};
#endif
}

ProcessStarter set_process_starter(ProcessStarter starter) {
    ProcessStarter previous = std::move(process_starter());
    process_starter() = std::move(starter);
    return previous;
}

void launch_installer(const QString& path) {
    const QFileInfo file(path);
    if (!file.isFile())
        throw UpdateError(QStringLiteral("The installer file was not found: %1").arg(QDir::toNativeSeparators(path)));
    const ProcessStarter& starter = process_starter();
    if (!starter)
        throw UpdateError(ONLY_WINDOWS);
    if (!starter(QDir::toNativeSeparators(file.absoluteFilePath()), QDir::toNativeSeparators(file.absolutePath())))
        throw UpdateError(QStringLiteral("The installer could not be started: %1")
                              .arg(QDir::toNativeSeparators(file.absoluteFilePath())));
}

} // namespace tvx
