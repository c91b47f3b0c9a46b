// The box store against its peers, every measured piece of work in a fresh process (see
// fresh_process.h), with the page cache warm and cold:
//   - start-up of a realistic company's store (open all 72 boxes, then the first screen's reads)
//     against reading every box file;
//   - open and load of N `Sample` records against SQLite reading the same records into a map,
//     once with QStrings like the box's entities and once with plain strings, and against the
//     floor of reading the box file (and of mapping it, as the box does) and checking each
//     frame's CRC;
//   - putAll of N records into a fresh box (straight from the records, and through the map of
//     values that callers may hand over) against SQLite's one-transaction insert;
//   - the peak memory per record of each load.
// N is 10,000 and 100,000, and 1,000,000 with --1m. The figures that the first touch of fresh
// memory weighs on are measured again with the heap touched before the timed work. Prints the
// details as it goes, then one table of every figure as a ratio against its peer.
//
// Usage: store_bench [--runs N] [--1m]
//   N children per figure (5), the median kept; --1m adds the 1,000,000 sizes (3 children at most
//   each), which take some minutes more.
//
// What each side guarantees when its timed writes end: neither flushes to the disk. The box
// appends its frames with write() and never calls fsync() on a write; SQLite runs with a WAL
// journal and synchronous=OFF, and its close (timed) checkpoints the journal into the database
// file, again without fsync(). Both have handed everything to the system: it survives the
// program's crash, and neither side promises it survives a power cut.

#include "company_store.h"
#include "fresh_process.h"

#include "../tests/database/test_entities.h"
#include "core/async.h"
#include "database/crc32.h"
#include "database/store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#ifdef TARVIK_HAVE_SQLITE
#include <sqlite3.h>
#endif

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

using namespace tarvik;
using namespace tarvik::bench;
using testing::Sample;
using testing::SampleAdapter;

namespace {

const BoxKind kKind = BoxKind::records<Sample>();
const QString kBoxName = QStringLiteral("records");

std::vector<Sample> samples(int n)
{
    std::vector<Sample> all;
    all.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        all.push_back(testing::sample(i));
    return all;
}

void prepareStore(Store &store, const QString &folder)
{
    store.setHomePath(folder);
    store.codec().registerAdapter<SampleAdapter>();
}

QString arg(const char *a)
{
    return QString::fromLocal8Bit(a);
}

#ifdef TARVIK_HAVE_SQLITE
void check(int rc, sqlite3 *db, int expected = SQLITE_OK)
{
    if (rc != expected)
        fail(std::string("sqlite: ") + sqlite3_errmsg(db));
}

sqlite3 *openSqlite(const QString &path)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open(QFile::encodeName(path).constData(), &db), db);
    return db;
}

void exec(sqlite3 *db, const char *sql)
{
    check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db);
}

class Insert
{
public:
    explicit Insert(sqlite3 *db) : m_db(db)
    {
        check(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO sample VALUES(?,?,?,?,?,?,?,?,?,?)",
                                 -1, &m_stmt, nullptr),
              db);
    }
    Insert(const Insert &) = delete;
    Insert &operator=(const Insert &) = delete;
    ~Insert() { sqlite3_finalize(m_stmt); }

    // Converts the entity's texts to UTF-8 as it binds them: SQLite's share of the conversion
    // that the box does when it encodes.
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

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

QString columnText(sqlite3_stmt *stmt, int i)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                             sqlite3_column_bytes(stmt, i));
}

std::string columnString(sqlite3_stmt *stmt, int i)
{
    return std::string(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                       size_t(sqlite3_column_bytes(stmt, i)));
}

// The same record with the standard library's strings: what SQLite's own side costs when
// nothing converts to Qt's types.
struct PlainSample
{
    qint64 id = 0;
    std::string name;
    std::string code;
    std::string description;
    double score = 0;
    bool active = false;
    qint64 status = 0;
    qint64 ownerId = 0;
    std::vector<qint64> tags;
    std::optional<std::string> note;
};

template<class Record, class Text, class Tags>
Record readRow(sqlite3_stmt *stmt, Text text)
{
    Record s;
    s.id = sqlite3_column_int64(stmt, 0);
    s.name = text(stmt, 1);
    s.code = text(stmt, 2);
    s.description = text(stmt, 3);
    s.score = sqlite3_column_double(stmt, 4);
    s.active = sqlite3_column_int(stmt, 5) != 0;
    s.status = sqlite3_column_int64(stmt, 6);
    s.ownerId = sqlite3_column_int64(stmt, 7);
    const auto *tags = static_cast<const qint64 *>(sqlite3_column_blob(stmt, 8));
    const int n = sqlite3_column_bytes(stmt, 8) / int(sizeof(qint64));
    s.tags = Tags(tags, tags + n);
    if (sqlite3_column_type(stmt, 9) != SQLITE_NULL)
        s.note = text(stmt, 9);
    return s;
}

// Every row into a map by id, as the box holds its entries. The connection stays open, as the
// box does.
template<class Record, class Text, class Tags>
size_t loadAll(sqlite3 *db, Text text)
{
    sqlite3_stmt *stmt = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT * FROM sample ORDER BY id", -1, &stmt, nullptr), db);
    auto *loaded = new std::map<qint64, Record>; // left to the process's end
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        Record s = readRow<Record, Text, Tags>(stmt, text);
        const qint64 id = s.id;
        loaded->emplace_hint(loaded->end(), id, std::move(s));
    }
    check(rc, db, SQLITE_DONE);
    sqlite3_finalize(stmt);
    return loaded->size();
}
#endif

// ---- the children: one measured piece of work each ----

// The memory first touched since `faults` was taken, in megabytes.
double faultMb(double faults)
{
    return (minorFaults() - faults) * double(::sysconf(_SC_PAGESIZE)) / (1 << 20);
}

void childStartup(const QString &folder)
{
    auto *store = new Store; // left to the process's end
    const double base = residentKb();
    const double faults = minorFaults();
    const double t0 = nowMs();
    company::openAll(*store, folder);
    const double t1 = nowMs();
    if (company::readFirstScreen(*store) < company::kProcesses)
        fail("the first screen read too little");
    const double t2 = nowMs();
    report("open_ms", t1 - t0);
    report("ms", t2 - t0);
    report("fault_mb", faultMb(faults));
    report("peak_kb", peakKb() - base);
}

void childReadFiles(const QString &folder)
{
    const QStringList files = company::boxFiles(folder);
    const double faults = minorFaults();
    const double t0 = nowMs();
    qint64 total = 0;
    for (const QString &name : files) {
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly))
            fail("cannot open " + name.toStdString());
        total += f.readAll().size();
    }
    const double t1 = nowMs();
    if (total == 0)
        fail("the company store is empty");
    report("ms", t1 - t0);
    report("fault_mb", faultMb(faults));
}

// The caller's records into the box: straight from them, or (`viaMap`) through the map of values
// that putAll() takes, which the caller builds first.
void childBoxPut(const QString &folder, int n, bool viaMap)
{
    const std::vector<Sample> input = samples(n);
    auto *store = new Store; // left to the process's end
    prepareStore(*store, folder);
    Box &box = store->openBox(kBoxName, kKind);
    const double faults = minorFaults();
    const double t0 = nowMs();
    if (viaMap) {
        ValueMap entries;
        entries.reserve(n);
        for (const Sample &s : input)
            entries.appendUnique(MapKey(s.id), Value::fromRecord(s));
        runSync(box.putAll(std::move(entries)));
    } else {
        runSync(box.putRecords(std::span<const Sample>(input),
                               [](const Sample &s) { return s.id; }));
    }
    box.close();
    const double t1 = nowMs();
    report("ms", t1 - t0);
    report("fault_mb", faultMb(faults));
}

void childBoxLoad(const QString &folder, int n)
{
    auto *store = new Store; // left to the process's end
    prepareStore(*store, folder);
    const double base = residentKb();
    const double faults = minorFaults();
    const double t0 = nowMs();
    Box &box = store->openBox(kBoxName, kKind);
    const double t1 = nowMs();
    if (box.size() != n || !box.find(n / 2))
        fail("the box did not load every record");
    report("ms", t1 - t0);
    report("fault_mb", faultMb(faults));
    report("peak_kb", peakKb() - base);
    report("kept_kb", residentKb() - base);
}

// The intact frames from the start, each one's CRC checked: what any reader of the file must do
// before it decodes anything.
int checkFrames(const char *p, qsizetype size)
{
    qsizetype pos = 0;
    int frames = 0;
    while (size - pos >= 8) {
        const quint32 length = qFromLittleEndian<quint32>(p + pos);
        if (length < 8 || length > size - pos)
            break;
        if (qFromLittleEndian<quint32>(p + pos + length - 4) != crc32(p + pos, length - 4))
            break;
        pos += length;
        ++frames;
    }
    return frames;
}

// The floor: the whole file read into memory, or mapped as the box maps it, and its frames
// checked.
void childFloor(const QString &file, int n, bool mapped)
{
    const double base = residentKb();
    const double faults = minorFaults();
    const double t0 = nowMs();
    int frames = 0;
    if (mapped) {
        auto *f = new BoxFile; // left to the process's end, as the box keeps its file
        f->open(file, false);
        const BoxFile::Contents bytes = f->contents();
        frames = checkFrames(bytes.data(), bytes.size());
    } else {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            fail("cannot open " + file.toStdString());
        const QByteArray bytes = f.readAll();
        frames = checkFrames(bytes.constData(), bytes.size());
    }
    const double t1 = nowMs();
    if (frames != n)
        fail("the floor found " + std::to_string(frames) + " frames");
    report("ms", t1 - t0);
    report("fault_mb", faultMb(faults));
    report("peak_kb", peakKb() - base);
}

#ifdef TARVIK_HAVE_SQLITE
void childSqlitePut(const QString &path, int n)
{
    const std::vector<Sample> input = samples(n);
    sqlite3 *db = openSqlite(path);
    exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;");
    exec(db,
         "CREATE TABLE sample(id INTEGER PRIMARY KEY, name TEXT, code TEXT, description TEXT, "
         "score REAL, active INTEGER, status INTEGER, owner_id INTEGER, tags BLOB, note TEXT)");
    const double faults = minorFaults();
    const double t0 = nowMs();
    exec(db, "BEGIN");
    {
        Insert insert(db);
        for (const Sample &s : input)
            insert(s);
    }
    exec(db, "COMMIT");
    check(sqlite3_close(db), nullptr);
    const double t1 = nowMs();
    report("ms", t1 - t0);
    report("fault_mb", faultMb(faults));
}

void childSqliteLoad(const QString &path, int n, bool plain)
{
    const double base = residentKb();
    const double faults = minorFaults();
    const double t0 = nowMs();
    sqlite3 *db = openSqlite(path);
    const size_t loaded = plain
            ? loadAll<PlainSample, decltype(&columnString), std::vector<qint64>>(db, &columnString)
            : loadAll<Sample, decltype(&columnText), QList<qint64>>(db, &columnText);
    const double t1 = nowMs();
    if (loaded != size_t(n))
        fail("SQLite did not load every record");
    report("ms", t1 - t0);
    report("fault_mb", faultMb(faults));
    report("peak_kb", peakKb() - base);
    report("kept_kb", residentKb() - base);
}
#endif

void runChildMeasurement(int argc, char **argv)
{
    const size_t flagLength = std::strlen(kPretouchFlag);
    if (argc >= 1 && std::strncmp(argv[0], kPretouchFlag, flagLength) == 0) {
        pretouchHeap(size_t(std::atol(argv[0] + flagLength)));
        --argc;
        ++argv;
    }
    if (argc < 1)
        fail("a child needs a measurement");
    const std::string what = argv[0];
    const QString path = argc > 1 ? arg(argv[1]) : QString();
    const int n = argc > 2 ? std::atoi(argv[2]) : 0;
    if (what == "first-touch")
        measureFirstTouch();
    else if (what == "startup")
        childStartup(path);
    else if (what == "read-files")
        childReadFiles(path);
    else if (what == "box-put")
        childBoxPut(path, n, false);
    else if (what == "box-put-map")
        childBoxPut(path, n, true);
    else if (what == "box-load")
        childBoxLoad(path, n);
    else if (what == "floor")
        childFloor(path, n, false);
    else if (what == "floor-map")
        childFloor(path, n, true);
#ifdef TARVIK_HAVE_SQLITE
    else if (what == "sqlite-put")
        childSqlitePut(path, n);
    else if (what == "sqlite-load")
        childSqliteLoad(path, n, argc > 3 && std::strcmp(argv[3], "plain") == 0);
#endif
    else
        fail("unknown measurement " + what);
}

[[noreturn]] void childMain(int argc, char **argv)
{
    try {
        runChildMeasurement(argc, argv);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench child: %s\n", e.what());
        std::fflush(stderr);
        std::_Exit(2);
    }
    finishChild();
}

// ---- the parent ----

struct Measurement
{
    std::vector<std::string> args;
    std::vector<QString> files; // put in or taken out of the page cache first
};

// Runs the measurements in turn, `runs` rounds, so that a slow moment of the machine falls on
// every side alike; gives each one's medians. For a cold cache, `stillCached` gets the largest
// share of a file the system kept despite being asked to drop it.
std::vector<Figures> interleaved(int runs, const std::vector<Measurement> &measurements,
                                 Cache cache, double *stillCached = nullptr,
                                 const std::function<void(size_t)> &before = {})
{
    std::vector<std::map<std::string, std::vector<double>>> all(measurements.size());
    for (int round = 0; round < runs; ++round) {
        for (size_t i = 0; i < measurements.size(); ++i) {
            if (before)
                before(i);
            const double kept = prepareCache(measurements[i].files, cache);
            if (stillCached)
                *stillCached = std::max(*stillCached, kept);
            for (const auto &[name, value] : runChild(measurements[i].args))
                all[i][name].push_back(value);
        }
    }
    std::vector<Figures> medians(measurements.size());
    for (size_t i = 0; i < all.size(); ++i) {
        for (const auto &[name, values] : all[i])
            medians[i][name] = median(values);
    }
    return medians;
}

std::string ms(double v)
{
    return format(v < 10 ? "%.2f ms" : "%.1f ms", v);
}

std::string bytesPerRecord(double kb, int n)
{
    return format("%.0f B", kb * 1024 / n);
}

std::string count(int n)
{
    const std::string digits = std::to_string(n);
    std::string s;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            s += ',';
        s += digits[i];
    }
    return s;
}

void removeSqlite(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

// The same measurements in children that touch their heap first (see pretouchHeap()), with room
// for half as much again as the plain run touched, and `setupMb` for what a child builds before
// its timed work.
std::vector<Measurement> pretouched(const std::vector<Measurement> &plain,
                                    const std::vector<Figures> &figures, double setupMb)
{
    std::vector<Measurement> m = plain;
    for (size_t i = 0; i < m.size(); ++i) {
        const double mb = std::ceil(1.5 * figures[i].at("fault_mb") + setupMb + 16);
        m[i].args.insert(m[i].args.begin(), kPretouchFlag + std::to_string(long(mb)));
    }
    return m;
}

struct Sizes
{
    int n;
    QString boxFolder;
    QString boxFile;
    QString sqliteFile;
};

int runParent(int argc, char **argv)
{
    int runs = 5;
    bool million = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--1m") == 0)
            million = true;
        else
            fail(std::string("unknown argument ") + argv[i] + "; use [--runs N] [--1m]");
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    QTemporaryDir dir;
    if (!dir.isValid())
        fail("no temporary folder");
    std::vector<Row> table;
    double stillCached = 0;
#ifdef TARVIK_HAVE_SQLITE
    const char *sqliteNote = "";
#else
    const char *sqliteNote = " SQLite was not found at build time: its figures are missing.";
#endif
    std::printf("Every figure is the median of %d fresh processes (3 at most for 1,000,000).%s\n"
                "warm: the files were just read; cold: fsync'd and dropped from the page cache "
                "(posix_fadvise) before the child started.\n",
                runs, sqliteNote);
    const Figures touch = interleaved(runs, {{{"first-touch"}, {}}}, Cache::Warm)[0];
    std::printf("This machine: the first touch of fresh memory costs %.2f ms per MB (a second "
                "touch %.2f ms). What a side allocates\nweighs in its time (\"touched\" below); "
                "\"pre-touched\" runs the same work in children whose heap was touched before\n"
                "the timed work, to show it without that price.\n\n",
                touch.at("first_ms_per_mb"), touch.at("second_ms_per_mb"));

    // ---- start-up ----
    const QString companyFolder = dir.filePath(QStringLiteral("company"));
    company::write(companyFolder);
    const QStringList companyFiles = company::boxFiles(companyFolder);
    qint64 companyBytes = 0;
    for (const QString &f : companyFiles)
        companyBytes += QFile(f).size();
    std::printf("Start-up: company store of %.1f MB in %lld box files\n",
                double(companyBytes) / 1e6, static_cast<long long>(companyFiles.size()));
    {
        const std::vector<QString> files(companyFiles.begin(), companyFiles.end());
        const std::vector<Measurement> m{{{"startup", companyFolder.toStdString()}, files},
                                         {{"read-files", companyFolder.toStdString()}, files}};
        std::vector<Figures> warm;
        for (Cache cache : {Cache::Warm, Cache::Cold}) {
            const std::vector<Figures> r = interleaved(runs, m, cache, &stillCached);
            if (cache == Cache::Warm)
                warm = r;
            const double first = r[0].at("ms"), read = r[1].at("ms");
            std::printf("  %s: open 72 boxes %s, + first screen %s (peak %.0f MB, %.0f MB "
                        "touched); read every file %s (%.0f MB touched)\n",
                        nameOf(cache), ms(r[0].at("open_ms")).c_str(), ms(first).c_str(),
                        r[0].at("peak_kb") / 1024, r[0].at("fault_mb"), ms(read).c_str(),
                        r[1].at("fault_mb"));
            table.push_back({format("start-up: 72 boxes + first screen, %.1f MB",
                                    double(companyBytes) / 1e6),
                             nameOf(cache), ms(first), "read the files " + ms(read), first / read,
                             "the read", "within 4x"});
        }
        const std::vector<Figures> p
                = interleaved(runs, pretouched(m, warm, 0), Cache::Warm, &stillCached);
        std::printf("  pre-touched, warm: open 72 boxes %s, + first screen %s (%.0f MB touched); "
                    "read every file %s (%.0f MB touched)\n",
                    ms(p[0].at("open_ms")).c_str(), ms(p[0].at("ms")).c_str(), p[0].at("fault_mb"),
                    ms(p[1].at("ms")).c_str(), p[1].at("fault_mb"));
        table[table.size() - 2].pretouchedRatio = p[0].at("ms") / p[1].at("ms");
    }

    // ---- putAll, which also writes the files the loads read ----
    std::vector<Sizes> sizes;
    for (int n : {10000, 100000, 1000000}) {
        if (n == 1000000 && !million)
            continue;
        const QString tag = QString::number(n);
        Sizes s{n,
                dir.filePath(QStringLiteral("box-") + tag),
                {},
                dir.filePath(QStringLiteral("sqlite-") + tag + QStringLiteral(".db"))};
        s.boxFile = BoxPaths(s.boxFolder, kBoxName).data;
        sizes.push_back(s);
    }
    // The 1,000,000 sizes are not pre-touched: touching a heap of gigabytes per child would
    // make the program too slow.
    constexpr int kPretouchedUpTo = 100000;
    std::printf("\nputAll of N records into a fresh box / SQLite's one-transaction insert "
                "(close and checkpoint included), nothing flushed to the disk:\n");
    for (const Sizes &s : sizes) {
        const int n = s.n;
        const int r = n >= 1000000 ? std::min(runs, 3) : runs;
        // In the order of the figures: the box from the records, SQLite, the box through a map.
        const QString mapFolder = s.boxFolder + QStringLiteral("-map");
        std::vector<Measurement> m{{{"box-put", s.boxFolder.toStdString(), std::to_string(n)}, {}}};
#ifdef TARVIK_HAVE_SQLITE
        m.push_back({{"sqlite-put", s.sqliteFile.toStdString(), std::to_string(n)}, {}});
#endif
        m.push_back({{"box-put-map", mapFolder.toStdString(), std::to_string(n)}, {}});
        const size_t viaMap = m.size() - 1;
        const auto fresh = [&](size_t i) {
            if (i == 0)
                QDir(s.boxFolder).removeRecursively();
            else if (i == viaMap)
                QDir(mapFolder).removeRecursively();
            else
                removeSqlite(s.sqliteFile);
        };
        const auto line = [&](const char *label, const std::vector<Figures> &f) {
            const auto at = [&](size_t i, const char *name) {
                return i < f.size() ? f[i].at(name) : NAN;
            };
            const double sqlite = viaMap > 1 ? at(1, "ms") : NAN;
            std::printf("  %9s%s: box %s (%.0f MB touched), through a map %s (%.0f MB touched), "
                        "SQLite %s (%.0f MB touched): %.2fx and %.2fx faster\n",
                        count(n).c_str(), label, ms(at(0, "ms")).c_str(), at(0, "fault_mb"),
                        ms(at(viaMap, "ms")).c_str(), at(viaMap, "fault_mb"), ms(sqlite).c_str(),
                        viaMap > 1 ? at(1, "fault_mb") : NAN, sqlite / at(0, "ms"),
                        sqlite / at(viaMap, "ms"));
            return std::pair(sqlite / at(0, "ms"), sqlite / at(viaMap, "ms"));
        };
        const std::vector<Figures> f = interleaved(r, m, Cache::Warm, nullptr, fresh);
        const auto ratio = line("", f);
        std::pair<double, double> pretouchedRatio{NAN, NAN};
        if (n <= kPretouchedUpTo) {
            // Room for the input records the child builds before the timed work.
            const double inputMb = double(n) * 1024 / (1 << 20);
            pretouchedRatio
                    = line(", pre-touched",
                           interleaved(r, pretouched(m, f, inputMb), Cache::Warm, nullptr, fresh));
        }
        QFile direct(s.boxFile);
        QFile mapped(BoxPaths(mapFolder, kBoxName).data);
        if (!direct.open(QIODevice::ReadOnly) || !mapped.open(QIODevice::ReadOnly)
            || direct.readAll() != mapped.readAll())
            fail("the two puts wrote different files");
        std::printf("  %9s  files: box %.0f, SQLite %.0f bytes per record\n", "",
                    double(QFile(s.boxFile).size()) / n, double(QFile(s.sqliteFile).size()) / n);
        const std::string sqlite = "SQLite one transaction " + ms(viaMap > 1 ? f[1].at("ms") : NAN);
        table.push_back({"putAll " + count(n) + ", fresh process", "fresh file", ms(f[0].at("ms")),
                         sqlite, ratio.first, "faster", "3x faster", pretouchedRatio.first});
        table.push_back({"  the same through a map of values", "fresh file", ms(f[viaMap].at("ms")),
                         sqlite, ratio.second, "faster", "3x faster", pretouchedRatio.second});
    }
    const size_t putRows = 2 * sizes.size();

    // ---- open and load ----
    std::printf("\nOpen and load N records (memory above the start: the peak, and what is kept "
                "after the load):\n");
    constexpr int kLoad = 100000;
    std::map<std::pair<int, Cache>, std::vector<Figures>> loads;
    std::vector<Figures> pretouchedLoad;
    const char *names[] = {"box", "read + frame CRCs", "map + frame CRCs", "SQLite QString + map",
                           "SQLite plain strings"};
    for (const Sizes &s : sizes) {
        const int n = s.n;
        const int r = n >= 1000000 ? std::min(runs, 3) : runs;
        const std::string nText = std::to_string(n);
        // In the order of `names`.
        std::vector<Measurement> m{{{"box-load", s.boxFolder.toStdString(), nText}, {s.boxFile}},
                                   {{"floor", s.boxFile.toStdString(), nText}, {s.boxFile}},
                                   {{"floor-map", s.boxFile.toStdString(), nText}, {s.boxFile}}};
#ifdef TARVIK_HAVE_SQLITE
        const std::vector<QString> sqliteFiles{s.sqliteFile, s.sqliteFile + QStringLiteral("-wal")};
        m.push_back({{"sqlite-load", s.sqliteFile.toStdString(), nText, "qstring"}, sqliteFiles});
        m.push_back({{"sqlite-load", s.sqliteFile.toStdString(), nText, "plain"}, sqliteFiles});
#endif
        const auto print = [&](const char *label, const std::vector<Figures> &f) {
            std::printf("  %s records, %s:\n", count(n).c_str(), label);
            for (size_t i = 0; i < f.size(); ++i) {
                const auto kept = f[i].find("kept_kb");
                std::printf("    %-21s %10s  %5s peak, %5s kept per record, %5.0f MB touched\n",
                            names[i], ms(f[i].at("ms")).c_str(),
                            bytesPerRecord(f[i].at("peak_kb"), n).c_str(),
                            kept == f[i].end() ? "-" : bytesPerRecord(kept->second, n).c_str(),
                            f[i].at("fault_mb"));
            }
        };
        for (Cache cache : {Cache::Warm, Cache::Cold}) {
            const std::vector<Figures> f = interleaved(r, m, cache, &stillCached);
            loads[{n, cache}] = f;
            print(nameOf(cache), f);
        }
        if (n == kLoad) {
            pretouchedLoad = interleaved(r, pretouched(m, loads[{n, Cache::Warm}], 0), Cache::Warm,
                                         &stillCached);
            print("warm, pre-touched (the memory figures then mean nothing)", pretouchedLoad);
        }
    }
    std::printf("\nCold runs: at most %.1f%% of a file was still in the page cache when a child "
                "started.\n",
                stillCached * 100);

    // ---- the table ----
    const auto at = [&](int n, Cache c, size_t side, const char *name) {
        const auto it = loads.find({n, c});
        if (it == loads.end() || side >= it->second.size())
            return double(NAN);
        return it->second[side].at(name);
    };
    const auto pretouchedAt = [&](size_t side) {
        return side < pretouchedLoad.size() ? pretouchedLoad[side].at("ms") : double(NAN);
    };
    std::vector<Row> loadRows;
    for (Cache cache : {Cache::Warm, Cache::Cold}) {
        const double box = at(kLoad, cache, 0, "ms");
        const double sqlite = at(kLoad, cache, 3, "ms");
        loadRows.push_back({"open + load 100,000 vs SQLite", nameOf(cache), ms(box),
                            "SQLite QString + map " + ms(sqlite), sqlite / box, "faster",
                            "1.2x faster",
                            cache == Cache::Warm ? pretouchedAt(3) / pretouchedAt(0) : NAN});
    }
    for (Cache cache : {Cache::Warm, Cache::Cold}) {
        const double box = at(kLoad, cache, 0, "ms");
        const double floor = at(kLoad, cache, 1, "ms");
        loadRows.push_back({"open + load 100,000 vs read + CRC", nameOf(cache), ms(box),
                            "read + frame CRCs " + ms(floor), box / floor, "the floor",
                            "within 1.5x",
                            cache == Cache::Warm ? pretouchedAt(0) / pretouchedAt(1) : NAN});
    }
    // In the order of the figures: start-up, the loads, putAll, memory.
    table.insert(table.end() - std::ptrdiff_t(putRows), loadRows.begin(), loadRows.end());
    const double boxPeak = at(kLoad, Cache::Warm, 0, "peak_kb");
    const double qtPeak = at(kLoad, Cache::Warm, 3, "peak_kb");
    const double plainPeak = at(kLoad, Cache::Warm, 4, "peak_kb");
    table.push_back({"peak memory per record, 100,000", "warm", bytesPerRecord(boxPeak, kLoad),
                     "SQLite QString + map " + bytesPerRecord(qtPeak, kLoad), boxPeak / qtPeak,
                     "the peer's", "-"});
    table.push_back({"peak memory per record, 100,000", "warm", bytesPerRecord(boxPeak, kLoad),
                     "SQLite plain strings " + bytesPerRecord(plainPeak, kLoad),
                     boxPeak / plainPeak, "the peer's", "-"});
    std::printf("\n");
    printTable(table);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], kChildFlag) == 0)
        childMain(argc - 2, argv + 2);
    try {
        return runParent(argc, argv);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
        return 2;
    }
}
