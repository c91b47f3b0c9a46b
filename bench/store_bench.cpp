// The box store against SQLite on the same 100,000 entity-like records, and against the floor of
// reading the box file and checking its CRC (with the same CRC routine the box uses). Prints each
// time and the ratios at the end.
//
// SQLite runs as an application would: one table, WAL journal, synchronous=NORMAL (no flush per
// commit, as the box store does not flush per write), prepared statements.

#include "ratio_reporter.h"

#include "../tests/database/test_entities.h"
#include "core/async.h"
#include "database/crc32.h"
#include "database/store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#ifdef TARVIK_HAVE_SQLITE
#include <sqlite3.h>
#endif

#include <cstdio>
#include <map>
#include <set>
#include <vector>

using namespace tarvik;
using testing::Sample;
using testing::SampleAdapter;

namespace {

constexpr int kRecords = 100000;
constexpr int kBatch = 10000;

struct Data
{
    QTemporaryDir dir;
    std::vector<Sample> samples;
    std::vector<Sample> batch; // records not in the loaded set
    QString boxFolder;
    QString boxFile;
    QString sqliteFile;
};

Data &data()
{
    static Data d;
    return d;
}

void prepareStore(Store &store, const QString &folder)
{
    store.setHomePath(folder);
    store.codec().registerAdapter<SampleAdapter>();
}

const BoxKind kKind = BoxKind::records<Sample>();

ValueMap entriesOf(const std::vector<Sample> &records)
{
    ValueMap m;
    m.reserve(qsizetype(records.size()));
    for (const Sample &s : records)
        m.appendUnique(MapKey(s.id), Value::fromRecord(s));
    return m;
}

#ifdef TARVIK_HAVE_SQLITE
void check(int rc, sqlite3 *db, int expected = SQLITE_OK)
{
    if (rc != expected) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

sqlite3 *openSqlite(const QString &path)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open(QFile::encodeName(path).constData(), &db), db);
    check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr,
                       nullptr),
          db);
    return db;
}

void createTable(sqlite3 *db)
{
    check(sqlite3_exec(db,
                       "CREATE TABLE IF NOT EXISTS sample(id INTEGER PRIMARY KEY, name TEXT, "
                       "code TEXT, description TEXT, score REAL, active INTEGER, status INTEGER, "
                       "owner_id INTEGER, tags BLOB, note TEXT)",
                       nullptr, nullptr, nullptr),
          db);
}

struct Insert
{
    explicit Insert(sqlite3 *db) : m_db(db)
    {
        check(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO sample VALUES(?,?,?,?,?,?,?,?,?,?)",
                                 -1, &m_stmt, nullptr),
              db);
    }
    ~Insert() { sqlite3_finalize(m_stmt); }
    void operator()(const Sample &s)
    {
        const QByteArray name = s.name.toUtf8();
        const QByteArray code = s.code.toUtf8();
        const QByteArray description = s.description.toUtf8();
        const QByteArray note = s.note ? s.note->toUtf8() : QByteArray();
        sqlite3_bind_int64(m_stmt, 1, s.id);
        sqlite3_bind_text(m_stmt, 2, name.constData(), int(name.size()), SQLITE_STATIC);
        sqlite3_bind_text(m_stmt, 3, code.constData(), int(code.size()), SQLITE_STATIC);
        sqlite3_bind_text(m_stmt, 4, description.constData(), int(description.size()),
                          SQLITE_STATIC);
        sqlite3_bind_double(m_stmt, 5, s.score);
        sqlite3_bind_int(m_stmt, 6, s.active ? 1 : 0);
        sqlite3_bind_int64(m_stmt, 7, s.status);
        sqlite3_bind_int64(m_stmt, 8, s.ownerId);
        sqlite3_bind_blob(m_stmt, 9, s.tags.constData(), int(s.tags.size() * sizeof(qint64)),
                          SQLITE_STATIC);
        if (s.note)
            sqlite3_bind_text(m_stmt, 10, note.constData(), int(note.size()), SQLITE_STATIC);
        else
            sqlite3_bind_null(m_stmt, 10);
        check(sqlite3_step(m_stmt), m_db, SQLITE_DONE);
        sqlite3_reset(m_stmt);
    }
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

QString columnText(sqlite3_stmt *stmt, int i)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                             sqlite3_column_bytes(stmt, i));
}
#endif

void setUp()
{
    Data &d = data();
    d.samples.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i)
        d.samples.push_back(testing::sample(i));
    for (int i = 0; i < kBatch; ++i)
        d.batch.push_back(testing::sample(kRecords + i));

    d.boxFolder = d.dir.filePath(QStringLiteral("box"));
    {
        Store store;
        prepareStore(store, d.boxFolder);
        Box &box = store.openBox(QStringLiteral("records"), kKind);
        runSync(box.putAll(entriesOf(d.samples)));
        d.boxFile = store.pathsOf(QStringLiteral("records")).data;
    }
    std::printf("box file: %lld bytes, %.0f bytes per frame\n", QFile(d.boxFile).size(),
                double(QFile(d.boxFile).size()) / kRecords);

#ifdef TARVIK_HAVE_SQLITE
    d.sqliteFile = d.dir.filePath(QStringLiteral("records.sqlite"));
    sqlite3 *db = openSqlite(d.sqliteFile);
    createTable(db);
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    {
        Insert insert(db);
        for (const Sample &s : d.samples)
            insert(s);
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
#endif
}

// ---- open and load everything ----

void BM_Floor_ReadAndCrc(benchmark::State &state)
{
    for (auto _ : state) {
        QFile f(data().boxFile);
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        benchmark::DoNotOptimize(crc32(bytes.constData(), bytes.size()));
    }
}

// The same through a read-only mapping, the way the box reads its file.
void BM_Floor_MapAndCrc(benchmark::State &state)
{
    for (auto _ : state) {
        BoxFile f;
        f.open(data().boxFile, false);
        const BoxFile::Contents bytes = f.contents();
        benchmark::DoNotOptimize(crc32(bytes.data(), bytes.size()));
    }
}

void BM_Box_OpenAndLoad(benchmark::State &state)
{
    for (auto _ : state) {
        Store store;
        prepareStore(store, data().boxFolder);
        Box &box = store.openBox(QStringLiteral("records"), kKind);
        if (box.size() != kRecords)
            state.SkipWithError("wrong record count");
        benchmark::DoNotOptimize(box.find(kRecords / 2));
    }
}

#ifdef TARVIK_HAVE_SQLITE
void BM_Sqlite_OpenAndLoad(benchmark::State &state)
{
    for (auto _ : state) {
        sqlite3 *db = openSqlite(data().sqliteFile);
        sqlite3_stmt *stmt = nullptr;
        check(sqlite3_prepare_v2(db, "SELECT * FROM sample ORDER BY id", -1, &stmt, nullptr), db);
        std::map<qint64, Sample> loaded;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            Sample s;
            s.id = sqlite3_column_int64(stmt, 0);
            s.name = columnText(stmt, 1);
            s.code = columnText(stmt, 2);
            s.description = columnText(stmt, 3);
            s.score = sqlite3_column_double(stmt, 4);
            s.active = sqlite3_column_int(stmt, 5) != 0;
            s.status = sqlite3_column_int64(stmt, 6);
            s.ownerId = sqlite3_column_int64(stmt, 7);
            const auto *tags = static_cast<const qint64 *>(sqlite3_column_blob(stmt, 8));
            const int n = sqlite3_column_bytes(stmt, 8) / int(sizeof(qint64));
            s.tags = QList<qint64>(tags, tags + n);
            if (sqlite3_column_type(stmt, 9) != SQLITE_NULL)
                s.note = columnText(stmt, 9);
            loaded.emplace_hint(loaded.end(), s.id, std::move(s));
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        if (loaded.size() != size_t(kRecords))
            state.SkipWithError("wrong record count");
    }
}
#endif

// ---- putAll of 10,000 into a fresh box / one transaction ----

void BM_Box_PutAll(benchmark::State &state)
{
    const QString folder = data().dir.filePath(QStringLiteral("putall"));
    for (auto _ : state) {
        state.PauseTiming();
        Store store;
        prepareStore(store, folder);
        Box &box = store.openBox(QStringLiteral("batch"), kKind);
        ValueMap entries = entriesOf(data().batch);
        state.ResumeTiming();
        runSync(box.putAll(std::move(entries)));
        state.PauseTiming();
        store.closeAll();
        store.deleteBoxFromDisk(QStringLiteral("batch"));
        state.ResumeTiming();
    }
}

#ifdef TARVIK_HAVE_SQLITE
void BM_Sqlite_PutAll(benchmark::State &state)
{
    const QString path = data().dir.filePath(QStringLiteral("putall.sqlite"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        sqlite3 *db = openSqlite(path);
        createTable(db);
        state.ResumeTiming();
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
        {
            Insert insert(db);
            for (const Sample &s : data().batch)
                insert(s);
        }
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
}
#endif

// ---- 10,000 single puts ----

void BM_Box_SinglePuts(benchmark::State &state)
{
    const QString folder = data().dir.filePath(QStringLiteral("single"));
    for (auto _ : state) {
        state.PauseTiming();
        Store store;
        prepareStore(store, folder);
        Box &box = store.openBox(QStringLiteral("single"), kKind);
        state.ResumeTiming();
        for (const Sample &s : data().batch)
            runSync(box.put(s.id, Value::fromRecord(s)));
        state.PauseTiming();
        store.closeAll();
        store.deleteBoxFromDisk(QStringLiteral("single"));
        state.ResumeTiming();
    }
}

#ifdef TARVIK_HAVE_SQLITE
void BM_Sqlite_SinglePuts(benchmark::State &state)
{
    const QString path = data().dir.filePath(QStringLiteral("single.sqlite"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        sqlite3 *db = openSqlite(path);
        createTable(db);
        state.ResumeTiming();
        {
            Insert insert(db);
            for (const Sample &s : data().batch)
                insert(s); // one transaction each
        }
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
}
#endif

} // namespace

BENCHMARK(BM_Floor_ReadAndCrc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_MapAndCrc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Box_OpenAndLoad)->Unit(benchmark::kMillisecond);
#ifdef TARVIK_HAVE_SQLITE
BENCHMARK(BM_Sqlite_OpenAndLoad)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_Box_PutAll)->Unit(benchmark::kMillisecond);
#ifdef TARVIK_HAVE_SQLITE
BENCHMARK(BM_Sqlite_PutAll)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_Box_SinglePuts)->Unit(benchmark::kMillisecond);
#ifdef TARVIK_HAVE_SQLITE
BENCHMARK(BM_Sqlite_SinglePuts)->Unit(benchmark::kMillisecond);
#endif

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    setUp();
    tarvik::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto speedUp = [&](const char *label, const char *mine, const char *peer) {
        std::printf("  %-34s %6.2fx\n", label, reporter.ratio(peer, mine));
    };
    std::printf("\nBox store speed-up (peer time / box time; above 1 means the box is faster):\n");
    speedUp("open and load vs SQLite", "BM_Box_OpenAndLoad", "BM_Sqlite_OpenAndLoad");
    speedUp("open and load vs read + CRC floor", "BM_Box_OpenAndLoad", "BM_Floor_ReadAndCrc");
    speedUp("open and load vs map + CRC floor", "BM_Box_OpenAndLoad", "BM_Floor_MapAndCrc");
    speedUp("putAll 10,000 vs one transaction", "BM_Box_PutAll", "BM_Sqlite_PutAll");
    speedUp("10,000 single puts vs SQLite", "BM_Box_SinglePuts", "BM_Sqlite_SinglePuts");
    benchmark::Shutdown();
    return 0;
}
