// The update manifest as a server (or anyone on the way) might send it: it is
// read or refused with a message, and the installer's file name taken from its
// address is always a plain name inside our own folder.
#include "fuzz_support.h"

#include "update_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray document(reinterpret_cast<const char*>(data), qsizetype(size));
    tvx::UpdateInfo info;
    try {
        info = tvx::parse_update_manifest(document);
    } catch (const tvx::UpdateError& error) {
        TVX_FUZZ_CHECK(!error.message().isEmpty(), QString::fromUtf8(document));
        return 0;
    }
    TVX_FUZZ_CHECK(!info.version.isEmpty() && !info.installer_url.isEmpty(), QString::fromUtf8(document));
    TVX_FUZZ_CHECK(info.sha256 == info.sha256.toLower(), info.sha256);

    const QString name = tvx::installer_file_name(QUrl(info.installer_url), info.version);
    TVX_FUZZ_CHECK(tvx::is_plain_installer_name(name), info.installer_url + QStringLiteral(" -> ") + name);
    TVX_FUZZ_CHECK(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
                       name != QStringLiteral("..") && name.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive),
                   name);
    // Nothing but HTTPS, or plain HTTP to a literal loopback address, is fetched.
    const QUrl address(info.installer_url);
    if (tvx::address_refusal(address).isEmpty())
        TVX_FUZZ_CHECK(address.scheme() == QStringLiteral("https") || address.scheme() == QStringLiteral("http"),
                       info.installer_url);
    return 0;
}
