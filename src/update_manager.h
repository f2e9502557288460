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

// What the manifest announces: values as text, trimmed (of U+FEFF too), the digest lower-cased.
struct UpdateInfo {
    QString version;
    QString installer_url;
    QString notes;
    QString sha256;
};

// --- Pure pieces (no network, no files) -------------------------------------

// A version text as the update check orders it, by semantic-versioning
// precedence with some leniency: trimmed, lower-cased, leading "v"s dropped,
// build metadata (from the first "+") ignored. The core is the leading run of
// digits and dots ("1.2.0"); what follows, less one "-" or ".", is the
// pre-release ("1.2.0-rc.1", "1.2.0rc1" and "2.rc1" all have one).
struct VersionKey {
    // The core's numbers as ASCII digits without leading zeros ("" is 0),
    // trailing zeros dropped, so equal versions have equal keys ("1.2" and "1.2.0").
    QList<QString> core;
    // The pre-release identifiers split at "."; numeric ones without leading
    // zeros. Empty for a release.
    QList<QString> pre_release;
    bool operator==(const VersionKey&) const = default;
};
VersionKey version_key(const QString& version);
// -1, 0 or 1 as `a` is below, equal to or above `b`: the core numbers first
// (missing parts count as 0), then a release above any of its pre-releases,
// then the identifiers from the left (numbers numerically and below words,
// words in character order), the longer list winning when all are equal.
int compare_versions(const QString& a, const QString& b);
// True when the candidate is above the current version.
bool is_newer_version(const QString& candidate, const QString& current = APP_VERSION);

// Reads a manifest document (UTF-8 JSON object); throws UpdateError with the
// message the user sees when it is not JSON, not an object, gives a number
// for a text, holds text that is not valid Unicode, or lacks "version" or
// "installer_url".
UpdateInfo parse_update_manifest(const QByteArray& document);
// The manifest document a publisher writes for these values, every value as
// text and empty optional ones left out. Values as parse_update_manifest
// gives them read back unchanged.
QByteArray update_manifest_document(const UpdateInfo& info);

// Why an address may not be fetched, or empty when it may: HTTPS only; plain
// HTTP only to a literal loopback address (the test suite's own server).
QString address_refusal(const QUrl& url);
// Why a redirect may not be followed, or empty: the target must be allowed on
// its own, and a secure address never hands over to an insecure one.
QString redirect_refusal(const QUrl& from, const QUrl& to);
// What a chain of more than MAX_REDIRECTS redirects ends with.
inline const QString TOO_MANY_REDIRECTS = QStringLiteral("The update server sent too many redirects.");
// A redirect to something other than a web address (file:, ftp:, ...).
inline const QString REDIRECT_NOT_WEB =
    QStringLiteral("The update server redirected to an address Tressvane does not download from.");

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
    // The whole transfer must end within min_total_ms, or within the time
    // its size takes at slowest_bytes_per_second when that is longer; a
    // server sending a byte now and then never ends a download otherwise.
    qint64 min_total_ms = 5 * 60 * 1000;
    qint64 slowest_bytes_per_second = 50 * 1000;
};
// A manifest is small: two minutes are plenty even on a poor line.
inline constexpr TransferLimits MANIFEST_LIMITS{15000, 1024 * 1024, 2 * 60 * 1000};
inline constexpr TransferLimits INSTALLER_LIMITS{30000, qint64(512) * 1024 * 1024};
inline constexpr int TRANSFER_CHUNK_BYTES = 131072;
inline constexpr int MAX_REDIRECTS = 10;

// How long the whole transfer may take, in milliseconds, for the size that
// is known: the announced length, or the bytes received so far when that is
// larger or nothing was announced (a fast transfer earns its own time).
qint64 transfer_deadline_ms(const TransferLimits& limits, qint64 announced, qint64 received);
// What a transfer past its deadline ends with.
inline const QString DOWNLOAD_TOO_SLOW = QStringLiteral("The download took too long and was stopped.");
inline const QString CHECK_TOO_SLOW = QStringLiteral("The update server took too long to answer the check.");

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
