#include "formats/times.h"

#include <QStringList>

namespace formats {

namespace {

// Minutes after midnight of text already cleaned, or -1. Each accepted form
// has its own shape, so reading the shape once and checking the ranges of the
// form it names gives what trying the forms in turn would give. The board runs
// this for every slot: no regular expressions, no copies.
int cleaned_minutes(QStringView text, BareHour bare_hour) {
    const qsizetype size = text.size();
    qsizetype at = 0;
    auto number = [&](int& out) {
        const qsizetype begin = at;
        out = 0;
        while (at < size && at - begin < 3 && text.at(at) >= QLatin1Char('0') && text.at(at) <= QLatin1Char('9'))
            out = out * 10 + (text.at(at++).unicode() - '0');
        return at - begin >= 1 && at - begin <= 2;
    };
    int hour = 0;
    int minute = -1;
    int second = -1;
    if (!number(hour))
        return -1;
    if (at < size && text.at(at) == QLatin1Char(':')) {
        ++at;
        if (!number(minute))
            return -1;
        if (at < size && text.at(at) == QLatin1Char(':')) {
            ++at;
            if (!number(second))
                return -1;
        }
    }
    const qsizetype blank_start = at;
    while (at < size && text.at(at).isSpace())
        ++at;
    const bool blanks = at > blank_start;
    int meridiem = 0; // 1 = AM, 2 = PM
    if (size - at == 2 && text.at(at + 1) == QLatin1Char('m')) {
        if (text.at(at) == QLatin1Char('a'))
            meridiem = 1;
        else if (text.at(at) == QLatin1Char('p'))
            meridiem = 2;
        if (meridiem)
            at += 2;
    }
    if (at != size)
        return -1;

    const int minutes = minute < 0 ? 0 : minute;
    if (minutes > 59)
        return -1;
    if (meridiem) {
        // No form has seconds together with AM/PM.
        if (second >= 0 || hour < 1 || hour > 12)
            return -1;
        hour = hour % 12 + (meridiem == 2 ? 12 : 0);
    } else if (blanks || hour > 23 || second > 61) {
        return -1;
    } else if (minute < 0 && bare_hour == BareHour::Refused) {
        // "HH:MM" and "HH:MM:SS" need their minutes.
        return -1;
    }
    return hour * 60 + minutes;
}

// "08:05": the board sorts and matches by this text, so no locale and no copies.
QString clock_24h(int hour, int minute) {
    const QChar out[5] = {QChar(u'0' + hour / 10), QChar(u'0' + hour % 10), QLatin1Char(':'), QChar(u'0' + minute / 10),
                          QChar(u'0' + minute % 10)};
    return QString(out, 5);
}

} // namespace

QString cleaned_time_text(const QString& text) {
    // Full stops go before the blanks are settled: "Bedtime ." must come out
    // as "bedtime", never "bedtime " (which a second pass would change again,
    // letting the duplicate guard of the board miss a slot already taken).
    QString cleaned = text.toLower();
    cleaned.remove(QLatin1Char('.'));
    return std::move(cleaned).simplified();
}

std::optional<int> minutes_after_midnight(const QString& text, BareHour bare_hour) {
    const int minutes = cleaned_minutes(cleaned_time_text(text), bare_hour);
    if (minutes < 0)
        return std::nullopt;
    return minutes;
}

std::optional<QTime> parse_time_of_day(const QString& text, BareHour bare_hour) {
    const std::optional<int> minutes = minutes_after_midnight(text, bare_hour);
    if (!minutes)
        return std::nullopt;
    return QTime(*minutes / 60, *minutes % 60);
}

QString normalized_time(const QString& value) {
    QString cleaned = cleaned_time_text(value);
    if (cleaned.isEmpty())
        return {};
    const int minutes = cleaned_minutes(cleaned, BareHour::Refused);
    if (minutes < 0)
        return cleaned;
    return clock_24h(minutes / 60, minutes % 60);
}

QString time_24h_text(const QTime& time) {
    return time.isValid() ? clock_24h(time.hour(), time.minute()) : QString();
}

QString time_of_day_text(const QTime& time) {
    return time.isValid() ? time.toString(time_field_format()) : QString();
}

QString written_time_text(const QString& stored) {
    QStringList pieces;
    for (const QString& piece : stored.split(QLatin1Char(','))) {
        const QString written = piece.trimmed();
        if (written.isEmpty())
            continue;
        const std::optional<QTime> time = parse_time_of_day(written);
        pieces.append(time ? time_of_day_text(*time) : written);
    }
    return pieces.join(QStringLiteral(", "));
}

QString time_field_format() {
    return QStringLiteral("h:mm AP");
}

} // namespace formats
