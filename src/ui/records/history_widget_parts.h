#pragma once

#include "database/connection.h"
#include "rules/history_filter.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <optional>

// What the History screen's files share: the choices it keeps for the session.
namespace ui::history_parts {

// What the user chose, for as long as the program runs.
struct Choices {
    QString mode = rules::DEFAULT_FILTER_MODE;
    QDate first;
    QDate last;
    std::optional<qint64> person;
    std::optional<qint64> peptide;
    QString sort = rules::SORT_OPTIONS.first();
    QString search;
};

Choices& choices();

inline QVariant id_data(const std::optional<qint64>& id) {
    return id ? QVariant(qlonglong(*id)) : QVariant();
}

inline qint64 id_of(const db::Record& row) {
    return row.value(QStringLiteral("id")).toLongLong();
}

} // namespace ui::history_parts
