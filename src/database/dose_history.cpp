#include "database/dose_history.h"

#include "database/doses.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace db {

namespace {

const QString CREATED = QStringLiteral("COALESCE(l.created_at, '')");

QString date_order(bool newest_first) {
    const QString way = newest_first ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    return QStringLiteral("l.dose_date%1, %2%1, l.id%1").arg(way, CREATED);
}

// --- The search function --------------------------------------------------------

// The words of one search, folded and split once per statement (SQLite keeps
// them with the statement's first argument), and the answers for the texts
// met so far: a history's notes and sites repeat ("Taken from Home … — 8:00
// AM"), so most rows are a lookup.
struct Words {
    std::vector<std::string> folded;
    std::unordered_map<std::string, bool> answers;
};
// Past this many different texts (free notes on every log) the rest are
// folded each time rather than kept.
constexpr size_t KEPT_ANSWERS = 4096;

void drop_words(void* words) {
    delete static_cast<Words*>(words);
}

// Folds `text` into `out` (UTF-8); plain ASCII, most of what a history holds,
// is lowered byte by byte without a trip through QString.
void fold_into(std::string& out, const unsigned char* text, int size) {
    out.clear();
    bool ascii = true;
    for (int i = 0; i < size && ascii; ++i)
        ascii = text[i] < 0x80;
    if (ascii) {
        out.resize(size_t(size));
        for (int i = 0; i < size; ++i) {
            const unsigned char c = text[i];
            out[size_t(i)] = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        }
        return;
    }
    // Other text goes through Unicode folding, which costs far more; the notes
    // and sites of a history repeat ("Taken from Home … — 8:00 AM"), so the
    // last few are kept as they were folded.
    struct Folded {
        std::string raw;
        std::string folded;
    };
    constexpr size_t KEPT = 16;
    thread_local std::vector<Folded> kept;
    thread_local size_t next = 0;
    const std::string_view raw(reinterpret_cast<const char*>(text), size_t(size));
    for (const Folded& one : kept) {
        if (one.raw == raw) {
            out = one.folded;
            return;
        }
    }
    out = fold_search_text(QString::fromUtf8(raw.data(), qsizetype(raw.size()))).toStdString();
    if (kept.size() < KEPT)
        kept.push_back({std::string(raw), out});
    else
        kept[next++ % KEPT] = {std::string(raw), out};
}

void search_function(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (argc < 1) {
        sqlite3_result_int(context, 0);
        return;
    }
    auto* words = static_cast<Words*>(sqlite3_get_auxdata(context, 0));
    if (!words) {
        auto made = std::make_unique<Words>();
        const auto* raw = sqlite3_value_text(argv[0]);
        std::string folded;
        fold_into(folded, raw, raw ? sqlite3_value_bytes(argv[0]) : 0);
        size_t start = 0;
        while (start < folded.size()) {
            const size_t end = std::min(folded.find(' ', start), folded.size());
            if (end > start)
                made->folded.push_back(folded.substr(start, end - start));
            start = end + 1;
        }
        words = made.get();
        sqlite3_set_auxdata(context, 0, made.release(), drop_words);
        // SQLite may have dropped the words at once (out of memory): ask again.
        words = static_cast<Words*>(sqlite3_get_auxdata(context, 0));
        if (!words) {
            sqlite3_result_error_nomem(context);
            return;
        }
    }
    // The texts as one key: each one's length, then its bytes.
    thread_local std::string key;
    key.clear();
    for (int i = 1; i < argc; ++i) {
        const auto* raw = reinterpret_cast<const char*>(sqlite3_value_text(argv[i]));
        const int size = raw ? sqlite3_value_bytes(argv[i]) : 0;
        key.append(reinterpret_cast<const char*>(&size), sizeof size);
        key.append(raw ? raw : "", size_t(size));
    }
    if (const auto known = words->answers.find(key); known != words->answers.end()) {
        sqlite3_result_int(context, known->second ? 1 : 0);
        return;
    }
    thread_local std::vector<std::string> texts;
    texts.resize(size_t(argc - 1));
    for (int i = 1; i < argc; ++i) {
        const auto* raw = sqlite3_value_text(argv[i]);
        fold_into(texts[size_t(i - 1)], raw, raw ? sqlite3_value_bytes(argv[i]) : 0);
    }
    const bool every_word = std::all_of(words->folded.cbegin(), words->folded.cend(), [](const std::string& word) {
        return std::any_of(texts.cbegin(), texts.cend(), [&word](const std::string& text) {
            return std::string_view(text).find(word) != std::string_view::npos;
        });
    });
    if (words->answers.size() < KEPT_ANSWERS)
        words->answers.emplace(key, every_word);
    sqlite3_result_int(context, every_word ? 1 : 0);
}

} // namespace

namespace {

// The ids of a small table whose text column holds the word, as bound values
// of an IN list ("" when none do).
QString ids_holding(Connection& conn, const QString& table, const QString& column, const QString& word, Binds& binds) {
    Query query = conn.exec(QStringLiteral("SELECT id FROM %1 WHERE tvx_search(?, %2)").arg(table, column), {word});
    QStringList marks;
    while (query.next()) {
        binds << query.value(0);
        marks << QStringLiteral("?");
    }
    return marks.join(QLatin1Char(','));
}

} // namespace

QString history_filter_condition(Connection& conn, const HistoryFilter& filter, Binds& binds) {
    DoseLogFilter window;
    window.first_date = filter.first_date;
    window.last_date = filter.last_date;
    window.peptide_id = filter.peptide_id;
    QStringList parts = _dose_log_conditions(window, binds);
    if (filter.person_id) {
        parts << QStringLiteral("l.person_id = ?");
        binds << qlonglong(*filter.person_id);
    }
    // Each word somewhere: the few compounds, vials and items holding it are
    // looked up first (most words name none of a kind, which then costs the
    // rows nothing), the log's own notes and site are searched row by row.
    const QStringList words = fold_search_text(filter.search).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& word : words) {
        QStringList any;
        const std::pair<const char*, QString> named[] = {
            {"l.peptide_id", ids_holding(conn, QStringLiteral("peptides"), QStringLiteral("name"), word, binds)},
            {"l.fridge_vial_id",
             ids_holding(conn, QStringLiteral("fridge_vials"), QStringLiteral("label"), word, binds)},
            {"l.room_temp_item_id", ids_holding(conn, QStringLiteral("supplies"), QStringLiteral("name"), word, binds)},
        };
        for (const auto& [column, ids] : named) {
            if (!ids.isEmpty())
                any << QStringLiteral("%1 IN (%2)").arg(QLatin1String(column), ids);
        }
        any << QStringLiteral("tvx_search(?, l.notes, l.injection_site_used)");
        binds << word;
        parts << QStringLiteral("(%1)").arg(any.join(QStringLiteral(" OR ")));
    }
    return parts.isEmpty() ? QStringLiteral("1") : parts.join(QStringLiteral(" AND "));
}

QString fold_search_text(const QString& text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString kept;
    kept.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
            category == QChar::Mark_Enclosing)
            continue;
        kept.append(c);
    }
    // Qt folds one letter to one letter; the sharp s folds to two, as in full case folding.
    return kept.toCaseFolded().replace(QChar(0x00DF), QStringLiteral("ss"));
}

int _register_search_function(sqlite3* handle) {
    return sqlite3_create_function_v2(handle, "tvx_search", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                      search_function, nullptr, nullptr, nullptr);
}

HistoryKey history_key(const Record& log) {
    // A missing time counts as empty text, as the order takes it (a null text would bind as NULL).
    return {log.value(QStringLiteral("dose_date")).toString(),
            empty_text_if_null(log.value(QStringLiteral("created_at")).toString()),
            log.value(QStringLiteral("id")).toLongLong()};
}

namespace {

// Every log of the history, counted once and kept until the file changes: a
// filter or a search, changed as the user types, counts only what it
// matches. -1 when not kept and not to be counted now.
qint64 whole_history_count(Connection& conn, bool count_now) {
    struct Kept {
        StoreVersion version;
        qint64 total = 0;
    };
    thread_local std::optional<Kept> kept;
    const StoreVersion version = conn.version();
    if (kept && kept->version == version)
        return kept->total;
    if (!count_now)
        return -1;
    kept = Kept{version, conn.scalar(QStringLiteral("SELECT COUNT(*) %1").arg(_history_from())).toLongLong()};
    return kept->total;
}

} // namespace

qint64 get_history_total() {
    Connection conn;
    _ensure_home_checklist_columns(conn);
    ReadTransaction read(conn);
    return whole_history_count(conn, true);
}

HistoryCounts get_history_counts(const HistoryFilter& filter, HistoryOrder order, const QString& today,
                                 bool with_total) {
    Connection conn;
    _ensure_home_checklist_columns(conn);
    // One view of the file for the counts together.
    ReadTransaction read(conn);
    HistoryCounts counts;
    counts.today = conn.scalar(QStringLiteral("SELECT COUNT(*) %1 WHERE l.dose_date = ?").arg(_history_from()), {today})
                       .toLongLong();
    counts.total = whole_history_count(conn, with_total);

    const bool by_compound = order == HistoryOrder::compound_a_z || order == HistoryOrder::compound_z_a;
    Binds binds;
    const QString where = history_filter_condition(conn, filter, binds);
    // People only through the columns, which exist for profiles alone.
    const QString sql =
        QStringLiteral("SELECT l.person_id AS person_id, %1 AS peptide_id, %2 AS name, COUNT(*) AS n "
                       "FROM dose_logs l JOIN peptides pe ON pe.id = l.peptide_id WHERE %3 GROUP BY l.person_id%4")
            .arg(by_compound ? QStringLiteral("l.peptide_id") : QStringLiteral("NULL"),
                 by_compound ? QStringLiteral("pe.name") : QStringLiteral("NULL"), where,
                 by_compound ? QStringLiteral(", l.peptide_id") : QString());
    struct Run {
        qint64 person;
        HistorySegment segment;
        QString name;
    };
    QList<Run> runs;
    Query query = conn.exec(sql, binds);
    while (query.next()) {
        Run run;
        run.person = query.value(0).toLongLong();
        run.segment.peptide_id = optional_id(query.value(1));
        run.name = query.value(2).toString();
        run.segment.count = query.value(3).toLongLong();
        runs.append(run);
    }
    if (by_compound) {
        // By name as the sort list always ordered them: lower case, then the id.
        const bool z_a = order == HistoryOrder::compound_z_a;
        std::stable_sort(runs.begin(), runs.end(), [z_a](const Run& a, const Run& b) {
            const auto ka = std::make_pair(a.name.toLower(), a.segment.peptide_id.value_or(0));
            const auto kb = std::make_pair(b.name.toLower(), b.segment.peptide_id.value_or(0));
            return z_a ? kb < ka : ka < kb;
        });
    }
    for (const Run& run : std::as_const(runs)) {
        counts.matching[run.person] += run.segment.count;
        counts.segments[run.person].append(run.segment);
    }
    return counts;
}

Records get_history_rows(const HistoryFilter& filter, const HistorySegment& segment, bool newest_first,
                         const std::optional<HistoryKey>& after, qint64 offset, int limit) {
    Connection conn;
    _ensure_home_checklist_columns(conn);
    HistoryFilter own = filter;
    if (segment.peptide_id)
        own.peptide_id = segment.peptide_id;
    Binds binds;
    QString where = history_filter_condition(conn, own, binds);
    if (after) {
        // The index walks the dates; the rest of the key settles ties within a day.
        const QString step = newest_first ? QStringLiteral("<") : QStringLiteral(">");
        where +=
            QStringLiteral(" AND l.dose_date %1= ? AND (l.dose_date %1 ? OR (%2, l.id) %1 (?, ?))").arg(step, CREATED);
        binds << after->dose_date << after->dose_date << after->created_at << qlonglong(after->id);
        offset = 0;
    }
    binds << std::max(0, limit) << qlonglong(std::max<qint64>(0, offset));
    return conn.select(_history_select() +
                           QStringLiteral("WHERE %1 ORDER BY %2 LIMIT ? OFFSET ?").arg(where, date_order(newest_first)),
                       binds);
}

void for_each_history_log(const HistoryFilter& filter, HistoryOrder order,
                          const std::function<void(const Record&)>& row) {
    Connection conn;
    _ensure_home_checklist_columns(conn);
    Binds binds;
    const QString where = history_filter_condition(conn, filter, binds);
    QString order_by;
    switch (order) {
    case HistoryOrder::newest_first:
        order_by = date_order(true);
        break;
    case HistoryOrder::oldest_first:
        order_by = date_order(false);
        break;
    case HistoryOrder::compound_a_z:
        order_by = QStringLiteral("lower(pe.name), pe.id, ") + date_order(false);
        break;
    case HistoryOrder::compound_z_a:
        order_by = QStringLiteral("lower(pe.name) DESC, pe.id DESC, ") + date_order(true);
        break;
    }
    Query query = conn.exec(_history_select() + QStringLiteral("WHERE %1 ORDER BY %2").arg(where, order_by), binds);
    // next() throws on a read error, so a failure part-way never passes for the end.
    while (query.next())
        row(query.first_record());
}

} // namespace db
