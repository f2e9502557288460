/*
 * Gives database tests their common ground: a private folder, a message handler that aborts on SQL
 * connection misuse, and helpers that reset, read and fill the database. init_test_environment()
 * comes first, because it names the file the store will open; reset_database() then gives a case
 * its clean start. The raw SQL helpers open a connection object of their own for one statement and
 * let it go on return.
 */
#include "test_support.h"

#include "clock.h"
#include "ui/common/prompts.h"
#include "update_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstdlib>

namespace tvx_test {

namespace {

QtMessageHandler previous_handler = nullptr;

// Passes the message on before judging it, so the log still shows it when the process aborts. Only
// a warning that names a connection together with one of the two phrases is fatal; other messages
// just go through.
void guard_handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const bool leaked = message.contains(QStringLiteral("connection")) &&
                        (message.contains(QStringLiteral("still in use")) ||
                         message.contains(QStringLiteral("duplicate connection name")));
    if (previous_handler)
        previous_handler(type, context, message);
    if (type == QtWarningMsg && leaked) {
        std::fprintf(stderr, "FAIL: Qt SQL connection misuse: %s\n", qPrintable(message));
        std::abort();
    }
}

// The folder is made on the first call and removed when the static object is destroyed at exit.
QTemporaryDir& temp_dir() {
    // Every case builds a fresh file with many small commits; on a memory-backed
    // folder their syncs cost nothing, so the suite does not wait on the disk.
    static QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                 ? QStringLiteral("/dev/shm/tvx-test-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/tvx-test-XXXXXX"));
    return dir;
}

} // namespace

void init_test_environment() {
    QVERIFY2(temp_dir().isValid(), "no temporary folder");
    qputenv("TVX_TEST_DB", QDir(temp_dir().path()).filePath(QStringLiteral("test.db")).toUtf8());
    // Installed once per process: a second installation would hand back guard_handler as its own
    // predecessor, and forwarding a message would then recurse without end.
    if (!previous_handler)
        previous_handler = qInstallMessageHandler(guard_handler);
    ui::prompts::set_test_mode(true);
    // No test reaches the publisher's update service: a check started by a
    // window under test finds no address, unless the test gives its own.
    tvx::set_manifest_url_override(QString());
}

QString database_path() {
    return db::db_file();
}

void reset_database(bool initialize) {
    // The store keeps its connection open; it must let go of the old file first.
    db::close_all_connections();
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(database_path() + suffix);
    ui::prompts::clear_shown();
    tvx::pin_clock(QDateTime());
    if (initialize)
        db::initialize_database();
}

db::Records query(const QString& sql, const db::Binds& binds) {
    db::Connection conn;
    return conn.select(sql, binds);
}

QVariant scalar(const QString& sql, const db::Binds& binds) {
    db::Connection conn;
    return conn.scalar(sql, binds);
}

void exec(const QString& sql, const db::Binds& binds) {
    db::Connection conn;
    conn.exec(sql, binds);
}

QList<db::Records> snapshot() {
    // The schema comes first and table rows follow in rowid order, so two snapshots of an
    // unchanged file compare equal element by element.
    QList<db::Records> all{query(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name"))};
    for (const QString& table : db::ALL_TABLES)
        all << query(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table));
    return all;
}

qint64 peptide_id(const QString& name) {
    return scalar(QStringLiteral("SELECT id FROM peptides WHERE name = ?"), {name}).toLongLong();
}

void complete_guide_steps_1_to_4() {
    // OR IGNORE skips the row on a uniqueness conflict, so the id is looked up by name afterwards
    // rather than taken from the insert.
    exec(QStringLiteral("INSERT OR IGNORE INTO peptides (name, requires_reconstitution) VALUES ('BAC Water', 0)"));
    exec(QStringLiteral("INSERT INTO injectable_medications (name) VALUES ('BAC Water')"));
    const qint64 water = peptide_id(QStringLiteral("BAC Water"));
    exec(QStringLiteral("INSERT INTO fridge_vials (peptide_id, original_strength_mg, remaining_mg) VALUES (?, 30, 30)"),
         {water});
    exec(QStringLiteral("INSERT INTO freezer_vials (peptide_id, quantity) VALUES (?, 2)"), {water});
}

qint64 add_test_schedule(const db::Record& fields, const db::Record& overrides) {
    db::Record data{{QStringLiteral("dose_amount"), 250.0},
                    {QStringLiteral("dose_unit"), QStringLiteral("mcg")},
                    {QStringLiteral("frequency_days"), 1},
                    {QStringLiteral("schedule_days"), QString()},
                    {QStringLiteral("dose_time"), QStringLiteral("8:00 AM")},
                    {QStringLiteral("next_dose_date"), QStringLiteral("2026-03-06")},
                    {QStringLiteral("cycle_start_date"), QStringLiteral("2026-03-02")},
                    {QStringLiteral("is_active"), 1}};
    // insert() replaces the value under an existing key, so the later layer wins: with dose_amount
    // 500 in fields and 100 in overrides, 100 is stored, not the default 250.
    for (const db::Record& layer : {fields, overrides}) {
        for (auto it = layer.cbegin(); it != layer.cend(); ++it)
            data.insert(it.key(), it.value());
    }
    return db::add_schedule(data);
}

} // namespace tvx_test
