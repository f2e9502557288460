// The update check's version order: a manifest version and ours, as any server
// might write them. The order must be a real order, or an update could be
// offered and then refused (or offered again after installing), and a
// pre-release must come before its release.
#include "fuzz_support.h"

#include "update_manager.h"

namespace {

bool digits_only(const QString& text) {
    for (const QChar ch : text) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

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
    // Equal versions, and only those, have equal keys.
    const tvx::VersionKey key = tvx::version_key(a);
    TVX_FUZZ_CHECK((key == tvx::version_key(b)) == (ab == 0), pair);
    // The core holds numbers without leading zeros and no trailing zero.
    for (const QString& part : key.core) {
        TVX_FUZZ_CHECK(digits_only(part), a);
        TVX_FUZZ_CHECK(!part.startsWith(QLatin1Char('0')), a);
    }
    TVX_FUZZ_CHECK(key.core.isEmpty() || !key.core.last().isEmpty(), a);
    for (const QString& identifier : key.pre_release) {
        if (!identifier.isEmpty() && digits_only(identifier))
            TVX_FUZZ_CHECK(identifier == QStringLiteral("0") || !identifier.startsWith(QLatin1Char('0')), a);
    }
    // A pre-release comes before the release of its core, and build metadata never counts.
    if (!key.pre_release.isEmpty()) {
        const QString release = key.core.isEmpty() ? QStringLiteral("0") : key.core.join(QLatin1Char('.'));
        TVX_FUZZ_CHECK(tvx::compare_versions(a, release) < 0, a + QStringLiteral(" | ") + release);
    }
    if (a == a.trimmed() && !a.contains(QLatin1Char('+')))
        TVX_FUZZ_CHECK(tvx::compare_versions(a + QStringLiteral("+") + b, a) == 0, pair);
    // Transitive: a ≥ b and b ≥ c give a ≥ c, and likewise for ≤.
    const int bc = tvx::compare_versions(b, c);
    if (ab >= 0 && bc >= 0)
        TVX_FUZZ_CHECK(tvx::compare_versions(a, c) >= 0, pair + QStringLiteral(" | ") + c);
    if (ab <= 0 && bc <= 0)
        TVX_FUZZ_CHECK(tvx::compare_versions(a, c) <= 0, pair + QStringLiteral(" | ") + c);
    return 0;
}
