#include "database/record.h"

#include <algorithm>

namespace db {

namespace {

// A record or a list of records held in a QVariant as itself still reads back
// with toMap() and toList(), as the maps it stands for.
[[maybe_unused]] const bool RECORD_READS_AS_MAP = QMetaType::registerConverter<Record, QVariantMap>(&Record::to_map);
[[maybe_unused]] const bool RECORDS_READ_AS_LIST = QMetaType::registerConverter<QList<Record>, QVariantList>([](const QList<Record>& rows) {
    QVariantList list;
    list.reserve(rows.size());
    for (const Record& row : rows)
        list.append(QVariant(row.to_map()));
    return list;
});

} // namespace

Record::Record(std::initializer_list<std::pair<QString, QVariant>> fields) {
    // As a map built from the list: a later field of the same name wins.
    for (const auto& [key, value] : fields)
        insert(key, value);
}

Record::Record(const QVariantMap& map) {
    m_keys.reserve(map.size());
    m_values.reserve(map.size());
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        m_keys.append(it.key());
        m_values.append(it.value());
    }
}

QVariantMap Record::to_map() const {
    QVariantMap map;
    for (qsizetype i = 0; i < m_keys.size(); ++i)
        map.insert(map.cend(), m_keys.at(i), m_values.at(i));
    return map;
}

qsizetype Record::lower_bound(const QString& key) const {
    return std::lower_bound(m_keys.cbegin(), m_keys.cend(), key) - m_keys.cbegin();
}

qsizetype Record::index_of(const QString& key) const {
    const qsizetype at = lower_bound(key);
    return at < m_keys.size() && m_keys.at(at) == key ? at : -1;
}

QVariant& Record::operator[](const QString& key) {
    const qsizetype at = lower_bound(key);
    if (at < m_keys.size() && m_keys.at(at) == key)
        return m_values[at];
    m_keys.insert(at, key);
    m_values.insert(at, QVariant());
    return m_values[at];
}

qsizetype Record::remove(const QString& key) {
    const qsizetype at = index_of(key);
    if (at < 0)
        return 0;
    m_keys.removeAt(at);
    m_values.removeAt(at);
    return 1;
}

QVariant Record::take(const QString& key) {
    const qsizetype at = index_of(key);
    if (at < 0)
        return QVariant();
    QVariant value = m_values.takeAt(at);
    m_keys.removeAt(at);
    return value;
}

} // namespace db
