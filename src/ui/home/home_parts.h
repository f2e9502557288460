#pragma once

#include "database/connection.h"
#include "formats/numbers.h"
#include "formats/times.h"
#include "ui/common/text_measure.h"

#include <QLabel>
#include <QString>

#include <exception>

// Small helpers the Home board, its columns and its cards share.
namespace ui::home_parts {

inline QString text_of(const db::Record& item, const char* key) {
    return item.value(QLatin1String(key)).toString();
}

// The times a board item is for: its list of times, else its one time.
inline QString item_time_text(const db::Record& item) {
    const QString times = text_of(item, "dose_times").trimmed();
    return times.isEmpty() ? text_of(item, "dose_time").trimmed() : times;
}

// The same times as a card shows them ("8:00 AM", see formats::written_time_text).
inline QString shown_time_text(const db::Record& item) {
    return formats::written_time_text(item_time_text(item));
}

inline void set_text_if_changed(QLabel* label, const QString& text) {
    if (label->text() != text)
        label->setText(text);
}

// A label measured through the shared cache (see TextLabel).
inline QLabel* make_label(const QString& text, const QString& object_name, bool wrap, QWidget* parent) {
    QLabel* label = new TextLabel(text, parent);
    if (!object_name.isEmpty())
        label->setObjectName(object_name);
    label->setWordWrap(wrap);
    return label;
}

// Nothing stored, or only blanks.
inline bool is_empty_value(const QVariant& value) {
    return value.isNull() || value.toString().trimmed().isEmpty();
}

// "250 mcg": an amount and its unit as the cards write them.
inline QString dose_text(const QVariant& amount, const QVariant& unit) {
    return formats::amount_text(amount, unit.toString());
}

// A store error's message as the warnings show it.
inline QString error_text(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

} // namespace ui::home_parts
