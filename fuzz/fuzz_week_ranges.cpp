// Week-range texts of the titration editor ("3", "3-6", "weeks 3 through 6")
// and the stored week numbers behind them. Input lines: the typed text, a
// stored first week, a stored last week.
#include "fuzz_support.h"

#include "rules/schedule_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList f = tvx_fuzz::fields(data, size, 3);
    const QString detail = f.mid(0, 3).join(QStringLiteral(" | "));

    if (const std::optional<rules::WeekRange> range = rules::parse_week_range_text(f.at(0))) {
        TVX_FUZZ_CHECK(range->first >= 1 && range->last >= range->first, detail);
        // The editable form reads back as the same range.
        const QString input = rules::format_week_input(range->first, range->last);
        TVX_FUZZ_CHECK(rules::parse_week_range_text(input) == range, detail + QStringLiteral(" -> ") + input);
        TVX_FUZZ_CHECK(rules::format_week_range(range->first, range->last).startsWith(QStringLiteral("Week")), detail);
    }

    // Stored weeks of any kind give a range of whole weeks from week 1 on.
    const rules::WeekRange bounds = rules::week_bounds(f.at(1), f.at(2));
    TVX_FUZZ_CHECK(bounds.first >= 1 && bounds.last >= bounds.first, detail);
    const QString input = rules::format_week_input(f.at(1), f.at(2));
    TVX_FUZZ_CHECK(rules::parse_week_range_text(input) == std::optional<rules::WeekRange>(bounds),
                   detail + QStringLiteral(" -> ") + input);

    // A whole number is the text read as an integer, or as a real without a fraction.
    if (const std::optional<qint64> whole = rules::whole_number(f.at(1))) {
        bool integer = false;
        bool real = false;
        const QString typed = f.at(1).trimmed();
        const qint64 as_integer = typed.toLongLong(&integer);
        const double as_real = typed.toDouble(&real);
        TVX_FUZZ_CHECK((integer && as_integer == *whole) || (real && double(*whole) == as_real), detail);
    }
    return 0;
}
