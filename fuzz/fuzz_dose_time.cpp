// Dose-time texts: the list a schedule stores, each time normalised for the
// slot guard, and the injection-site list beside them.
#include "fuzz_support.h"

#include "database/schedules.h"
#include "formats/times.h"

#include <QTime>

namespace {

// The length test demands two-digit hours: "08:00" passes, "8:00" does not, and "24:00" fails as a
// time.
bool is_clock_time(const QString& text) {
    return text.size() == 5 && text.at(2) == QLatin1Char(':') &&
           QTime::fromString(text, QStringLiteral("HH:mm")).isValid();
}

void check_normal_form(const QString& input) {
    const QString once = db::normalized_time(input);
    const QString twice = db::normalized_time(once);
    const QString detail = QStringLiteral("\"%1\" -> \"%2\" -> \"%3\"").arg(input, once, twice);
    // The slot guard compares normal forms: a second pass must change nothing.
    TVX_FUZZ_CHECK(twice == once, detail);
    // Full stops count for nothing.
    TVX_FUZZ_CHECK(db::normalized_time(input + QLatin1Char('.')) == once, detail);
    if (is_clock_time(once)) {
        TVX_FUZZ_CHECK(db::normalized_time(QLatin1Char(' ') + input.toUpper() + QLatin1Char(' ')) == once, detail);
    } else {
        TVX_FUZZ_CHECK(once == once.simplified(), detail);
        TVX_FUZZ_CHECK(!once.contains(QLatin1Char('.')), detail);
        TVX_FUZZ_CHECK(once.toLower() == once, detail);
    }
}

// The one time reader: what the store normalises, the board sorts by and the
// editor shows are the same time.
void check_one_reader(const QString& input) {
    const QString normal = db::normalized_time(input);
    const std::optional<QTime> time = formats::parse_time_of_day(input);
    const std::optional<int> minutes = formats::minutes_after_midnight(input);
    const std::optional<int> sort = formats::minutes_after_midnight(input, formats::BareHour::Accepted);
    const QString detail = QStringLiteral("\"%1\" -> \"%2\"").arg(input, normal);
    TVX_FUZZ_CHECK(time.has_value() == is_clock_time(normal), detail);
    TVX_FUZZ_CHECK(minutes.has_value() == time.has_value(), detail);
    if (time) {
        TVX_FUZZ_CHECK(time->isValid() && time->second() == 0, detail);
        TVX_FUZZ_CHECK(time->toString(QStringLiteral("HH:mm")) == normal, detail);
        TVX_FUZZ_CHECK(*minutes == time->hour() * 60 + time->minute(), detail);
        // The normal form reads back as the same time.
        TVX_FUZZ_CHECK(formats::parse_time_of_day(normal) == time, detail);
        TVX_FUZZ_CHECK(sort == minutes, detail);
    } else if (sort) {
        // Only a bare hour is a time to the board and not to the store.
        TVX_FUZZ_CHECK(*sort % 60 == 0 && *sort < 24 * 60, detail);
        TVX_FUZZ_CHECK(normal.size() <= 2 && normal.toInt() * 60 == *sort, detail);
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
    check_one_reader(input);
    const QStringList times = db::parse_schedule_dose_times(input);
    check_list(times, true, input);
    for (const QString& time : times)
        check_normal_form(time);
    check_list(db::_parse_injection_sites(input), false, input);
    return 0;
}
