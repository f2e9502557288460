// Weekday codes as stored in schedule_days ("MON,WED,FRI", hand-edited lists
// with blanks or lower case): the days the schedule engine moves to and the
// labels the screens show must name the same days.
#include "fuzz_support.h"

#include "database/schedules.h"
#include "rules/schedule_texts.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString codes = tvx_fuzz::text(data, size);
    QSet<int> chosen;
    for (const QString& code : codes.split(QLatin1Char(','))) {
        const qsizetype index = db::WEEKDAY_CODES.indexOf(code.trimmed().toUpper());
        if (index >= 0)
            chosen.insert(int(index) + 1);
    }

    // From every weekday, the engine moves to the next chosen one (or a day on
    // when none is chosen).
    const db::Record schedule{{QStringLiteral("schedule_days"), codes}};
    QSet<int> reached;
    for (int offset = 0; offset < 7; ++offset) {
        const QDate base = QDate(2030, 1, 7).addDays(offset); // a Monday, then on
        const QDate next = db::_next_dose_date_after(schedule, base);
        TVX_FUZZ_CHECK(next.isValid() && next > base, codes);
        if (chosen.isEmpty())
            TVX_FUZZ_CHECK(next == base.addDays(1), codes);
        reached.insert(next.dayOfWeek());
    }
    if (!chosen.isEmpty())
        TVX_FUZZ_CHECK(reached == chosen, codes);

    // The screens label the same days, in week order.
    if (!chosen.isEmpty()) {
        QStringList labels;
        for (int i = 0; i < rules::WEEKDAY_OPTIONS.size(); ++i) {
            TVX_FUZZ_CHECK(rules::WEEKDAY_OPTIONS.at(i).code == db::WEEKDAY_CODES.at(i), codes);
            if (chosen.contains(i + 1))
                labels.append(rules::WEEKDAY_OPTIONS.at(i).label);
        }
        const QString shown = rules::format_schedule_days(codes);
        TVX_FUZZ_CHECK(shown == labels.join(QLatin1Char(' ')), codes + QStringLiteral(" -> ") + shown);
    }
    return 0;
}
