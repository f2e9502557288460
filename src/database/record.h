#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <initializer_list>
#include <iterator>
#include <utility>

namespace db {

// One row: values keyed by column name, in key order, read and changed as a
// QVariantMap is. The keys are one sorted list shared by every row a statement
// reads (and by their copies), so building a row costs one array of values
// instead of a tree node per column; a row gets keys of its own only when a
// key is added or removed.
class Record {
public:
    Record() = default;
    Record(std::initializer_list<std::pair<QString, QVariant>> fields);
    Record(const QVariantMap& map); // NOLINT: a map is a record (QVariant::toMap(), JSON)
    // As a map, for Qt's own interfaces (JSON, item data); a record stored in
    // a QVariant is its map, so that toMap() gives it back.
    QVariantMap to_map() const;
    operator QVariant() const { return QVariant(to_map()); } // NOLINT

    qsizetype size() const { return m_keys.size(); }
    qsizetype count() const { return m_keys.size(); }
    bool isEmpty() const { return m_keys.isEmpty(); }
    bool empty() const { return m_keys.isEmpty(); }

    bool contains(const QString& key) const { return index_of(key) >= 0; }
    QVariant value(const QString& key, const QVariant& fallback = QVariant()) const {
        const qsizetype at = index_of(key);
        return at >= 0 ? m_values.at(at) : fallback;
    }
    QVariant operator[](const QString& key) const { return value(key); }
    // The value of `key`, added (null) when missing.
    QVariant& operator[](const QString& key);
    void insert(const QString& key, const QVariant& value) { (*this)[key] = value; }
    // Removes `key`; returns how many were removed (0 or 1).
    qsizetype remove(const QString& key);
    QVariant take(const QString& key);
    void clear() {
        m_keys.clear();
        m_values.clear();
    }

    QStringList keys() const { return m_keys; }
    QVariantList values() const { return m_values; }

    bool operator==(const Record& other) const { return m_keys == other.m_keys && m_values == other.m_values; }
    bool operator!=(const Record& other) const { return !(*this == other); }

    // Iteration in key order, as a map's: key(), value(), and *it for the value.
    template <bool Changing> class Iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using difference_type = qsizetype;
        using value_type = QVariant;
        using pointer = std::conditional_t<Changing, QVariant*, const QVariant*>;
        using reference = std::conditional_t<Changing, QVariant&, const QVariant&>;
        using Owner = std::conditional_t<Changing, Record, const Record>;

        Iterator() = default;
        Iterator(Owner* record, qsizetype at) : m_record(record), m_at(at) {}
        operator Iterator<false>() const { return {m_record, m_at}; } // NOLINT

        const QString& key() const { return m_record->m_keys.at(m_at); }
        reference value() const {
            if constexpr (Changing)
                return m_record->m_values[m_at];
            else
                return m_record->m_values.at(m_at);
        }
        reference operator*() const { return value(); }
        pointer operator->() const { return &value(); }
        Iterator& operator++() {
            ++m_at;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++m_at;
            return before;
        }
        Iterator& operator--() {
            --m_at;
            return *this;
        }
        Iterator operator--(int) {
            Iterator before = *this;
            --m_at;
            return before;
        }
        bool operator==(const Iterator& other) const { return m_at == other.m_at && m_record == other.m_record; }
        bool operator!=(const Iterator& other) const { return !(*this == other); }

    private:
        Owner* m_record = nullptr;
        qsizetype m_at = 0;
    };
    using iterator = Iterator<true>;
    using const_iterator = Iterator<false>;

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_iterator constBegin() const { return begin(); }
    const_iterator constEnd() const { return end(); }
    iterator begin() {
        m_values.detach();
        return {this, 0};
    }
    iterator end() { return {this, size()}; }
    const_iterator find(const QString& key) const {
        const qsizetype at = index_of(key);
        return at >= 0 ? const_iterator(this, at) : end();
    }
    const_iterator constFind(const QString& key) const { return find(key); }

    // One key looked up once for many rows: rows of one statement share their
    // key list, so the key's position found on one row serves the next while
    // the list is the same (checked on every row; another list looks again).
    class Field {
    public:
        explicit Field(const QString& key) : m_key(key) {}
        // The row's value, or null when the row lacks the key.
        QVariant of(const Record& row) {
            const qsizetype at = position(row);
            return at >= 0 ? row.m_values.at(at) : QVariant();
        }
        // Sets the row's value, adding the key when it is missing.
        void set(Record& row, const QVariant& value) {
            const qsizetype at = position(row);
            if (at >= 0)
                row.m_values[at] = value;
            else
                row.insert(m_key, value);
        }

    private:
        qsizetype position(const Record& row) {
            if (row.m_keys.constData() != m_keys.constData() || m_keys.size() != row.m_keys.size()) {
                m_keys = row.m_keys; // held, so the list cannot be freed and another take its place
                m_at = row.index_of(m_key);
            }
            return m_at;
        }
        QString m_key;
        QStringList m_keys;
        qsizetype m_at = -1;
    };

private:
    friend class Query;
    // The position of `key`, or -1.
    qsizetype index_of(const QString& key) const;
    // Where `key` is or would go.
    qsizetype lower_bound(const QString& key) const;

    QStringList m_keys;    // sorted, each once
    QVariantList m_values; // one per key, in the same order
};

using Records = QList<Record>;

} // namespace db
