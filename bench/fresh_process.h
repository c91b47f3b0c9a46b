#pragma once

// Measurements that each run in a fresh process: the bench program starts itself again with a
// hidden first argument, the child sets itself up (the CPUs it may run on, huge pages or not),
// does one measured piece of work, prints its figures on stdout and leaves without tearing
// anything down (no destructors, no free(), no deferred freeing of the allocator), so that only
// the work itself is in the figures. The parent runs each measurement several times, takes the
// median and prints it against its peer.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace tarvik::bench {

constexpr const char *kChildFlag = "--tarvik-bench-child";
// Given to a child before its measurement: the number of CPUs it runs on, and huge pages off.
constexpr const char *kCpusFlag = "--cpus=";
constexpr const char *kNoHugePagesFlag = "--no-huge-pages";

using Figures = std::map<std::string, double>;

// A measurement that cannot go on. The child reports it and leaves with a failure, which fails
// the parent; the parent cleans up before it leaves.
class Failure : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void fail(const std::string &what)
{
    throw Failure(what);
}

// ---- in the child ----

inline double nowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// The CPU time of every thread of the process so far, those that ended included.
inline double cpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The CPU time spent in the kernel so far (page faults, mapping and protecting memory, reads).
inline double systemMs()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_stime.tv_sec) * 1e3 + double(usage.ru_stime.tv_usec) / 1e3;
}

// Kilobytes of one "Name:" line of a /proc/self file.
inline double procKb(const char *file, const char *field)
{
    QFile f(QString::fromLatin1(file));
    if (!f.open(QIODevice::ReadOnly))
        fail(std::string("cannot read ") + file);
    const QByteArray text = f.readAll();
    const QByteArray key = QByteArray(field) + ':';
    const qsizetype at = text.indexOf(key);
    if (at < 0)
        fail(std::string("no ") + field + " in " + file);
    return std::strtod(text.constData() + at + key.size(), nullptr);
}

// The resident memory now, and the highest it has been (huge pages count whole).
inline double residentKb()
{
    return procKb("/proc/self/status", "VmRSS");
}
inline double peakKb()
{
    return procKb("/proc/self/status", "VmHWM");
}

// Page faults served without reading a file: mostly the first touch of fresh memory. A fault
// that a huge page served counts once, like one of a small page.
inline double minorFaults()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_minflt);
}

inline double anonHugeKb()
{
    return procKb("/proc/self/smaps_rollup", "AnonHugePages");
}

// The figures of one measured piece of work, from construction to report(): wall time, CPU time
// of all threads (and its kernel share), and the fresh memory first touched, each huge page
// counted at its size (from the growth of the process's huge pages, so those given back meanwhile
// are missed: a lower bound).
class Meter
{
public:
    Meter()
        : m_faults(minorFaults()), m_hugeKb(anonHugeKb()), m_systemMs(systemMs()), m_cpuMs(cpuMs()),
          m_wallMs(nowMs())
    { }

    void report(const char *prefix = "") const
    {
        const double wall = nowMs() - m_wallMs;
        const double cpu = cpuMs() - m_cpuMs;
        const double system = systemMs() - m_systemMs;
        const double pageKb = double(::sysconf(_SC_PAGESIZE)) / 1024;
        const double hugeFaults = std::max(0.0, anonHugeKb() - m_hugeKb) / 2048;
        const double faults = minorFaults() - m_faults;
        const double touchedKb = std::max(0.0, faults - hugeFaults) * pageKb + hugeFaults * 2048;
        const auto out = [prefix](const char *name, double v) {
            std::printf("%s%s %.17g\n", prefix, name, v);
        };
        out("ms", wall);
        out("cpu_ms", cpu);
        out("sys_ms", system);
        out("touched_mb", touchedKb / 1024);
        out("huge_faults", hugeFaults);
    }

private:
    double m_faults;
    double m_hugeKb;
    double m_systemMs;
    double m_cpuMs;
    double m_wallMs;
};

// Times the first and the second touch of fresh memory: the price of growing, which every
// measurement in a fresh process pays for what it allocates.
inline void measureFirstTouch()
{
    constexpr size_t kBytes = size_t(64) << 20;
    auto *p = static_cast<char *>(std::malloc(kBytes)); // left to the process's end
    if (!p)
        fail("no memory");
    const double t0 = nowMs();
    std::memset(p, 1, kBytes);
    const double t1 = nowMs();
    std::memset(p, 2, kBytes);
    const double t2 = nowMs();
    std::printf("first_ms_per_mb %.17g\nsecond_ms_per_mb %.17g\ncheck %d\n", (t1 - t0) / 64,
                (t2 - t1) / 64, p[kBytes / 2]);
}

// Keeps the process on the first `cpus` CPUs it may use, before it starts any thread: Qt's
// thread count, and so the store's, follows.
inline void runOnCpus(int cpus)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        fail("sched_getaffinity failed");
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < cpus; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &chosen);
            ++taken;
        }
    }
    if (taken < cpus)
        fail("fewer CPUs than asked for");
    if (::sched_setaffinity(0, sizeof chosen, &chosen) != 0)
        fail("sched_setaffinity failed");
}

inline void withoutHugePages()
{
    if (::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0)
        fail("cannot turn huge pages off");
}

// Takes the set-up flags off the front of the child's arguments and applies them.
inline void setUpChild(int &argc, char **&argv)
{
    const size_t cpusLength = std::strlen(kCpusFlag);
    while (argc >= 1) {
        if (std::strncmp(argv[0], kCpusFlag, cpusLength) == 0)
            runOnCpus(std::atoi(argv[0] + cpusLength));
        else if (std::strcmp(argv[0], kNoHugePagesFlag) == 0)
            withoutHugePages();
        else
            break;
        --argc;
        ++argv;
    }
}

inline void report(const char *name, double value)
{
    std::printf("%s %.17g\n", name, value);
}

// Leaves at once: what the work built stays allocated until the system takes the process back.
[[noreturn]] inline void finishChild()
{
    std::fflush(stdout);
    std::_Exit(0);
}

// ---- in the parent ----

// Runs this program again with `args` after the hidden flag and gives the figures it printed.
inline Figures runChild(const std::vector<std::string> &args)
{
    std::vector<std::string> all{"/proc/self/exe", kChildFlag};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (::pipe(out) != 0)
        fail("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0)
        fail(std::string("cannot start the child: ") + std::strerror(rc));

    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n > 0)
            text.append(buffer, size_t(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            fail("waitpid failed");
    }
    std::string command;
    for (const std::string &a : args)
        command += ' ' + a;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("the child measurement failed:" + command);

    Figures figures;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = std::min(text.find('\n', pos), text.size());
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        const size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        figures[line.substr(0, space)] = std::strtod(line.c_str() + space + 1, nullptr);
    }
    return figures;
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Drops the file from the page cache, after writing out what is dirty: the next reader finds
// it on the disk.
inline void dropFromCache(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail("cannot open " + path.toStdString());
    if (::fsync(fd) != 0 || ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0)
        fail("cannot drop " + path.toStdString() + " from the page cache");
    ::close(fd);
}

// Reads the file once, so that the next reader finds it in the page cache.
inline void warmUp(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail("cannot open " + path.toStdString());
    char buffer[1 << 16];
    while (f.read(buffer, sizeof buffer) > 0) { }
}

// The share of the file's pages in the page cache, 0 to 1.
inline double residentShare(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail("cannot open " + path.toStdString());
    struct stat st
    { };
    ::fstat(fd, &st);
    double share = 0;
    if (st.st_size > 0) {
        void *p = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED)
            fail("cannot map " + path.toStdString());
        const long page = ::sysconf(_SC_PAGESIZE);
        const size_t pages = (size_t(st.st_size) + size_t(page) - 1) / size_t(page);
        std::vector<unsigned char> in(pages);
        if (::mincore(p, size_t(st.st_size), in.data()) != 0)
            fail("mincore failed");
        share = double(std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; }))
                / double(pages);
        ::munmap(p, size_t(st.st_size));
    }
    ::close(fd);
    return share;
}

enum class Cache { Warm, Cold };

inline const char *nameOf(Cache c)
{
    return c == Cache::Warm ? "warm" : "cold";
}

// Puts the files in the page cache, or takes them out, before a child reads them. Gives the
// largest share of a file still cached, to show that "cold" really was.
inline double prepareCache(const std::vector<QString> &files, Cache cache)
{
    double most = 0;
    for (const QString &f : files) {
        if (!QFile::exists(f))
            continue;
        if (cache == Cache::Warm) {
            warmUp(f);
        } else {
            dropFromCache(f);
            most = std::max(most, residentShare(f));
        }
    }
    return most;
}

// ---- the table at the end ----

struct Row
{
    std::string figure;
    std::string cache;
    std::string mine; // the box's figures, with their unit
    std::string peer; // the peer's, with its name and unit
    std::string ratio;
    std::string goal;
};

inline std::string format(const char *pattern, double value)
{
    if (std::isnan(value))
        return "-";
    char out[64];
    std::snprintf(out, sizeof out, pattern, value);
    return out;
}

inline void printTable(const std::vector<Row> &rows)
{
    const std::vector<std::string> head{"figure", "cache", "box", "peer", "ratio", "goal"};
    std::vector<std::vector<std::string>> cells;
    for (const Row &r : rows)
        cells.push_back({r.figure, r.cache, r.mine, r.peer, r.ratio, r.goal});
    std::vector<size_t> w;
    for (const std::string &h : head)
        w.push_back(h.size());
    for (const auto &line : cells) {
        for (size_t i = 0; i < line.size(); ++i)
            w[i] = std::max(w[i], line[i].size());
    }
    const auto print = [&](const std::vector<std::string> &line) {
        for (size_t i = 0; i < line.size(); ++i)
            std::printf("| %-*s ", int(w[i]), line[i].c_str());
        std::printf("|\n");
    };
    print(head);
    std::vector<std::string> rule;
    for (size_t width : w)
        rule.push_back(std::string(width, '-'));
    print(rule);
    for (const auto &line : cells)
        print(line);
}

} // namespace tarvik::bench
