/*
 * Picks an emoji for a category by looking for known words anywhere in its lower-cased text. Both
 * lookups stop at the first hit, so the order of their rules decides when several fit, and both
 * fall back to the same sign. Their rules are separate: "Skin" gets a green heart from one and
 * sparkles from the other.
 */
#include "formats/icons.h"

#include <initializer_list>

namespace formats {

QString get_icon(const QString& category) {
    const QString c = category.toLower();
    auto any = [&](std::initializer_list<const char*> words) {
        for (const char* w : words) {
            if (c.contains(QLatin1String(w)))
                return true;
        }
        return false;
    };
    if (any({"fat", "glp", "appetite"}))
        return QStringLiteral("🩷");
    if (any({"skin", "hair", "repair"}))
        return QStringLiteral("💚");
    if (any({"sleep"}))
        return QStringLiteral("💜");
    if (any({"mood", "calm", "cognitive"}))
        return QStringLiteral("💙");
    if (any({"energy", "mitochondria"}))
        return QStringLiteral("🧡");
    if (any({"inflammation"}))
        return QStringLiteral("💛");
    return QStringLiteral("🧬");
}

QString get_library_icon(const QString& category, bool catalogue) {
    struct Key {
        const char* key;
        const char* icon;
        bool catalogue_only;
    };
    // "Healing & Skin" gets the green heart because Healing stands before Skin, so the place of a
    // new row matters.
    static const Key keys[] = {
        {"Fat Loss", "🩷", false},  {"Growth Hormone", "💪", false}, {"Healing", "💚", false},
        {"Skin", "✨", false},         {"Cognitive", "💙", false},      {"Sleep", "💜", false},
        {"Mood", "🌸", false},         {"Sexual", "🔥", false},         {"Energy", "🧡", false},
        {"Immune", "🛡️", false}, {"Vitamin", "💊", false},        {"Anti-Aging", "⏳", false},
        {"Longevity", "⏳", true},     {"Reconstitution", "💧", false},
    };
    const QString c = category.toLower();
    for (const Key& k : keys) {
        // Without the flag "Longevity" ends at the fallback, while "Anti-Aging & Longevity" has
        // its hourglass from the earlier row either way.
        if (k.catalogue_only && !catalogue)
            continue;
        if (c.contains(QString::fromUtf8(k.key).toLower()))
            return QString::fromUtf8(k.icon);
    }
    return QStringLiteral("🧬");
}

} // namespace formats
