#include "ui/tools/calculator_common.h"

#include "ui/common/card_screen.h"
#include "ui/common/display.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QFrame>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTime>
#include <QTimeZone>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace ui {

std::optional<double> calc_value(const QString& text, double fallback) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return fallback;
    bool ok = false;
    const double number = trimmed.toDouble(&ok);
    if (ok)
        return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    if (std::isinf(number))
        return std::nullopt; // too large for a double
    // Too small for a double: the number it is nearest to is 0.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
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
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    const QString scientific = QString::fromLatin1(buffer, static_cast<qsizetype>(written.ptr - buffer));
    const qsizetype e = scientific.indexOf(QLatin1Char('e'));
    QString digits = scientific.left(e);
    digits.remove(QLatin1Char('.'));
    const int exponent = scientific.mid(e + 1).toInt();
    const int point = exponent + 1; // digits before the decimal point
    const int count = static_cast<int>(digits.size());
    QString text;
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
        text += (exponent < 0 ? QStringLiteral("e-") : QStringLiteral("e+")) +
                QStringLiteral("%1").arg(std::abs(exponent), 2, 10, QLatin1Char('0'));
    }
    return std::signbit(value) ? QLatin1Char('-') + text : text;
}

QString saved_time_text(const QString& saved_at) {
    // Date and time read apart: read together they would be taken as local
    // time, and a stored UTC time that falls in the local spring-forward gap
    // would not exist.
    const QString head = saved_at.left(19);
    const QDate date = QDate::fromString(head.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(head.mid(10), QStringLiteral(" HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return saved_at;
    // The database writes UTC; the user reads the clock on the wall.
    const QDateTime utc(date, time, QTimeZone::utc());
    return utc.toLocalTime().toString(QStringLiteral("MM/dd/yy hh:mm AP"));
}

namespace {

// Where the JSON value starting at `pos` ends, in text already known to be valid JSON.
qsizetype value_end(const QString& text, qsizetype pos) {
    int depth = 0;
    bool in_string = false;
    for (qsizetype i = pos; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (in_string) {
            if (ch == QLatin1Char('\\'))
                ++i;
            else if (ch == QLatin1Char('"')) {
                in_string = false;
                if (depth == 0)
                    return i + 1;
            }
            continue;
        }
        if (ch == QLatin1Char('"'))
            in_string = true;
        else if (ch == QLatin1Char('{') || ch == QLatin1Char('['))
            ++depth;
        else if (ch == QLatin1Char('}') || ch == QLatin1Char(']')) {
            if (depth == 0)
                return i;
            if (--depth == 0)
                return i + 1;
        } else if (depth == 0 && (ch == QLatin1Char(',') || ch.isSpace()))
            return i;
    }
    return text.size();
}

qsizetype skip_blanks(const QString& text, qsizetype pos) {
    while (pos < text.size() && text.at(pos).isSpace())
        ++pos;
    return pos;
}

// One JSON value in its text form: a string as its contents, anything else as written.
QString value_text(const QString& json) {
    if (!json.startsWith(QLatin1Char('"')))
        return json;
    const QJsonDocument wrapped = QJsonDocument::fromJson((QLatin1Char('[') + json + QLatin1Char(']')).toUtf8());
    return wrapped.array().at(0).toString();
}

} // namespace

QString saved_inputs_text(const QString& inputs) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(inputs.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return inputs;
    // QJsonObject sorts its keys; the line keeps the order the calculator wrote.
    QList<QPair<QString, QString>> members;
    qsizetype pos = skip_blanks(inputs, 0) + 1; // past the opening brace
    while (true) {
        pos = skip_blanks(inputs, pos);
        if (pos >= inputs.size() || inputs.at(pos) == QLatin1Char('}'))
            break;
        const qsizetype key_end = value_end(inputs, pos);
        const QString key = value_text(inputs.mid(pos, key_end - pos));
        pos = skip_blanks(inputs, key_end) + 1; // past the colon
        pos = skip_blanks(inputs, pos);
        const qsizetype end = value_end(inputs, pos);
        const QString value = value_text(inputs.mid(pos, end - pos));
        pos = skip_blanks(inputs, end);
        if (pos < inputs.size() && inputs.at(pos) == QLatin1Char(','))
            ++pos;
        // A repeated key keeps its first place and takes the later value.
        bool seen = false;
        for (auto& member : members) {
            if (member.first == key) {
                member.second = value;
                seen = true;
            }
        }
        if (!seen)
            members.append({key, value});
    }
    QStringList parts;
    for (const auto& [key, value] : members)
        parts << key + QStringLiteral(": ") + value;
    return parts.join(QStringLiteral("  •  "));
}

QVBoxLayout* scroll_column(QWidget* tab, int spacing) {
    auto* outer = new QVBoxLayout(tab);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(tab);
    scroll->setObjectName(QStringLiteral("CalcScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* host = new QWidget(scroll);
    host->setObjectName(QStringLiteral("CalcColumn"));
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(4, 12, 4, 12);
    column->setSpacing(spacing);
    scroll->setWidget(host);
    outer->addWidget(scroll);
    return column;
}

QFrame* calc_card(const QString& title, const QString& subtitle, QWidget* parent) {
    QFrame* frame = card(QStringLiteral("CalcCard"), parent);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(22, 20, 22, 20);
    layout->setSpacing(10);
    layout->addWidget(text_label(title, QStringLiteral("CalcTitle"), frame));
    if (!subtitle.isEmpty())
        layout->addWidget(text_label(subtitle, QStringLiteral("CalcSubtitle"), frame));
    return frame;
}

QVBoxLayout* card_layout_of(QFrame* card) {
    return qobject_cast<QVBoxLayout*>(card->layout());
}

} // namespace ui
