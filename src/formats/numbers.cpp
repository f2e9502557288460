/*
 * Reads numbers out of typed or stored values and prints them in fixed, locale-free forms. Reading
 * goes through one parser, with a finite filter on top for callers that need an amount. Printing
 * rests on one fixed-point routine: rounding parses its digits back, and the short form trims them
 * before units, counts and calculator results are built on it. The stored form stands apart, since
 * it must give back the same double rather than a rounded one.
 */
#include "formats/numbers.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace formats {

namespace {

// Text or a number, finite or not; nothing when there is nothing or no number.
std::optional<double> any_number(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (holds_number(value))
        return value.toDouble();
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

} // namespace

// A value held as a number is not blank, 0 included, because its text has digits.
bool is_blank(const QVariant& value) {
    return !value.isValid() || value.isNull() || value.toString().trimmed().isEmpty();
}

bool holds_number(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    // A bool lands here too and is then read as text; "true" is no number, so it gives nothing.
    default:
        return false;
    }
}

std::optional<double> read_number(const QVariant& value) {
    const std::optional<double> number = any_number(value);
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    return number;
}

double safe_float(const QVariant& value, double default_value, Blank blank) {
    if (blank == Blank::Zero) {
        if (is_blank(value))
            return 0.0;
        const std::optional<double> number = read_number(value);
        if (!number)
            return default_value;
        // -0.0 equals 0.0, so this drops the sign of a negative zero.
        return *number == 0.0 ? 0.0 : *number;
    }
    return read_number(value).value_or(default_value);
}

QString fixed_text(double value, int decimals) {
    // printf rounds the same way but follows the C locale, which Qt sets from
    // the user's environment, and would print 2,5 on a German desktop;
    // to_chars never looks at the locale.
    char buffer[400];
    // The buffer holds the longest case: a sign, 309 digits before the point, the point and 20
    // decimals make 331 characters. The clamp on decimals keeps that bound.
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, std::clamp(decimals, 0, 20));
    if (written.ec != std::errc())
        return QString::number(value, 'g', 15);
    return QString::fromLatin1(buffer, static_cast<qsizetype>(written.ptr - buffer));
}

double round_half_even(double value, int decimals) {
    if (!std::isfinite(value))
        return value;
    // Through the digits: scaling by a power of ten first would round twice.
    bool ok = false;
    // The digits come from the exact binary value: 2.675 is held slightly below that, so two
    // decimals give 2.67.
    const double rounded = fixed_text(value, decimals).toDouble(&ok);
    return ok ? rounded : value;
}

QString fmt_num(const QVariant& value, int decimals) {
    // Read without the finite filter: a stored infinity prints as a dash, not as 0.
    const double number = any_number(value).value_or(0.0);
    if (!std::isfinite(number))
        return QStringLiteral("—");
    // The bound keeps the cast well inside 64 bits, and the cast turns -0.0 into plain 0. Larger
    // whole numbers take the path below, which trims them to the same form.
    if (number == std::trunc(number) && std::fabs(number) < 9e15)
        return QString::number(static_cast<qlonglong>(number));
    QString text = fixed_text(number, decimals);
    // Only zeros after a point may go: 99.6 at 0 decimals is "100" and must not shrink to "1".
    // With a point, 2.999 at 2 decimals goes from "3.00" through "3." to "3".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A small negative ends up here: -0.001 gives "-0.00", which the trimming leaves as "-0".
    if (text == QStringLiteral("-0"))
        text = QStringLiteral("0");
    return text;
}

QString amount_text(const QVariant& amount, const QString& unit, int decimals) {
    const QString number = fmt_num(amount, decimals);
    const QString written = unit.trimmed();
    return written.isEmpty() ? number : number + QLatin1Char(' ') + written;
}

QString percent_text(double percent) {
    // The finite test comes first because a NaN would pass through the clamp and has no valid
    // conversion to int. 62.5 gives 62, the even neighbour, and -3 gives 0.
    const double shown = std::isfinite(percent) ? std::clamp(round_half_even(percent), 0.0, 100.0) : 0.0;
    return QString::number(static_cast<int>(shown)) + QLatin1Char('%');
}

QString plural_noun(double count, const QString& noun) {
    static const QStringList measures = {QStringLiteral("mg"),  QStringLiteral("mcg"), QStringLiteral("ml"),
                                         QStringLiteral("g"),   QStringLiteral("kg"),  QStringLiteral("iu"),
                                         QStringLiteral("oz"),  QStringLiteral("l"),   QStringLiteral("units"),
                                         QStringLiteral("each")};
    const QString word = noun.trimmed();
    // The empty test must stay ahead of back(), which needs a character. A word already ending in
    // "s", or in something other than a letter such as a closing bracket, is left alone.
    if (word.isEmpty() || count == 1.0 || measures.contains(word.toLower()) || word.endsWith(QLatin1Char('s')) ||
        !word.back().isLetter())
        return word;
    static const QStringList sibilant = {QStringLiteral("x"), QStringLiteral("ch"), QStringLiteral("sh"),
                                         QStringLiteral("z")};
    // "box" becomes "boxes" and "patch" becomes "patches"; other nouns just take an "s".
    const bool es = std::any_of(sibilant.cbegin(), sibilant.cend(),
                                [&word](const QString& end) { return word.endsWith(end, Qt::CaseInsensitive); });
    return word + (es ? QStringLiteral("es") : QStringLiteral("s"));
}

QString counted(double count, const QString& noun) {
    // The trim removes the blank left behind when the noun is empty.
    return (fmt_num(count) + QLatin1Char(' ') + plural_noun(count, noun)).trimmed();
}

QString file_size_text(qint64 size) {
    if (size < 1024)
        return QStringLiteral("%1 bytes").arg(size);
    // The steps are powers of 1024, so 1536 bytes print as "1.5 KB".
    if (size < 1048576)
        return QStringLiteral("%1 KB").arg(double(size) / 1024.0, 0, 'f', 1);
    return QStringLiteral("%1 MB").arg(double(size) / 1048576.0, 0, 'f', 2);
}

std::optional<double> calc_value(const QString& text, double fallback) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return fallback;
    bool ok = false;
    const double number = trimmed.toDouble(&ok);
    // "inf" and "nan" parse successfully, so success alone does not make the number usable.
    if (ok)
        return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    if (std::isinf(number))
        return std::nullopt; // too large for a double
    // Too small for a double: the number it is nearest to is 0.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    // Only text the parser refused gets this far, so well-formed digits here mean underflow, as in
    // "1e-400"; "abc" does not match and takes the fallback.
    if (decimal.match(trimmed).hasMatch())
        return 0.0;
    return fallback;
}

QString calc_num(double value, int decimals) {
    return fmt_num(value, decimals);
}

QString stored_number(double value) {
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    // Shortest round-trip digits, then placed the way the saved files have
    // always written them: fixed point while the decimal point falls within
    // 16 digits, exponent form beyond.
    char buffer[64];
    // The sign is left out here and put back at the end from the sign bit, so -0.0 keeps its minus
    // as "-0.0".
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    const QString scientific = QString::fromLatin1(buffer, static_cast<qsizetype>(written.ptr - buffer));
    const qsizetype e = scientific.indexOf(QLatin1Char('e'));
    QString digits = scientific.left(e);
    digits.remove(QLatin1Char('.'));
    const int exponent = scientific.mid(e + 1).toInt();
    const int point = exponent + 1; // digits before the decimal point
    const int count = static_cast<int>(digits.size());
    QString text;
    // 0.25 has digits "25" and point 0, giving "0.25"; 12.5 has "125" and point 2, giving "12.5";
    // 10 has "1" and point 2, so one zero and ".0" are added. 0.0001 has point -3 and is the last
    // power of ten kept in fixed form; 1e-05 has -4.
    if (point > -4 && point <= 16) {
        if (point <= 0)
            text = QStringLiteral("0.") + QString(-point, QLatin1Char('0')) + digits;
        else if (point >= count)
            text = digits + QString(point - count, QLatin1Char('0')) + QStringLiteral(".0");
        else
            text = digits.left(point) + QLatin1Char('.') + digits.mid(point);
    } else {
        text = digits.left(1);
        if (count > 1)
            text += QLatin1Char('.') + digits.mid(1);
        // The exponent is padded to at least two digits: "1e-05", but "1e+100".
        text += (exponent < 0 ? QStringLiteral("e-") : QStringLiteral("e+")) +
                QStringLiteral("%1").arg(std::abs(exponent), 2, 10, QLatin1Char('0'));
    }
    return std::signbit(value) ? QLatin1Char('-') + text : text;
}

} // namespace formats
