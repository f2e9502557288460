// The update manifest as a server (or anyone on the way) might send it: it is
// read or refused with a message; what is read is what a publisher can write
// back (numbers are refused, as their written form is lost in reading), and the
// installer's file name taken from its address is always a plain name inside
// our own folder.
#include "fuzz_support.h"

#include "update_manager.h"

#include <QJsonDocument>
#include <QJsonObject>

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

    // No known key of an accepted manifest was a number.
    const QByteArray bytes = document.startsWith("\xEF\xBB\xBF") ? document.mid(3) : document;
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    for (const char* key : {"version", "installer_url", "notes", "sha256"})
        TVX_FUZZ_CHECK(!object.value(QLatin1String(key)).isDouble(), QString::fromUtf8(document));

    // Written back in the manifest's form, it reads the same.
    const QByteArray written = tvx::update_manifest_document(info);
    tvx::UpdateInfo again;
    try {
        again = tvx::parse_update_manifest(written);
    } catch (const tvx::UpdateError& error) {
        tvx_fuzz::fail("the written manifest reads",
                       error.message() + QStringLiteral(" <- ") + QString::fromUtf8(written));
    }
    TVX_FUZZ_CHECK(again.version == info.version && again.installer_url == info.installer_url &&
                       again.notes == info.notes && again.sha256 == info.sha256,
                   QString::fromUtf8(written));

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
