// The update check's version order: a manifest version and ours, as any server
// might write them. The order must be a real order, or an update could be
// offered and then refused (or offered again after installing).
#include "fuzz_support.h"

#include "update_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList lines = tvx_fuzz::fields(data, size, 3);
    const QString& a = lines.at(0);
    const QString& b = lines.at(1);
    const QString& c = lines.at(2);
    const QString pair = a + QStringLiteral(" | ") + b;

    const int ab = tvx::compare_versions(a, b);
    TVX_FUZZ_CHECK(ab >= -1 && ab <= 1, pair);
    TVX_FUZZ_CHECK(tvx::compare_versions(a, a) == 0, a);
    TVX_FUZZ_CHECK(tvx::compare_versions(b, a) == -ab, pair);
    TVX_FUZZ_CHECK(tvx::is_newer_version(a, b) == (ab > 0), pair);
    // Equal parts mean equal versions, and the parts hold digits only.
    if (tvx::version_parts(a) == tvx::version_parts(b))
        TVX_FUZZ_CHECK(ab == 0, pair);
    for (const QString& part : tvx::version_parts(a)) {
        for (const QChar ch : part)
            TVX_FUZZ_CHECK(ch >= QLatin1Char('0') && ch <= QLatin1Char('9'), a);
        TVX_FUZZ_CHECK(!part.startsWith(QLatin1Char('0')), a);
    }
    // Transitive: a ≥ b and b ≥ c give a ≥ c.
    const int bc = tvx::compare_versions(b, c);
    if (ab >= 0 && bc >= 0)
        TVX_FUZZ_CHECK(tvx::compare_versions(a, c) >= 0, pair + QStringLiteral(" | ") + c);
    return 0;
}
