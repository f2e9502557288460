/*
 * Turns stored calculator entries into text for display and builds the scrolling column and cards
 * that hold calculator content. A saved JSON object is parsed once to prove it valid, then its raw
 * text is walked again by small position-based scanners, which rely on that check and do no error
 * handling of their own. Text that cannot be converted comes back unchanged. On the layout side, a
 * column is made on a bare tab, and a card's own layout can be fetched again later to add more
 * below its heading.
 */
#include "ui/tools/calculator_common.h"

#include "formats/dates.h"
#include "ui/common/card_parts.h"
#include "ui/common/layout_helpers.h"

#include <QDate>
#include <QDateTime>
#include <QFrame>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QList>
#include <QPair>
#include <QScrollArea>
#include <QTime>
#include <QTimeZone>
#include <QVBoxLayout>

namespace ui {

QString saved_time_text(const QString& saved_at) {
    // The database writes UTC; the user reads the clock on the wall.
    const QDateTime local = formats::local_time_of_stored_utc(saved_at);
    return local.isValid() ? formats::date_time_text(local) : saved_at;
}

namespace {

// Where the JSON value starting at `pos` ends, in text already known to be valid JSON.
qsizetype value_end(const QString& text, qsizetype pos) {
    // Counts open brackets: for [1,[2]] the depth runs 1, 2, 1, 0, and the position just after the
    // last bracket is returned.
    int depth = 0;
    bool in_string = false;
    for (qsizetype i = pos; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        // Inside a string, brackets and commas are plain text, and a backslash skips the next
        // character so that an escaped quote does not end the string.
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
            // A closing bracket at depth 0 belongs to the enclosing object: in {"a":5}, scanning
            // from the 5 at position 5 stops at 6 and leaves the brace unread.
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
    // Wrapped in an array so that the parser, which expects a document, decodes the escapes of a
    // lone string.
    const QJsonDocument wrapped = QJsonDocument::fromJson((QLatin1Char('[') + json + QLatin1Char(']')).toUtf8());
    return wrapped.array().at(0).toString();
}

} // namespace

QString saved_inputs_text(const QString& inputs) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(inputs.toUtf8(), &error);
    // Empty text also fails to parse, so it is returned as it came.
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
    // {"a":1,"b":[2, 3],"a":4} gives "a: 4  •  b: [2, 3]"; nested values stay raw JSON.
    QStringList parts;
    for (const auto& [key, value] : members)
        parts << key + QStringLiteral(": ") + value;
    return parts.join(QStringLiteral("  •  "));
}

// The tab must not have a layout yet, since a widget accepts only one. Callers fill the returned
// inner layout, not the tab's own.
QVBoxLayout* scroll_column(QWidget* tab, int spacing) {
    auto* outer = new QVBoxLayout(tab);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(tab);
    scroll->setObjectName(QStringLiteral("CalcScroll"));
    // Keeps the host as wide as the viewport where its minimum size allows; this matters because
    // there is no horizontal scroll bar.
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

// Null when the card's layout is missing or is not a QVBoxLayout; the card itself must not be
// null.
QVBoxLayout* card_layout_of(QFrame* card) {
    return qobject_cast<QVBoxLayout*>(card->layout());
}

} // namespace ui
