/*
 * Turns stored values into the numbers, texts and states that screens show, and supplies a few
 * small shared widgets. Numbers are read in layers: parse_number reads the value, finite_number
 * drops infinities and NaN, and safe_float and safe_float_home choose what replaces a missing
 * number. The expiry and discard states share date_status and differ only in window and wording.
 * Unreadable input gives a fallback or the stored text, not an error.
 */
#include "ui/common/display.h"
#include "ui/common/layout_parts.h"

#include "clock.h"

#include <QLabel>
#include <QLayout>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace ui {

namespace {

// Parses text or a number; nullopt when there is nothing or no number.
std::optional<double> parse_number(const QVariant& value) {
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

bool is_blank(const QVariant& value) {
    return !value.isValid() || value.isNull() || value.toString().trimmed().isEmpty();
}

// Returns a state and the text to show; the state is empty when the date is blank or unreadable.
// With a window of 30, a date 19 days ahead is "soon" and one 31 days ahead "ok". Today counts as
// 0 days, so it is "soon", not yet "expired".
DateStatus date_status(const QVariant& iso_date, int window_days, const QString& past_text,
                       const QString& days_suffix) {
    if (is_blank(iso_date))
        return {QString(), QStringLiteral("Not set")};
    const QString text = iso_date.toString().trimmed();
    const QDate date = QDate::fromString(text, Qt::ISODate);
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    // Both checks are needed. Qt's ISO parser also accepts a date followed by a time, which the
    // pattern refuses, while the pattern alone would let 2024-02-30 through.
    if (!date.isValid() || !iso.match(text).hasMatch())
        return {QString(), iso_date.toString()};
    const qint64 days = tvx::today().daysTo(date);
    const QString shown = pretty_date(text);
    if (days < 0)
        return {QStringLiteral("expired"), shown + QStringLiteral("  ") + past_text};
    if (days <= window_days)
        return {QStringLiteral("soon"), shown + QStringLiteral("  ⚠️ ") + QString::number(days) + days_suffix};
    return {QStringLiteral("ok"), shown};
}

} // namespace

// A bool is not counted as a number: parse_number then reads its text, "true" or "false", and
// finds none.
bool holds_number(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

namespace {

// "inf" and "nan" (which Qt's parser takes) are no amounts: a screen reading
// them would carry an infinite dose into syringe units and stock.
std::optional<double> finite_number(const QVariant& value) {
    const std::optional<double> number = parse_number(value);
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    return number;
}

} // namespace

double safe_float(const QVariant& value, double default_value) {
    return finite_number(value).value_or(default_value);
}

// Unlike safe_float, a blank value gives 0 here; the default is only for text that is present but
// not a finite number.
double safe_float_home(const QVariant& value, double default_value) {
    if (is_blank(value))
        return 0.0;
    const std::optional<double> number = finite_number(value);
    if (!number)
        return default_value;
    // Negative zero also equals 0.0, so this returns it without its sign.
    return *number == 0.0 ? 0.0 : *number;
}

QString fmt_num(const QVariant& value, int decimals) {
    // Read without the finite filter: a stored infinity prints as a dash, not as 0.
    const double number = parse_number(value).value_or(0.0);
    if (!std::isfinite(number))
        return QStringLiteral("—");
    // Whole numbers print without decimals. Below 9e15 the cast fits the integer type and a double
    // still holds every whole number exactly.
    if (number == std::trunc(number) && std::fabs(number) < 9e15)
        return QString::number(static_cast<qlonglong>(number));
    // Fixed point of the exact binary value, ties to even, as printf does; but
    // printf follows the C locale, which Qt sets from the user's environment, and
    // would print 2,5 on a German desktop. to_chars never looks at the locale.
    char buffer[400];
    // The longest result fits the buffer: 309 digits, a sign, a point and at most 20 decimals make
    // 331 characters.
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, std::clamp(decimals, 0, 20));
    if (written.ec != std::errc())
        return QString::number(number, 'g', 15);
    QString text = QString::fromLatin1(buffer, static_cast<qsizetype>(written.ptr - buffer));
    // Zeros are cut only behind a decimal point. 99.6 with no decimals prints as "100" and must
    // keep its zeros; 2.998 with two decimals goes from "3.00" to "3." to "3".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A small negative number can round to nothing: -0.001 with two decimals is "-0.00", trimmed
    // to "-0".
    if (text == QStringLiteral("-0"))
        text = QStringLiteral("0");
    return text;
}

// Gives "3 vials", "2 boxes", "1 vial" and "5 mg". Nouns already ending in "s" or in a non-letter
// stay unchanged.
QString counted(double count, const QString& noun) {
    static const QStringList measures = {QStringLiteral("mg"), QStringLiteral("mcg"), QStringLiteral("ml"),
                                         QStringLiteral("g"),  QStringLiteral("kg"),  QStringLiteral("iu"),
                                         QStringLiteral("oz"), QStringLiteral("l"),   QStringLiteral("units")};
    const QString number = fmt_num(count);
    const QString word = noun.trimmed();
    // The empty test has to come first, because back() may not be called on an empty word.
    if (word.isEmpty() || count == 1.0 || measures.contains(word.toLower()) || word.endsWith(QLatin1Char('s')) ||
        !word.back().isLetter())
        return (number + QLatin1Char(' ') + word).trimmed();
    static const QStringList sibilant = {QStringLiteral("x"), QStringLiteral("ch"), QStringLiteral("sh"),
                                         QStringLiteral("z")};
    const bool es = std::any_of(sibilant.cbegin(), sibilant.cend(),
                                [&word](const QString& end) { return word.endsWith(end, Qt::CaseInsensitive); });
    return number + QLatin1Char(' ') + word + (es ? QStringLiteral("es") : QStringLiteral("s"));
}

// "2024-05-01" becomes "05/01/24"; text that is not such a date is returned as stored, so nothing
// the user entered is hidden.
QString pretty_date(const QVariant& iso_date) {
    if (is_blank(iso_date))
        return QStringLiteral("Not set");
    const QString text = iso_date.toString();
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QDate date = QDate::fromString(text.trimmed(), Qt::ISODate);
    if (!iso.match(text.trimmed()).hasMatch() || !date.isValid())
        return text;
    return date.toString(QStringLiteral("MM/dd/yy"));
}

QString date_time_text(const QDateTime& local_time) {
    return pretty_date(local_time.date().toString(Qt::ISODate)) + QStringLiteral(", ") +
           local_time.time().toString(QStringLiteral("h:mm AP"));
}

// Units step by 1024: 1536 gives "1.5 KB" and 1572864 gives "1.50 MB".
QString file_size_text(qint64 size) {
    if (size < 1024)
        return QStringLiteral("%1 bytes").arg(size);
    if (size < 1048576)
        return QStringLiteral("%1 KB").arg(double(size) / 1024.0, 0, 'f', 1);
    return QStringLiteral("%1 MB").arg(double(size) / 1048576.0, 0, 'f', 2);
}

DateStatus expiration_status(const QVariant& iso_date) {
    return date_status(iso_date, 30, QStringLiteral("⚠️ Expired"), QStringLiteral(" days"));
}

// The shorter window matters: a date 20 days ahead is "ok" here but "soon" for expiration_status.
DateStatus discard_status(const QVariant& iso_date) {
    return date_status(iso_date, 7, QStringLiteral("⚠️ Past discard"), QStringLiteral(" day(s)"));
}

// The first matching group wins, and words match anywhere in the text. Only the category is
// lowercased, so the words listed here must be lowercase.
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

// Table order decides when several keys match: "Skin Healing" gets the icon of Healing, which
// stands before Skin. "Longevity" gets its hourglass only with `catalogue` set and otherwise falls
// through to the default.
QString get_library_icon(const QString& category, bool catalogue) {
    struct Key {
        const char* key;
        const char* icon;
        bool catalogue_only;
    };
    static const Key keys[] = {
        {"Fat Loss", "🩷", false},  {"Growth Hormone", "💪", false}, {"Healing", "💚", false},
        {"Skin", "✨", false},         {"Cognitive", "💙", false},      {"Sleep", "💜", false},
        {"Mood", "🌸", false},         {"Sexual", "🔥", false},         {"Energy", "🧡", false},
        {"Immune", "🛡️", false}, {"Vitamin", "💊", false},        {"Anti-Aging", "⏳", false},
        {"Longevity", "⏳", true},     {"Reconstitution", "💧", false},
    };
    const QString c = category.toLower();
    for (const Key& k : keys) {
        if (k.catalogue_only && !catalogue)
            continue;
        if (c.contains(QString::fromUtf8(k.key).toLower()))
            return QString::fromUtf8(k.icon);
    }
    return QStringLiteral("🧬");
}

void clear_layout(QLayout* layout) {
    if (!layout)
        return;
    // takeAt hands over ownership of the item, so each one is deleted at the end of its round.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop, which lets a widget whose own signal led here
            // finish its handler. Hiding it first keeps it from showing over the new content until
            // then.
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* nested = item->layout()) {
            // Widgets in a nested layout belong to the parent widget, not to that layout, so
            // deleting the layout alone would leave them on screen.
            clear_layout(nested);
        }
        delete item;
    }
}

QFrame* card(const QString& object_name, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(object_name);
    return frame;
}

SummaryCard::SummaryCard(const QString& title, const QVariant& value, QWidget* parent, bool default_spacing)
    : QFrame(parent) {
    setObjectName(QStringLiteral("SummaryCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    if (!default_spacing)
        layout->setSpacing(4);
    m_value = new TextLabel(value.toString(), this);
    m_value->setObjectName(QStringLiteral("SectionTitle"));
    m_value->setAlignment(Qt::AlignCenter);
    auto* caption = new TextLabel(title, this);
    caption->setObjectName(QStringLiteral("MutedText"));
    caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_value);
    layout->addWidget(caption);
}

void SummaryCard::set_value(const QVariant& value) {
    m_value->setText(value.toString());
}

// An ignored wheel event goes on to the parent, so the page scrolls instead of the value changing
// under the pointer. The classes below do the same.
void NoWheelComboBox::wheelEvent(QWheelEvent* event) {
    event->ignore();
}
void NoWheelDateEdit::wheelEvent(QWheelEvent* event) {
    event->ignore();
}
void NoWheelSpinBox::wheelEvent(QWheelEvent* event) {
    event->ignore();
}
void NoWheelDoubleSpinBox::wheelEvent(QWheelEvent* event) {
    event->ignore();
}
void NoWheelTimeEdit::wheelEvent(QWheelEvent* event) {
    event->ignore();
}

} // namespace ui
