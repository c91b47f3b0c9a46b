// The box store against its peers, every measured piece of work in a fresh process (see
// fresh_process.h), each run three ways: with the page cache warm on a few CPUs (4 unless told),
// the store using its threads there; the same on one CPU; and with the page cache cold on those
// few CPUs. Each run gives the wall time and the CPU time of all the process's threads. The
// figures:
//   - start-up of a realistic company's store (open all 72 boxes, then the first screen's reads)
//     against the floor of reading every box file;
//   - open and load of N `Sample` records against SQLite reading the same records into a map,
//     once with QStrings like the box's entities and once with plain strings, and against the
//     floor of reading the box file;
//   - putAll of N records into a fresh box (straight from the records, and through the map of
//     values that callers may hand over) against SQLite's one-transaction insert;
//   - the peak memory per record of each load.
// The floor reads a file as the store does, a piece of the store's size at a time into one buffer
// it reuses, and checks every frame's checksum: the least any reader of the file must do before
// it decodes anything. N is 10,000 and 100,000, and 1,000,000 with --1m. Prints the details as
// it goes, then one table of every figure against its peer.
//
// Usage: store_bench [--runs N] [--cpus N] [--no-huge-pages] [--1m]
//   N children per figure and run (5), the median kept; the CPUs of the threaded runs (4); huge
//   pages turned off in every child (prctl); --1m adds the 1,000,000 sizes (3 children at most
//   each), which take some minutes more.
// store_bench --write-company FOLDER writes the company's store there and stops, so that one
// child can be profiled by hand: store_bench --tarvik-bench-child [--cpus=N] startup FOLDER.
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
#include <QThread>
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

// What the store reads of a file at a time.
constexpr qsizetype kPieceBytes = 64 * 1024;

// The floor: the intact frames of the file from its start, read a piece at a time into one
// reused buffer (a frame that a piece cuts off is read again from its start with the next, as the
// store does), each frame's checksum checked. Gives the frames.
int floorFrames(const QString &path, std::vector<char> &buffer)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail("cannot open " + path.toStdString());
    if (buffer.size() < size_t(kPieceBytes))
        buffer.resize(size_t(kPieceBytes));
    qint64 start = 0; // of the piece in the buffer
    qsizetype length = 0;
    qint64 pos = 0;
    int frames = 0;
    // The `n` bytes at `pos`, null where the file ends first.
    const auto at = [&](qsizetype n) -> const char * {
        if (pos >= start && pos + n <= start + length)
            return buffer.data() + (pos - start);
        if (buffer.size() < size_t(n))
            buffer.resize(size_t(n));
        const ssize_t got = ::pread(fd, buffer.data(), std::max(n, kPieceBytes), pos);
        if (got < 0)
            fail("cannot read " + path.toStdString());
        start = pos;
        length = qsizetype(got);
        return length >= n ? buffer.data() : nullptr;
    };
    for (;;) {
        const char *p = at(4);
        const quint32 frame = p ? qFromLittleEndian<quint32>(p) : 0;
        p = frame >= 8 ? at(qsizetype(frame)) : nullptr;
        if (!p || qFromLittleEndian<quint32>(p + frame - 4) != crc32(p, frame - 4))
            break;
        pos += frame;
        ++frames;
    }
    ::close(fd);
    return frames;
}

void childFirstTouch()
{
    measureFirstTouch();
}

void childStartup(const QString &folder)
{
    auto *store = new Store; // left to the process's end
    const double base = residentKb();
    const Meter meter;
    const double t0 = nowMs();
    company::openAll(*store, folder);
    const double t1 = nowMs();
    const double openedKb = residentKb() - base;
    if (company::readFirstScreen(*store) < company::kProcesses)
        fail("the first screen read too little");
    meter.report();
    report("open_ms", t1 - t0);
    report("opened_kb", openedKb);
    report("peak_kb", peakKb() - base);
    report("threads", QThread::idealThreadCount());
}

void childReadFiles(const QString &folder)
{
    const QStringList files = company::boxFiles(folder);
    const Meter meter;
    std::vector<char> buffer;
    int frames = 0;
    for (const QString &name : files)
        frames += floorFrames(name, buffer);
    meter.report();
    if (frames == 0)
        fail("the company store is empty");
}

// The caller's records into the box: straight from them, or (`viaMap`) through the map of values
// that putAll() takes, which the caller builds first.
void childBoxPut(const QString &folder, int n, bool viaMap)
{
    const std::vector<Sample> input = samples(n);
    auto *store = new Store; // left to the process's end
    prepareStore(*store, folder);
    Box &box = store->openBox(kBoxName, kKind);
    const Meter meter;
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
    meter.report();
}

void childBoxLoad(const QString &folder, int n)
{
    auto *store = new Store; // left to the process's end
    prepareStore(*store, folder);
    const double base = residentKb();
    const Meter meter;
    Box &box = store->openBox(kBoxName, kKind);
    meter.report();
    if (box.size() != n || !box.find(n / 2))
        fail("the box did not load every record");
    report("peak_kb", peakKb() - base);
    report("kept_kb", residentKb() - base);
}

void childFloor(const QString &file, int n)
{
    const double base = residentKb();
    const Meter meter;
    std::vector<char> buffer;
    const int frames = floorFrames(file, buffer);
    meter.report();
    if (frames != n)
        fail("the floor found " + std::to_string(frames) + " frames");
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
    const Meter meter;
    exec(db, "BEGIN");
    {
        Insert insert(db);
        for (const Sample &s : input)
            insert(s);
    }
    exec(db, "COMMIT");
    check(sqlite3_close(db), nullptr);
    meter.report();
}

void childSqliteLoad(const QString &path, int n, bool plain)
{
    const double base = residentKb();
    const Meter meter;
    sqlite3 *db = openSqlite(path);
    const size_t loaded = plain
            ? loadAll<PlainSample, decltype(&columnString), std::vector<qint64>>(db, &columnString)
            : loadAll<Sample, decltype(&columnText), QList<qint64>>(db, &columnText);
    meter.report();
    if (loaded != size_t(n))
        fail("SQLite did not load every record");
    report("peak_kb", peakKb() - base);
    report("kept_kb", residentKb() - base);
}
#endif

void runChildMeasurement(int argc, char **argv)
{
    setUpChild(argc, argv);
    if (argc < 1)
        fail("a child needs a measurement");
    const std::string what = argv[0];
    const QString path = argc > 1 ? arg(argv[1]) : QString();
    const int n = argc > 2 ? std::atoi(argv[2]) : 0;
    if (what == "first-touch")
        childFirstTouch();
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
        childFloor(path, n);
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

struct Options
{
    int runs = 5;
    int cpus = 4;
    bool hugePages = true;
    bool million = false;
};

// One way of running the measurements: the page cache, and the CPUs each child may use.
struct Run
{
    const char *name;
    Cache cache;
    int cpus;
};

struct Measurement
{
    std::vector<std::string> args;
    std::vector<QString> files; // put in or taken out of the page cache first
};

// Runs the measurements in turn, `runs` rounds, so that a slow moment of the machine falls on
// every side alike; gives each one's medians. For a cold cache, `stillCached` gets the largest
// share of a file the system kept despite being asked to drop it.
std::vector<Figures> interleaved(const Options &options, int runs,
                                 const std::vector<Measurement> &measurements, const Run &run,
                                 double *stillCached = nullptr,
                                 const std::function<void(size_t)> &before = {})
{
    std::vector<std::map<std::string, std::vector<double>>> all(measurements.size());
    for (int round = 0; round < runs; ++round) {
        for (size_t i = 0; i < measurements.size(); ++i) {
            if (before)
                before(i);
            const double kept = prepareCache(measurements[i].files, run.cache);
            if (stillCached)
                *stillCached = std::max(*stillCached, kept);
            std::vector<std::string> args{kCpusFlag + std::to_string(run.cpus)};
            if (!options.hugePages)
                args.emplace_back(kNoHugePagesFlag);
            args.insert(args.end(), measurements[i].args.begin(), measurements[i].args.end());
            for (const auto &[name, value] : runChild(args))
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
    return format(v < 10 ? "%.2f" : "%.1f", v);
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

// The details of one run of a group of measurements, a line per side.
void printRun(const std::string &title, const std::vector<std::string> &names,
              const std::vector<Figures> &f, int perRecord = 0)
{
    std::printf("  %s:\n", title.c_str());
    for (size_t i = 0; i < f.size(); ++i) {
        const Figures &s = f[i];
        std::printf("    %-22s %8s ms wall, %8s ms CPU (%s in the kernel), %4.0f MB touched "
                    "(%.0f huge pages)",
                    names[i].c_str(), ms(s.at("ms")).c_str(), ms(s.at("cpu_ms")).c_str(),
                    ms(s.at("sys_ms")).c_str(), s.at("touched_mb"), s.at("huge_faults"));
        if (perRecord > 0 && s.count("peak_kb")) {
            std::printf(", %s peak", bytesPerRecord(s.at("peak_kb"), perRecord).c_str());
            if (s.count("kept_kb"))
                std::printf(", %s kept", bytesPerRecord(s.at("kept_kb"), perRecord).c_str());
            std::printf(" per record");
        } else if (s.count("peak_kb")) {
            std::printf(", peak %.0f MB", s.at("peak_kb") / 1024);
            if (s.count("opened_kb"))
                std::printf(" (%.0f MB held once every box is open)", s.at("opened_kb") / 1024);
        }
        std::printf("\n");
    }
}

// A row of times: the wall and CPU time of the threaded run and the wall time on one CPU (none
// for a cold run), of the box and of its peer. `faster`: the ratios are the peer's time over the
// box's, else the box's over the peer's.
Row timeRow(std::string figure, Cache cache, const Figures &box, const Figures &peer,
            const Figures *boxOnOne, const Figures *peerOnOne, const std::string &peerName,
            bool faster, std::string goal)
{
    const auto times = [](const Figures &f, const Figures *one) {
        return ms(f.at("ms")) + " / " + ms(f.at("cpu_ms")) + " / "
                + (one ? ms(one->at("ms")) : std::string("-")) + " ms";
    };
    const auto ratio = [faster](double b, double p) {
        return format("%.2f", faster ? p / b : b / p);
    };
    std::string ratios = ratio(box.at("ms"), peer.at("ms")) + " / "
            + ratio(box.at("cpu_ms"), peer.at("cpu_ms")) + " / "
            + (boxOnOne && peerOnOne ? ratio(boxOnOne->at("ms"), peerOnOne->at("ms"))
                                     : std::string("-"))
            + (faster ? "x faster" : "x");
    return {std::move(figure),    nameOf(cache),
            times(box, boxOnOne), peerName + ' ' + times(peer, peerOnOne),
            std::move(ratios),    std::move(goal)};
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
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            options.runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--cpus") == 0 && i + 1 < argc)
            options.cpus = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--no-huge-pages") == 0)
            options.hugePages = false;
        else if (std::strcmp(argv[i], "--1m") == 0)
            options.million = true;
        else if (std::strcmp(argv[i], "--write-company") == 0 && i + 1 < argc) {
            company::write(arg(argv[++i]));
            return 0;
        } else
            fail(std::string("unknown argument ") + argv[i]
                 + "; use [--runs N] [--cpus N] [--no-huge-pages] [--1m]");
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int runs = options.runs;
    const Run warm{"warm", Cache::Warm, options.cpus};
    const Run onOne{"warm, 1 CPU", Cache::Warm, 1};
    const Run cold{"cold", Cache::Cold, options.cpus};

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
    double load[3] = {};
    ::getloadavg(load, 3);
    std::printf("Every figure is the median of %d fresh processes (3 at most for 1,000,000).%s\n"
                "Runs: warm (the files were just read) on %d CPUs, the store using its threads; "
                "the same on 1 CPU; cold (fsync'd and\ndropped from the page cache with "
                "posix_fadvise before the child started) on %d CPUs. Huge pages %s.\n"
                "Load of the machine at the start: %.1f %.1f %.1f.\n",
                runs, sqliteNote, options.cpus, options.cpus,
                options.hugePages ? "as the system gives them" : "off (prctl)", load[0], load[1],
                load[2]);
    const Figures touch = interleaved(options, runs, {{{"first-touch"}, {}}}, warm)[0];
    std::printf("This machine: the first touch of fresh memory costs %.2f ms per MB (a second "
                "touch %.2f ms).\n\n",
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
        const std::vector<std::string> names{"open 72 boxes + read", "read every file"};
        std::map<std::string, std::vector<Figures>> r;
        for (const Run &run : {warm, onOne, cold}) {
            r[run.name] = interleaved(options, runs, m, run, &stillCached);
            printRun(format("%.0f threads", r[run.name][0].at("threads")) + ", " + run.name, names,
                     r[run.name]);
        }
        const std::string figure
                = format("start-up: 72 boxes + first screen, %.1f MB", double(companyBytes) / 1e6);
        table.push_back(timeRow(figure, Cache::Warm, r[warm.name][0], r[warm.name][1],
                                &r[onOne.name][0], &r[onOne.name][1], "read the files", false,
                                "within 4x wall, 8x CPU"));
        table.push_back(timeRow(figure, Cache::Cold, r[cold.name][0], r[cold.name][1], nullptr,
                                nullptr, "read the files", false, "within 4x wall, 8x CPU"));
    }

    // ---- putAll, which also writes the files the loads read ----
    std::vector<Sizes> sizes;
    for (int n : {10000, 100000, 1000000}) {
        if (n == 1000000 && !options.million)
            continue;
        const QString tag = QString::number(n);
        Sizes s{n,
                dir.filePath(QStringLiteral("box-") + tag),
                {},
                dir.filePath(QStringLiteral("sqlite-") + tag + QStringLiteral(".db"))};
        s.boxFile = BoxPaths(s.boxFolder, kBoxName).data;
        sizes.push_back(s);
    }
    std::printf("\nputAll of N records into a fresh box / SQLite's one-transaction insert "
                "(close and checkpoint included), nothing flushed to the disk:\n");
    std::vector<Row> putRows;
    for (const Sizes &s : sizes) {
        const int n = s.n;
        const int r = n >= 1000000 ? std::min(runs, 3) : runs;
        // In the order of `names`: the box from the records, the box through a map, SQLite.
        const QString mapFolder = s.boxFolder + QStringLiteral("-map");
        std::vector<Measurement> m{
                {{"box-put", s.boxFolder.toStdString(), std::to_string(n)}, {}},
                {{"box-put-map", mapFolder.toStdString(), std::to_string(n)}, {}}};
        std::vector<std::string> names{"box", "box through a map"};
#ifdef TARVIK_HAVE_SQLITE
        m.push_back({{"sqlite-put", s.sqliteFile.toStdString(), std::to_string(n)}, {}});
        names.emplace_back("SQLite");
#endif
        const auto fresh = [&](size_t i) {
            if (i == 0)
                QDir(s.boxFolder).removeRecursively();
            else if (i == 1)
                QDir(mapFolder).removeRecursively();
            else
                removeSqlite(s.sqliteFile);
        };
        std::map<std::string, std::vector<Figures>> f;
        for (const Run &run : {warm, onOne}) {
            f[run.name] = interleaved(options, r, m, run, nullptr, fresh);
            printRun(count(n) + ", " + run.name, names, f[run.name]);
        }
        QFile direct(s.boxFile);
        QFile mapped(BoxPaths(mapFolder, kBoxName).data);
        if (!direct.open(QIODevice::ReadOnly) || !mapped.open(QIODevice::ReadOnly)
            || direct.readAll() != mapped.readAll())
            fail("the two puts wrote different files");
        std::printf("    files: box %.0f, SQLite %.0f bytes per record\n",
                    double(QFile(s.boxFile).size()) / n, double(QFile(s.sqliteFile).size()) / n);
        if (f[warm.name].size() < 3)
            continue;
        for (size_t side : {0, 1}) {
            putRows.push_back(timeRow(side == 0 ? "putAll " + count(n) + ", fresh file"
                                                : "  the same through a map of values",
                                      Cache::Warm, f[warm.name][side], f[warm.name][2],
                                      &f[onOne.name][side], &f[onOne.name][2],
                                      "SQLite one transaction", true, "3x faster"));
        }
    }

    // ---- open and load ----
    std::printf("\nOpen and load N records (memory above the start: the peak, and what is kept "
                "after the load):\n");
    constexpr int kLoad = 100000;
    std::vector<Row> memoryRows;
    for (const Sizes &s : sizes) {
        const int n = s.n;
        const int r = n >= 1000000 ? std::min(runs, 3) : runs;
        const std::string nText = std::to_string(n);
        // In the order of `names`.
        std::vector<Measurement> m{{{"box-load", s.boxFolder.toStdString(), nText}, {s.boxFile}},
                                   {{"floor", s.boxFile.toStdString(), nText}, {s.boxFile}}};
        std::vector<std::string> names{"box", "read + frame CRCs"};
#ifdef TARVIK_HAVE_SQLITE
        const std::vector<QString> sqliteFiles{s.sqliteFile, s.sqliteFile + QStringLiteral("-wal")};
        m.push_back({{"sqlite-load", s.sqliteFile.toStdString(), nText, "qstring"}, sqliteFiles});
        m.push_back({{"sqlite-load", s.sqliteFile.toStdString(), nText, "plain"}, sqliteFiles});
        names.emplace_back("SQLite QString + map");
        names.emplace_back("SQLite plain strings");
#endif
        std::map<std::string, std::vector<Figures>> f;
        for (const Run &run : {warm, onOne, cold}) {
            f[run.name] = interleaved(options, r, m, run, &stillCached);
            printRun(count(n) + " records, " + run.name, names, f[run.name], n);
        }
        const std::vector<Figures> &w = f[warm.name];
        const std::vector<Figures> &one = f[onOne.name];
        if (n == kLoad) {
            // Against SQLite first, then against the floor.
            for (const size_t peer : {size_t(2), size_t(1)}) {
                for (const Run &run : {warm, cold}) {
                    const std::vector<Figures> &x = f[run.name];
                    const bool isWarm = run.cache == Cache::Warm;
                    if (peer >= x.size())
                        continue;
                    const Figures *boxOnOne = isWarm ? &one[0] : nullptr;
                    const Figures *peerOnOne = isWarm ? &one[peer] : nullptr;
                    if (peer == 2)
                        table.push_back(timeRow("open + load 100,000 vs SQLite", run.cache, x[0],
                                                x[2], boxOnOne, peerOnOne, "SQLite QString + map",
                                                true, "1.2x faster wall; faster CPU, 1 CPU"));
                    else
                        table.push_back(timeRow("open + load 100,000 vs read + CRC", run.cache,
                                                x[0], x[1], boxOnOne, peerOnOne,
                                                "read + frame CRCs", false, "within 1.5x wall"));
                }
            }
        }
        if (w.size() > 2)
            memoryRows.push_back({"peak memory per record, " + count(n), "warm",
                                  bytesPerRecord(w[0].at("peak_kb"), n),
                                  "SQLite QString + map " + bytesPerRecord(w[2].at("peak_kb"), n),
                                  format("%.2fx", w[0].at("peak_kb") / w[2].at("peak_kb")),
                                  "below 1x"});
    }
    std::printf("\nCold runs: at most %.1f%% of a file was still in the page cache when a child "
                "started.\n",
                stillCached * 100);
    ::getloadavg(load, 3);
    std::printf("Load of the machine at the end: %.1f %.1f %.1f.\n\n", load[0], load[1], load[2]);

    // In the order of the figures: start-up, the loads, putAll, memory.
    table.insert(table.end(), putRows.begin(), putRows.end());
    table.insert(table.end(), memoryRows.begin(), memoryRows.end());
    std::printf("Times: wall / CPU of all threads on %d CPUs / wall on 1 CPU.\n", options.cpus);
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
