#include "update_manager.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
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
#include <memory>

namespace tvx {

namespace {

const QString NOT_CONNECTED = QStringLiteral("The update service has not been connected yet. Add the hosted update "
                                             "manifest URL to UPDATE_MANIFEST_URL in app_info.");
const QString MISSING_FIELDS = QStringLiteral("The update manifest is missing version or installer_url.");
const QString VERIFICATION_FAILED = QStringLiteral("The downloaded installer failed its security verification.");
const QString ONLY_WINDOWS = QStringLiteral("The Tressvane installer can only run on Windows.");

const QByteArray MANIFEST_ACCEPT = QByteArrayLiteral("application/json, application/octet-stream, */*");
const QByteArray UTF8_BOM = QByteArrayLiteral("\xEF\xBB\xBF");

// No value means the built-in address applies. A blank string is still an override, and
// fetch_update_info then answers with NOT_CONNECTED.
std::optional<QString>& manifest_override() {
    static std::optional<QString> url;
    return url;
}

// Filled with the platform's starter on first use. An empty function means that nothing can be
// started here, which launch_installer reports.
ProcessStarter& process_starter() {
    static ProcessStarter starter = platform_process_starter();
    return starter;
}

// "007" becomes "7", and both "000" and "" become "". Zero thus has a single form, which
// compare_digits relies on when it goes by length.
QString without_leading_zeros(const QString& digits) {
    qsizetype start = 0;
    while (start < digits.size() && digits.at(start) == u'0')
        ++start;
    return digits.mid(start);
}

// Digit strings without leading zeros: the longer is the larger, else the first difference decides.
int compare_digits(const QString& a, const QString& b) {
    // "10" beats "9" because it has more digits, although plain text order would put "9" last.
    // This holds only while leading zeros are stripped beforehand.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    // At equal length, text order and numeric order agree for the digits 0 to 9. The result may be
    // any signed number, so it is narrowed to -1, 0 or 1.
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool is_ascii_digit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Without leading zeros the digits compare as numbers of any length.
bool is_numeric_identifier(const QString& identifier) {
    return !identifier.isEmpty() && std::all_of(identifier.begin(), identifier.end(), is_ascii_digit);
}

// Pre-release identifiers: numbers by value, below any word; words in character order.
int compare_identifiers(const QString& a, const QString& b) {
    const bool a_number = is_numeric_identifier(a);
    const bool b_number = is_numeric_identifier(b);
    if (a_number && b_number)
        return compare_digits(a, b);
    if (a_number != b_number)
        return a_number ? -1 : 1;
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool is_loopback_host(const QString& host) {
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

// Accepts lower-case digits only, so callers lower-case the digest first. The 64 digits stand for
// the 32 bytes of a SHA-256 value; an empty digest is refused here.
bool is_sha256_hex(const QString& digest) {
    if (digest.size() != 64)
        return false;
    return std::all_of(digest.begin(), digest.end(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

// Trimmed of whitespace and of U+FEFF, the invisible mark editors leave. Qt's
// JSON reader drops that mark (raw, not escaped) at the start of a string, so
// without this a value starting with two of them would not read back the same.
QString trimmed_text(const QString& text) {
    auto invisible = [](QChar c) { return c.isSpace() || c == QChar(0xFEFF); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && invisible(text.at(begin)))
        ++begin;
    while (end > begin && invisible(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString manifest_text(const QJsonObject& manifest, const QString& key) {
    const QJsonValue value = manifest.value(key);
    switch (value.type()) {
    case QJsonValue::String: {
        const QString text = value.toString();
        // An escaped lone surrogate reads, but could never be written back or shown.
        if (!text.isValidUtf16())
            throw UpdateError(
                QStringLiteral("The update manifest could not be read: \"%1\" is not valid text.").arg(key));
        return trimmed_text(text);
    }
    case QJsonValue::Double:
        // The JSON reader keeps no written form: 1.10 would become "1.1" and 2.0 "2".
        throw UpdateError(
            QStringLiteral("The update manifest could not be read: \"%1\" is a number, not text.").arg(key));
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        // null, arrays and objects carry no usable text.
        return QString();
    }
}

// Rounds down to whole units, so 1536 KiB reads "1 MiB". Anything under 1 KiB is raised to "1 KiB"
// so that a message never speaks of 0.
QString size_text(qint64 bytes) {
    if (bytes >= 1024 * 1024)
        return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
    return QStringLiteral("%1 KiB").arg(std::max<qint64>(1, bytes / 1024));
}

// Receives one body piece: the piece, the announced total (0 when unknown) and the bytes so far.
using ChunkHandler = std::function<void(const QByteArray& chunk, qint64 total, qint64 received)>;

bool is_redirect_status(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What one request of a transfer shares with the next after a redirect.
struct Transfer {
    QNetworkAccessManager& manager;
    const TransferLimits& limits;
    const QList<QPair<QByteArray, QByteArray>>& headers;
    const QString& too_slow;
    const ChunkHandler& on_chunk;
    QElapsedTimer elapsed; // since the first request: the deadline covers every hop
};

// One request run to its end in a local event loop. Returns the address a
// redirect points to (not yet checked), or nothing once the body was handed
// to the chunk handler. Throws UpdateError.
std::optional<QUrl> run_request(Transfer& transfer, const QUrl& url) {
    // Checked at every hop, so no path through the redirects reaches an address we refuse.
    if (const QString refusal = address_refusal(url); !refusal.isEmpty())
        throw UpdateError(refusal);
    const TransferLimits& limits = transfer.limits;
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", user_agent());
    for (const auto& [name, value] : transfer.headers)
        request.setRawHeader(name, value);
    // Redirects come back to us: each hop is checked and counted here, so an
    // HTTPS address cannot hand over to plain HTTP or to a file.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(limits.timeout_ms);

    QNetworkReply* reply = transfer.manager.get(request);
    const std::unique_ptr<QNetworkReply> owned_reply(reply);
    QEventLoop loop;
    QString failure;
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
    auto check_deadline = [&] {
        if (transfer.elapsed.elapsed() > transfer_deadline_ms(limits, total, received))
            fail(transfer.too_slow);
    };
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
                transfer.on_chunk(chunk, total, received);
            } catch (const UpdateError& error) {
                fail(error.message());
            } catch (const std::exception& error) {
                fail(QString::fromUtf8(error.what()));
            }
            check_deadline();
        }
    };

    QObject::connect(reply, &QNetworkReply::readyRead, &loop, drain);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A worker thread asked to stop (the window is closing) ends its transfer,
    // and so does the deadline while the server sends nothing at all.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (QThread::currentThread()->isInterruptionRequested())
            fail(QStringLiteral("The transfer was cancelled."));
        check_deadline();
    });
    watch.start(100);
    if (!reply->isFinished())
        loop.exec();
    drain();

    if (!failure.isEmpty())
        throw UpdateError(failure);
    // Only the transfer time-out aborts without a failure of ours.
    if (reply->error() == QNetworkReply::OperationCanceledError)
        throw UpdateError(QStringLiteral("The update server did not answer in time."), true);
    if (is_redirect_status(status())) {
        const QByteArray location = reply->rawHeader("Location").trimmed();
        if (!location.isEmpty())
            return url.resolved(QUrl::fromEncoded(location));
    }
    if (total > 0 && received < total && status() >= 200 && status() <= 299)
        throw UpdateError(QStringLiteral("The download broke off before it was complete."));
    if (status() != 0 && (status() < 200 || status() > 299))
        throw UpdateError(QStringLiteral("The update server answered %1 %2.")
                              .arg(status())
                              .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
    if (reply->error() != QNetworkReply::NoError)
        throw UpdateError(reply->errorString(), status() == 0);
    return std::nullopt;
}

// One GET run to its end on the calling thread. Only addresses (and
// redirects) that address_refusal allows are contacted, at most MAX_REDIRECTS
// hops; the body never exceeds what was announced or the limit, and the whole
// transfer ends by its deadline (with `too_slow` as the message). Throws UpdateError.
void run_get(const QUrl& url, const TransferLimits& limits, const QList<QPair<QByteArray, QByteArray>>& headers,
             const QString& too_slow, const ChunkHandler& on_chunk) {
    QNetworkAccessManager manager;
    Transfer transfer{manager, limits, headers, too_slow, on_chunk, {}};
    transfer.elapsed.start();
    QUrl current = url;
    for (int redirects = 0;; ++redirects) {
        const std::optional<QUrl> next = run_request(transfer, current);
        if (!next)
            return;
        if (const QString refusal = redirect_refusal(current, *next); !refusal.isEmpty())
            throw UpdateError(refusal);
        if (redirects == MAX_REDIRECTS)
            throw UpdateError(TOO_MANY_REDIRECTS);
        current = *next;
    }
}

} // namespace

// ---- Versions ---------------------------------------------------------------

VersionKey version_key(const QString& version) {
    QString text = version.trimmed().toLower();
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == u'v')
        ++start;
    text = text.mid(start).section(u'+', 0, 0);
    qsizetype core_end = 0;
    while (core_end < text.size() && (is_ascii_digit(text.at(core_end)) || text.at(core_end) == u'.'))
        ++core_end;

    VersionKey key;
    for (const QStringView part : QStringView(text).left(core_end).split(u'.'))
        key.core.append(without_leading_zeros(part.toString()));
    // "1.2" and "1.2.0" are the same version, so they get the same key.
    while (!key.core.isEmpty() && key.core.last().isEmpty())
        key.core.removeLast();

    QStringView rest = QStringView(text).mid(core_end);
    if (rest.startsWith(u'-') || rest.startsWith(u'.'))
        rest = rest.mid(1);
    if (rest.isEmpty())
        return key;
    for (const QStringView identifier : rest.split(u'.')) {
        const QString word = identifier.toString();
        if (!is_numeric_identifier(word)) {
            key.pre_release.append(word);
            continue;
        }
        // "007" is 7; "000" stays "0", as "" would read as a word.
        const QString number = without_leading_zeros(word);
        key.pre_release.append(number.isEmpty() ? QStringLiteral("0") : number);
    }
    return key;
}

int compare_versions(const QString& a, const QString& b) {
    const VersionKey left = version_key(a);
    const VersionKey right = version_key(b);
    for (qsizetype i = 0; i < std::max(left.core.size(), right.core.size()); ++i) {
        if (const int order = compare_digits(left.core.value(i), right.core.value(i)); order != 0)
            return order;
    }
    // A release is above its own pre-releases (1.2.0-rc1 comes before 1.2.0).
    if (left.pre_release.isEmpty() != right.pre_release.isEmpty())
        return left.pre_release.isEmpty() ? 1 : -1;
    for (qsizetype i = 0; i < std::min(left.pre_release.size(), right.pre_release.size()); ++i) {
        if (const int order = compare_identifiers(left.pre_release.at(i), right.pre_release.at(i)); order != 0)
            return order;
    }
    const qsizetype a_size = left.pre_release.size();
    const qsizetype b_size = right.pre_release.size();
    return a_size == b_size ? 0 : (a_size < b_size ? -1 : 1);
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
    // Only these two are required. A missing digest passes here, so a check can still announce the
    // version; download_installer is what refuses it.
    if (info.version.isEmpty() || info.installer_url.isEmpty())
        throw UpdateError(MISSING_FIELDS);
    return info;
}

QByteArray update_manifest_document(const UpdateInfo& info) {
    QJsonObject manifest{{QStringLiteral("version"), info.version},
                         {QStringLiteral("installer_url"), info.installer_url}};
    if (!info.notes.isEmpty())
        manifest.insert(QStringLiteral("notes"), info.notes);
    if (!info.sha256.isEmpty())
        manifest.insert(QStringLiteral("sha256"), info.sha256);
    return QJsonDocument(manifest).toJson();
}

// ---- Addresses --------------------------------------------------------------

QString address_refusal(const QUrl& url) {
    // An address without a host, such as a relative one or a local file path, ends here before its
    // scheme is looked at.
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("The update address is not a valid web address: %1").arg(url.toString());
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("https") || (scheme == QStringLiteral("http") && is_loopback_host(url.host())))
        return QString();
    return QStringLiteral("Refused to connect to %1: updates are only fetched over a secure (HTTPS) connection.")
        .arg(url.toDisplayString());
}

QString redirect_refusal(const QUrl& from, const QUrl& to) {
    const QString scheme = to.scheme().toLower();
    if (scheme != QStringLiteral("https") && scheme != QStringLiteral("http"))
        return REDIRECT_NOT_WEB;
    if (!address_refusal(to).isEmpty())
        return QStringLiteral("Refused a redirect to %1: updates are only fetched over a secure (HTTPS) connection.")
            .arg(to.toDisplayString());
    if (from.scheme().toLower() == QStringLiteral("https") && to.scheme().toLower() != QStringLiteral("https"))
        return QStringLiteral("Refused a redirect from a secure (HTTPS) address to an insecure one: %1")
            .arg(to.toDisplayString());
    return QString();
}

// As the default argument of fetch_update_info it is evaluated anew at each call, so an override
// set later still takes effect.
QString manifest_url() {
    return manifest_override().value_or(UPDATE_MANIFEST_URL);
}

// Passing no value brings the built-in address back.
void set_manifest_url_override(const std::optional<QString>& url) {
    manifest_override() = url;
}

QByteArray user_agent() {
    // Spaces are removed because a space would end the product name within the header.
    return (QString(APP_NAME).remove(u' ') + u'/' + APP_VERSION).toUtf8();
}

// ---- File names -------------------------------------------------------------

bool is_plain_installer_name(const QString& name) {
    // ".exe" alone has four characters and is refused for having no base name. The length test
    // also makes the later front() calls valid, as they need a non-empty name.
    if (name.size() <= 4 || name.size() > 128 || !name.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
        return false;
    if (name.contains(QStringLiteral("..")) || name.front() == u'.' || name.front().isSpace())
        return false;
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (const QChar c : name) {
        const QChar::Category category = c.category();
        // Format characters include the right-to-left override, which can make a name display with
        // a different ending than it has.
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
    // Only the text before the first dot counts, without surrounding spaces: "nul .tar.exe"
    // reduces to "NUL" and is refused, while "console.exe" passes.
    return !reserved.contains(name.section(u'.', 0, 0).trimmed().toUpper());
}

QString installer_file_name(const QUrl& url, const QString& version) {
    // Split before decoding, so an encoded separator stays inside the last segment.
    const QString last = url.path(QUrl::FullyEncoded).section(u'/', -1);
    // "a%2Fb.exe" decodes to "a/b.exe", whose slash fails the name check, so the built name below
    // is used. A path ending in "/" gives an empty segment and takes the same way.
    const QString decoded = QUrl::fromPercentEncoding(last.toUtf8());
    if (is_plain_installer_name(decoded))
        return decoded;
    QString reduced;
    // A dot is kept only after some other character, so "..1..2 beta" becomes "1.2beta" and no
    // ".." can arise.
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
    // At most 17 + 40 + 4 = 61 characters, within the limit for a plain name. A version that
    // reduces to nothing gives "Tressvane_Setup_v.exe", which is still a plain name.
    return QStringLiteral("Tressvane_Setup_v") + reduced + QStringLiteral(".exe");
}

std::optional<int> download_percentage(qint64 received, qint64 total) {
    if (total <= 0)
        return std::nullopt;
    // Rounds down, so 999 of 1000 bytes is 99 and 100 appears only when everything has arrived.
    // Values outside 0 to 100 are clamped.
    return int(std::min<qint64>(100, std::max<qint64>(0, received) * 100 / total));
}

// ---- Transfers --------------------------------------------------------------

qint64 transfer_deadline_ms(const TransferLimits& limits, qint64 announced, qint64 received) {
    const qint64 size = std::max<qint64>({0, announced, received});
    const qint64 scaled =
        limits.slowest_bytes_per_second > 0 ? size * 1000 / limits.slowest_bytes_per_second : qint64(0);
    return std::max(limits.min_total_ms, scaled);
}

UpdateInfo fetch_update_info(const QString& url, const TransferLimits& limits) {
    if (url.trimmed().isEmpty())
        throw UpdateError(NOT_CONNECTED);
    QByteArray document;
    run_get(QUrl(url.trimmed(), QUrl::StrictMode), limits, {{QByteArrayLiteral("Accept"), MANIFEST_ACCEPT}},
            CHECK_TOO_SLOW, [&document](const QByteArray& chunk, qint64, qint64) { document.append(chunk); });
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
        run_get(url, limits, {}, DOWNLOAD_TOO_SLOW, [&](const QByteArray& chunk, qint64 total, qint64 received) {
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
        // True means that the process was started, and says nothing about how the installation
        // ends.
        return QProcess::startDetached(program, {}, working_folder);
    };
#else
    return {};
#endif
}

ProcessStarter set_process_starter(ProcessStarter starter) {
    // Moves the old starter out before the new one goes in, so the caller can put it back later.
    // Setting an empty one makes launch_installer throw ONLY_WINDOWS.
    ProcessStarter previous = std::move(process_starter());
    process_starter() = std::move(starter);
    return previous;
}

void launch_installer(const QString& path) {
    const QFileInfo file(path);
    // False for a folder as well as for a missing path. Tested before the starter, so a missing
    // file is reported as such on every platform.
    if (!file.isFile())
        throw UpdateError(QStringLiteral("The installer file was not found: %1").arg(QDir::toNativeSeparators(path)));
    const ProcessStarter& starter = process_starter();
    if (!starter)
        throw UpdateError(ONLY_WINDOWS);
    // The path is absolute, so it does not depend on the working folder passed along, which is the
    // installer's own folder.
    if (!starter(QDir::toNativeSeparators(file.absoluteFilePath()), QDir::toNativeSeparators(file.absolutePath())))
        throw UpdateError(QStringLiteral("The installer could not be started: %1")
                              .arg(QDir::toNativeSeparators(file.absoluteFilePath())));
}

} // namespace tvx
