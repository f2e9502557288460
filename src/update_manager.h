#pragma once

#include "app_info.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <stdexcept>

// The update check and the verified installer download. Everything here
// blocks the calling thread; the UpdateController runs it on worker threads.
namespace tvx {

// A failure the user is told about as it is (bad manifest, network, file system, verification).
class UpdateError : public std::runtime_error {
public:
    explicit UpdateError(const QString& message, bool unreachable = false)
        : std::runtime_error(message.toStdString()), m_message(message), m_unreachable(unreachable) {}
    const QString& message() const { return m_message; }
    // The server was never reached (no network, name not found, no answer in
    // time); the message is then the network layer's own text.
    bool unreachable() const { return m_unreachable; }

private:
    QString m_message;
    bool m_unreachable = false;
};

// What the manifest announces: values converted to text and trimmed, the digest lower-cased.
struct UpdateInfo {
    QString version;
    QString installer_url;
    QString notes;
    QString sha256;
};

// --- Pure pieces (no network, no files) -------------------------------------

// The number parts a version text compares by: trimmed, lower-cased, leading
// "v"s dropped, split at "."; each part keeps only its ASCII digits, in order,
// without leading zeros ("" is 0). Digits stay text, so any length compares
// correctly ("3-beta4" → "34").
QList<QString> version_parts(const QString& version);
// -1, 0 or 1 as `a` is below, equal to or above `b` (missing parts count as 0).
int compare_versions(const QString& a, const QString& b);
// True when the candidate is above the current version.
bool is_newer_version(const QString& candidate, const QString& current = APP_VERSION);

// Reads a manifest document (UTF-8 JSON object); throws UpdateError with the
// message the user sees when it is not JSON, not an object, or lacks
// "version" or "installer_url".
UpdateInfo parse_update_manifest(const QByteArray& document);

// Why an address may not be fetched, or empty when it may: HTTPS only; plain
// HTTP only to a literal loopback address (the test suite's own server).
QString address_refusal(const QUrl& url);
// Why a redirect may not be followed, or empty: the target must be allowed on
// its own, and a secure address never hands over to an insecure one.
QString redirect_refusal(const QUrl& from, const QUrl& to);

// A name that can be created as it is inside our own folder: no separators,
// no "..", no control or format characters, no reserved device name, ends in ".exe".
bool is_plain_installer_name(const QString& name);
// The installer's file name: the last segment of the address's path, decoded,
// when it is a plain installer name; otherwise "Tressvane_Setup_v{version}.exe"
// with the version reduced to ASCII letters, digits, dots and hyphens.
QString installer_file_name(const QUrl& url, const QString& version);

// The progress bar's value for bytes so far of a total; no value without a total.
std::optional<int> download_percentage(qint64 received, qint64 total);

// --- Transfers ---------------------------------------------------------------

struct TransferLimits {
    int timeout_ms = 0;   // no connection or read may stay silent longer
    qint64 max_bytes = 0; // the most a response may carry, announced or not
};
inline constexpr TransferLimits MANIFEST_LIMITS{15000, 1024 * 1024};
inline constexpr TransferLimits INSTALLER_LIMITS{30000, qint64(512) * 1024 * 1024};
inline constexpr int TRANSFER_CHUNK_BYTES = 131072;
inline constexpr int MAX_REDIRECTS = 10;

// The manifest address checks use: the build's UPDATE_MANIFEST_URL unless a
// test replaced it (tests never reach the outside network).
QString manifest_url();
void set_manifest_url_override(const std::optional<QString>& url);

// "Tressvane/1.1.7".
QByteArray user_agent();

// Reads the manifest at the address (blank: "not been connected yet").
UpdateInfo fetch_update_info(const QString& url = manifest_url(), const TransferLimits& limits = MANIFEST_LIMITS);

// Bytes so far and the announced total (0 without a Content-Length).
using ProgressCallback = std::function<void(qint64 received, qint64 total)>;

// Prefix of the private folders downloads are written to, under the temporary folder.
inline constexpr const char* DOWNLOAD_FOLDER_PREFIX = "Tressvane-update-";

// Downloads the installer into a fresh private folder under the temporary
// folder and verifies its SHA-256 digest; returns the file's path. On any
// failure nothing is left behind. A thread interruption request cancels it.
QString download_installer(const UpdateInfo& info, const ProgressCallback& progress = {},
                           const TransferLimits& limits = INSTALLER_LIMITS);

// --- Starting the installer --------------------------------------------------

// Starts a program without waiting for it, in the given working folder; true when it started.
using ProcessStarter = std::function<bool(const QString& program, const QString& working_folder)>;
// The platform's starter: QProcess::startDetached on Windows, none elsewhere.
ProcessStarter platform_process_starter();
// Replaces the starter launch_installer uses (tests record instead of starting); returns the previous one.
ProcessStarter set_process_starter(ProcessStarter starter);

// Starts the installer as a separate process; throws UpdateError when it
// cannot (no such file, not Windows, the system refused).
void launch_installer(const QString& path);

} // namespace tvx

Q_DECLARE_METATYPE(tvx::UpdateInfo)
