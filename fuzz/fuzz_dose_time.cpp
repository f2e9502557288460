// Dose-time texts: the list a schedule stores, each time normalised for the
// slot guard, and the injection-site list beside them.
#include "fuzz_support.h"

#include "database/schedules.h"

#include <QTime>

namespace {

// The length test demands two-digit hours: "08:00" passes, "8:00" does not, and "24:00" fails as a
// time.
bool is_clock_time(const QString& text) {
    return text.size() == 5 && text.at(2) == QLatin1Char(':') &&
           QTime::fromString(text, QStringLiteral("HH:mm")).isValid();
}

void check_normal_form(const QString& input) {
    const QString once = db::_normalized_time(input);
    const QString twice = db::_normalized_time(once);
    const QString detail = QStringLiteral("\"%1\" -> \"%2\" -> \"%3\"").arg(input, once, twice);
    // The slot guard compares normal forms: a second pass must change nothing.
    TVX_FUZZ_CHECK(twice == once, detail);
    // Full stops count for nothing.
    TVX_FUZZ_CHECK(db::_normalized_time(input + QLatin1Char('.')) == once, detail);
    // A recognised time must survive upper-casing and outer spaces. Other text is not held to
    // that, since a letter such as ß upper-cases to SS and does not come back.
    if (is_clock_time(once)) {
        TVX_FUZZ_CHECK(db::_normalized_time(QLatin1Char(' ') + input.toUpper() + QLatin1Char(' ')) == once, detail);
    } else {
        // Unrecognised text must come out trimmed, with single inner spaces, no full stops and in
        // lower case.
        TVX_FUZZ_CHECK(once == once.simplified(), detail);
        TVX_FUZZ_CHECK(!once.contains(QLatin1Char('.')), detail);
        TVX_FUZZ_CHECK(once.toLower() == once, detail);
    }
}

// The flag marks lists that stand for "none" with a single empty string, as dose times do;
// injection sites may simply be empty. Qt treats null and empty strings as equal, so either form
// matches.
void check_list(const QStringList& pieces, bool one_empty_when_none, const QString& input) {
    if (one_empty_when_none && pieces == QStringList{QString()})
        return;
    TVX_FUZZ_CHECK(!pieces.isEmpty() || !one_empty_when_none, input);
    for (const QString& piece : pieces) {
        TVX_FUZZ_CHECK(!piece.isEmpty(), input);
        TVX_FUZZ_CHECK(piece == piece.trimmed(), input + QStringLiteral(" / ") + piece);
        TVX_FUZZ_CHECK(!piece.contains(QLatin1Char(',')), input + QStringLiteral(" / ") + piece);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString input = tvx_fuzz::text(data, size);
    check_normal_form(input);
    const QStringList times = db::_parse_schedule_dose_times(input);
    check_list(times, true, input);
    // The pieces are checked too, since the whole text may hold commas and never reach the clock
    // branch.
    for (const QString& time : times)
        check_normal_form(time);
    check_list(db::_parse_injection_sites(input), false, input);
    return 0;
}
