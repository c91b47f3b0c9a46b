#include "database/box.h"

#include "core/log.h"
#include "database/heap_steps.h"

#include <QDebug>
#include <QDir>
#include <QMetaMethod>
#include <QRunnable>
#include <QSemaphore>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QtEndian>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

namespace tarvik {

// ---- BoxKind ----

bool BoxKind::accepts(const Value &value) const
{
    switch (m_shape) {
    case Shape::Untyped:
        return true;
    case Shape::Texts:
        return value.isText();
    case Shape::Records:
        if (value.isNull())
            return m_nullAllowed;
        return value.isRecord() && value.toRecord().type() == m_type;
    case Shape::RecordLists:
        if (!value.isList())
            return false;
        for (const Value &e : value.toList()) {
            if (!e.isRecord() || e.toRecord().type() != m_type)
                return false;
        }
        return true;
    }
    return false;
}

std::string BoxKind::describe() const
{
    switch (m_shape) {
    case Shape::Untyped:
        return "untyped";
    case Shape::Texts:
        return "texts";
    case Shape::Records:
        return std::string("records of ") + m_type.name() + (m_nullAllowed ? " or null" : "");
    case Shape::RecordLists:
        return std::string("lists of ") + m_type.name();
    }
    return "?";
}

// ---- BoxPaths ----

BoxPaths::BoxPaths(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    const QString base = name.toLower();
    data = dir.filePath(base + QLatin1String(kDataExtension));
    compaction = data + QLatin1Char('c');
    lock = dir.filePath(base + QLatin1String(".lock"));
}

namespace {

class DataSync final : public BoxFlush
{
public:
    void flush(BoxFile &file) override { file.syncData(); }
};

} // namespace

BoxFlush &BoxFlush::dataSync()
{
    static DataSync flush;
    return flush;
}

// ---- opening ----

Box::Box(QString name, BoxKind kind, const TypeCodec &codec, BoxPaths paths)
    : m_name(std::move(name)), m_kind(kind), m_codec(codec), m_paths(std::move(paths))
{ }

Box::~Box()
{
    close();
}

std::unique_ptr<Box> Box::open(const QString &folder, const QString &name, BoxKind kind,
                               const TypeCodec &codec)
{
    BoxFile::makeFolder(folder);
    std::unique_ptr<Box> box(new Box(name, kind, codec, BoxPaths(folder, name)));
    const BoxPaths &paths = box->m_paths;

    // The lock comes first: a second instance must not touch the files of a box another one
    // holds, not even its compaction file.
    box->m_lock = BoxLock::take(paths.lock);

    try {
        bool created = false;
        if (BoxFile::exists(paths.data)) {
            BoxFile::removeIfExists(paths.compaction);
        } else if (BoxFile::exists(paths.compaction)) {
            BoxFile::rename(paths.compaction, paths.data);
            created = true;
            qCInfo(lcStore).noquote() << "Box" << name << "restored from its compaction file";
        } else {
            created = true;
        }
        box->m_file.open(paths.data, true);
        // A new name is not durable before its folder is: writes flushed into the file could
        // otherwise vanish with it at a power cut.
        if (created)
            BoxFile::syncFolderOf(paths.data);
        box->load();
    } catch (...) {
        box->close();
        throw;
    }
    return box;
}

namespace {

// Files below this decode on the opening thread alone; larger ones are cut into parts of about
// kPartBytes for the workers.
constexpr qsizetype kParallelFrom = 256 * 1024;
constexpr qsizetype kPartBytes = 64 * 1024;

// Files from this size on have their decoding threads' heaps advised for huge pages (below): each
// heap then ends in a 2 MB page partly used, which a smaller box would pay for with a good share
// of its memory.
constexpr qint64 kAdviseHeapFrom = 8 << 20;

// The texts and lists of decoded values come from malloc, whose memory never gets huge pages
// where the system gives them only to memory advised for them (the usual setting). The first
// touch of each fresh 4 KB page is then much of what a large opening costs, and far more on a
// virtual machine that traps every fault. So each part first advises the heap it allocates
// from: a thread's own glibc heap whole (one aligned reservation of 64 MB), or the free top of
// the main heap. The advice stays: it is what glibc does itself when told to use huge pages.
// Only glibc's own malloc is advised, recognised by its chunk header; under the address
// sanitizer the heap is the sanitizer's. The company's start-up (a loaded virtual machine, huge
// pages on advice) took 19,096 page faults before, 12,627 of them in malloc, and 7,773 with this
// and the steps kept between boxes (database/heap_steps.h); its CPU time fell by 43% on 4 CPUs
// and on 1 CPU.
void adviseHeapForHugePages() noexcept
{
#if defined(__GLIBC__) && defined(__linux__) && defined(MADV_HUGEPAGE) && __SIZEOF_LONG__ == 8
#if __GLIBC_PREREQ(2, 33)
    if (!record_pool::watched()) {
        constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
        // glibc's thread heaps on 64 bits: 2 x 4 M x sizeof(long), aligned to their size.
        constexpr std::uintptr_t kThreadHeap = std::uintptr_t(64) << 20;
        constexpr std::size_t kNonMainArena = 4;
        // Larger than glibc's per-thread cache of freed blocks serves, which may hold blocks of
        // other threads' heaps: this one comes from the thread's own heap.
        void *probe = std::malloc(4096);
        if (!probe)
            return;
        const auto at = reinterpret_cast<std::uintptr_t>(probe);
        std::size_t head;
        std::memcpy(&head, reinterpret_cast<const void *>(at - sizeof head), sizeof head);
        const bool glibcChunk
                = ::malloc_usable_size(probe) == (head & ~std::size_t(7)) - sizeof head;
        std::free(probe);
        if (!glibcChunk)
            return;
        if (head & kNonMainArena) {
            thread_local std::uintptr_t t_advised = 0;
            const std::uintptr_t heap = at & ~(kThreadHeap - 1);
            if (heap != t_advised) {
                ::madvise(reinterpret_cast<void *>(heap), kThreadHeap, MADV_HUGEPAGE);
                t_advised = heap;
            }
            return;
        }
        const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
        const std::uintptr_t top = end - std::min<std::uintptr_t>(end, ::mallinfo2().keepcost);
        const std::uintptr_t from = (top + kHugePage - 1) & ~(kHugePage - 1);
        const std::uintptr_t to = end & ~(kHugePage - 1);
        if (to > from)
            ::madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
    }
#endif
#endif
}

// The opening thread takes a part too.
struct DecodePool : QThreadPool
{
    DecodePool() { setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1)); }
};

QThreadPool &decodePool()
{
    static DecodePool pool;
    return pool;
}

// The file is read in pieces of about this size, by the walk and by each part: a large box is
// never in memory whole besides its values.
constexpr qsizetype kWalkPieceBytes = 256 * 1024;
constexpr qsizetype kPartPieceBytes = 64 * 1024;

// Reads a file up to `limit` a piece at a time, and gives a run of bytes within the piece
// at hand, reading the next from the run's start when it is not all there.
class PieceReader
{
public:
    PieceReader(const BoxFile &file, qint64 limit, qsizetype step)
        : m_file(file), m_limit(limit), m_step(step)
    { }
    // Null when the file ends before the run does.
    const char *at(qint64 pos, qsizetype n)
    {
        if (pos >= m_start && pos + n <= m_start + m_length)
            return m_piece.data() + (pos - m_start);
        const qsizetype want = std::max<qint64>(n, std::min<qint64>(m_step, m_limit - pos));
        if (qsizetype(m_piece.size()) < want)
            m_piece.resize(size_t(want));
        m_start = pos;
        m_length = m_file.readAt(pos, m_piece.data(), want);
        return m_length >= n ? m_piece.data() : nullptr;
    }

private:
    const BoxFile &m_file;
    qint64 m_limit;
    qsizetype m_step;
    std::vector<char> m_piece;
    qint64 m_start = 0;
    qsizetype m_length = 0;
};

// How one part of the frames ended: at its end, or at its first frame that fails its checksum
// (no error) or does not decode (error), which begins at `offset`.
struct PartEnd
{
    size_t stop = std::numeric_limits<size_t>::max();
    qint64 offset = 0;
    std::exception_ptr error;
};

class PartJob : public QRunnable
{
public:
    PartJob(std::function<void()> work, QSemaphore &done) : m_work(std::move(work)), m_done(done)
    {
        setAutoDelete(false);
    }
    void run() override
    {
        m_work();
        m_done.release();
    }

private:
    std::function<void()> m_work;
    QSemaphore &m_done;
};

// Runs every piece of work, the first on this thread, and returns once all are done. Work that no
// worker has begun yet is taken back and done here, so that a busy pool costs no waiting.
void runAll(std::vector<std::function<void()>> &work)
{
    if (work.size() == 1) {
        work[0]();
        return;
    }
    QThreadPool &pool = decodePool();
    QSemaphore done;
    std::vector<std::unique_ptr<PartJob>> jobs;
    jobs.reserve(work.size());
    for (size_t i = 1; i < work.size(); ++i) {
        jobs.push_back(std::make_unique<PartJob>(std::move(work[i]), done));
        pool.start(jobs.back().get());
    }
    work[0]();
    for (const auto &job : jobs) {
        if (pool.tryTake(job.get()))
            job->run();
    }
    done.acquire(int(jobs.size()));
}

} // namespace

namespace {
// The tables of shared records of one opening, each held by one part at a time. A thread takes
// back the table it gave last when no other part took it meanwhile.
class SpareSharedRecords
{
public:
    class Lease
    {
    public:
        explicit Lease(SpareSharedRecords &spare) : m_spare(spare), m_records(spare.take())
        {
            if (m_records)
                m_scope.emplace(*m_records);
        }
        ~Lease()
        {
            m_scope.reset();
            m_spare.give(std::move(m_records));
        }
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;

    private:
        SpareSharedRecords &m_spare;
        std::unique_ptr<SharedRecords> m_records;
        std::optional<SharedRecords::Scope> m_scope;
    };

private:
    // Null when there is no memory for one: the part then decodes every record itself.
    std::unique_ptr<SharedRecords> take() noexcept
    {
        {
            const std::lock_guard lock(m_mutex);
            const auto mine = std::find_if(m_free.begin(), m_free.end(), [](const Free &f) {
                return f.thread == QThread::currentThreadId();
            });
            const auto it = mine != m_free.end() ? mine : m_free.begin();
            if (it != m_free.end()) {
                std::unique_ptr<SharedRecords> records = std::move(it->records);
                m_free.erase(it);
                return records;
            }
        }
        try {
            return std::make_unique<SharedRecords>();
        } catch (const std::bad_alloc &) {
            return nullptr;
        }
    }
    void give(std::unique_ptr<SharedRecords> records) noexcept
    {
        if (!records)
            return;
        const std::lock_guard lock(m_mutex);
        try {
            m_free.push_back({QThread::currentThreadId(), std::move(records)});
        } catch (const std::bad_alloc &) {
            // Dropped: a later part makes its own.
        }
    }

    struct Free
    {
        Qt::HANDLE thread;
        std::unique_ptr<SharedRecords> records;
    };
    std::mutex m_mutex;
    std::vector<Free> m_free;
};
} // namespace

// What the opening keeps of a frame until the index is built, in an index entry: its integer key
// and its number, which is also its value's slot, with two marks. A file written in key order
// without deletions then has its index once its frames are read, with no second list of every
// frame. A text key is kept apart, with its frame's number.
struct Box::FrameHead
{
    static constexpr quint32 kText = 1u << 31;
    static constexpr quint32 kDeletion = 1u << 30;
    static constexpr quint32 kNumber = kDeletion - 1;
    static IntEntry make(quint32 key, size_t frame, bool text, bool deletion)
    {
        return {key, quint32(frame) | (text ? kText : 0) | (deletion ? kDeletion : 0)};
    }
    static bool text(const IntEntry &e) { return e.slot & kText; }
    static bool deletion(const IntEntry &e) { return e.slot & kDeletion; }
};

struct Box::TextFrame
{
    quint32 frame;
    QString key;
};

void Box::load()
{
    const qint64 fileSize = m_file.size();
    // The frame bounds first, so that every frame gets its slot at once, with a mark at the
    // first frame past each kPartBytes for cutting the parts.
    struct Mark
    {
        size_t frame;
        qint64 offset;
    };
    std::vector<Mark> marks{{0, 0}};
    size_t count = 0;
    qint64 walked = 0;
    {
        PieceReader walk(m_file, fileSize, kWalkPieceBytes);
        while (fileSize - walked >= 4) {
            const char *p = walk.at(walked, 4);
            if (!p)
                break;
            const quint32 length = qFromLittleEndian<quint32>(p);
            if (length < kMinFrameLength || qint64(length) > fileSize - walked)
                break;
            if (count == FrameHead::kNumber)
                throw StoreIoError("the box file " + m_paths.data.toStdString()
                                   + " holds more frames than a box can open");
            ++count;
            walked += length;
            if (walked - marks.back().offset >= kPartBytes)
                marks.push_back({count, walked});
        }
    }
    std::vector<IntEntry> heads(count);
    m_slots.resize(count);

    // Every value is decoded here, before the box is open; a large file is decoded in parts on
    // workers while this thread waits for them. The outcome is the one a walk from the start
    // gives: the first frame (in file order) that fails its checksum ends the file, unless an
    // earlier one does not decode, which fails the opening with that frame's error.
    // Several parts for each thread: a thread held up by a busy machine leaves the parts it has
    // not begun to the others, the opening thread among them.
    const size_t parts = walked < kParallelFrom
            ? 1
            : size_t(std::min<qsizetype>(walked / kPartBytes,
                                         4 * (decodePool().maxThreadCount() + 1)));
    std::vector<PartEnd> ends(parts);
    std::vector<std::vector<TextFrame>> texts(parts);
    // Nested records seen before on a thread are shared for the whole opening: each part takes
    // a table no other running part holds, most often the one its thread had.
    SpareSharedRecords spare;
    const bool adviseHeap = walked >= kAdviseHeapFrom;
    // A part writes only its own frames' heads and slots: the parts share nothing else.
    const auto decodePart = [&](size_t part, Mark from, Mark to) noexcept {
        if (adviseHeap)
            adviseHeapForHugePages();
        const SpareSharedRecords::Lease shared(spare);
        PartEnd &out = ends[part];
        size_t i = from.frame;
        qint64 offset = from.offset;
        const auto stop = [&](std::exception_ptr error) {
            out.stop = i;
            out.offset = offset;
            out.error = std::move(error);
        };
        try {
            PieceReader piece(m_file, to.offset, kPartPieceBytes);
            Frame frame;
            for (; i < to.frame; ++i) {
                const char *p = piece.at(offset, 4);
                const quint32 length = p ? qFromLittleEndian<quint32>(p) : 0;
                p = length >= kMinFrameLength ? piece.at(offset, length) : nullptr;
                // The file is the box's alone; should it have shrunk even so, it ends here.
                if (!p || !frameChecksumHolds(p, length)) {
                    stop(nullptr);
                    return;
                }
                decodeFrame(p, length, m_codec, frame);
                const bool intKey = frame.key.isInt();
                heads[i] = FrameHead::make(intKey ? quint32(frame.key.toInt()) : 0, i, !intKey,
                                           frame.deletion);
                if (!intKey)
                    texts[part].push_back({quint32(i), frame.key.toText()});
                m_slots[i] = Slot(std::move(frame.value));
                offset += length;
            }
        } catch (...) {
            // A frame that does not decode, a read that failed or no memory: the opening fails.
            stop(std::current_exception());
        }
    };
    std::optional<LargeHeapSteps> heapSteps;
    if (parts > 1)
        heapSteps.emplace();
    std::vector<std::function<void()>> work;
    work.reserve(parts);
    Mark begin{0, 0};
    size_t mark = 0;
    for (size_t part = 0; part < parts; ++part) {
        const qint64 until = walked * qint64(part + 1) / qint64(parts);
        while (mark < marks.size() && marks[mark].offset < until)
            ++mark;
        const Mark end
                = part + 1 < parts && mark < marks.size() ? marks[mark] : Mark{count, walked};
        work.emplace_back([&decodePart, part, begin, end] { decodePart(part, begin, end); });
        begin = end;
    }
    marks = {};
    runAll(work);

    size_t kept = count;
    m_end = walked;
    for (const PartEnd &end : ends) {
        if (end.error)
            std::rethrow_exception(end.error);
        if (end.stop < kept) {
            kept = end.stop;
            m_end = end.offset;
            break;
        }
    }
    heads.resize(kept);
    m_slots.resize(kept);
    std::vector<TextFrame> textFrames;
    for (std::vector<TextFrame> &part : texts) {
        for (TextFrame &t : part) {
            if (t.frame < kept)
                textFrames.push_back(std::move(t));
        }
        part = {};
    }
    buildIndex(heads, textFrames);

    if (m_end < fileSize) {
        m_file.truncate(m_end);
        qCInfo(lcStore).noquote() << "Box" << m_name << "had a damaged end: cut back from"
                                  << fileSize << "to" << m_end << "bytes";
    }
}

namespace {

// Settles the `n` frames of one key kind, given in file order: a value replaces the one before, a
// deletion removes it, and each value replaced or removed is a dead frame, which is counted.
// Calls `keep` with each frame holding a remaining value, in key order. Frames whose key lies
// beyond every key before them (all frames of a file written in ascending order) need no sort:
// such a frame comes before every other frame of its key.
template<class KeyAt, class IsDeletion, class Less, class Keep>
qint64 settleFrames(size_t n, KeyAt keyAt, IsDeletion isDeletion, Less less, Keep keep)
{
    // Ascending keys and no deletions, as a file written in order holds: every frame stays.
    bool plain = true;
    for (quint32 i = 0; plain && i < quint32(n); ++i)
        plain = !isDeletion(i) && (i == 0 || less(keyAt(i - 1), keyAt(i)));
    if (plain) {
        for (quint32 i = 0; i < quint32(n); ++i)
            keep(i);
        return 0;
    }

    std::vector<quint32> rising;
    std::vector<quint32> later;
    rising.reserve(n);
    for (quint32 i = 0; i < quint32(n); ++i) {
        if (!rising.empty() && !less(keyAt(rising.back()), keyAt(i)))
            later.push_back(i);
        else if (!isDeletion(i))
            rising.push_back(i);
        // else a deletion of a key not stored yet: nothing to delete
    }
    std::stable_sort(later.begin(), later.end(),
                     [&](quint32 a, quint32 b) { return less(keyAt(a), keyAt(b)); });

    qint64 dead = 0;
    size_t r = 0;
    size_t l = 0;
    while (r < rising.size() || l < later.size()) {
        const bool fromRising = l == later.size()
                || (r < rising.size() && !less(keyAt(later[l]), keyAt(rising[r])));
        const quint32 first = fromRising ? rising[r] : later[l];
        qint64 live = -1;
        if (r < rising.size() && keyAt(rising[r]) == keyAt(first))
            live = rising[r++];
        for (; l < later.size() && keyAt(later[l]) == keyAt(first); ++l) {
            if (live >= 0)
                ++dead;
            live = isDeletion(later[l]) ? -1 : qint64(later[l]);
        }
        if (live >= 0)
            keep(quint32(live));
    }
    return dead;
}

} // namespace

void Box::buildIndex(std::vector<IntEntry> &heads, std::vector<TextFrame> &texts)
{
    // Integer keys ascending, each frame holding a value: the heads are the index.
    bool plain = texts.empty();
    for (size_t i = 0; plain && i < heads.size(); ++i)
        plain = !FrameHead::deletion(heads[i]) && (i == 0 || heads[i - 1].key < heads[i].key);
    if (plain) {
        if (!heads.empty())
            m_nextKey = std::max(m_nextKey, qint64(heads.back().key) + 1);
        m_ints = std::move(heads);
        return;
    }

    // The frames of integer keys by number; none needed when no key is a text.
    std::vector<quint32> ints;
    if (!texts.empty()) {
        ints.reserve(heads.size() - texts.size());
        for (quint32 i = 0; i < quint32(heads.size()); ++i) {
            if (!FrameHead::text(heads[i]))
                ints.push_back(i);
        }
    }
    const auto intFrame = [&](quint32 i) {
        return texts.empty() ? i : ints[i];
    };
    const size_t intCount = heads.size() - texts.size();
    for (quint32 i = 0; i < quint32(intCount); ++i)
        m_nextKey = std::max(m_nextKey, qint64(heads[intFrame(i)].key) + 1);
    m_ints.reserve(intCount);
    m_dead += settleFrames(
            intCount, [&](quint32 i) { return heads[intFrame(i)].key; },
            [&](quint32 i) { return FrameHead::deletion(heads[intFrame(i)]); },
            [](quint32 a, quint32 b) { return a < b; },
            [&](quint32 i) {
                m_ints.push_back({heads[intFrame(i)].key, intFrame(i)});
            });
    ints = {};
    m_texts.reserve(texts.size());
    m_dead += settleFrames(
            texts.size(), [&](quint32 i) -> const QString & { return texts[i].key; },
            [&](quint32 i) { return FrameHead::deletion(heads[texts[i].frame]); },
            [](const QString &a, const QString &b) { return a < b; },
            [&](quint32 i) {
                m_texts.push_back({texts[i].key, texts[i].frame});
            });

    // Each slot is its frame's so far. The slots of values replaced or deleted in the file go;
    // the others move down, in file order.
    if (m_ints.size() + m_texts.size() == m_slots.size())
        return;
    std::vector<quint32> moved(m_slots.size(), kNoSlot);
    for (const IntEntry &e : m_ints)
        moved[e.slot] = 0;
    for (const TextEntry &e : m_texts)
        moved[e.slot] = 0;
    quint32 next = 0;
    for (quint32 i = 0; i < quint32(m_slots.size()); ++i) {
        if (moved[i] == kNoSlot)
            continue;
        if (next != i)
            m_slots[next] = std::move(m_slots[i]);
        moved[i] = next++;
    }
    m_slots.resize(next);
    for (IntEntry &e : m_ints)
        e.slot = moved[e.slot];
    for (TextEntry &e : m_texts)
        e.slot = moved[e.slot];
}

void Box::close()
{
    m_file.close();
    m_lock.release();
}

BoxLock Box::closeKeepingLock()
{
    m_file.close();
    return std::move(m_lock);
}

// ---- reads ----

namespace {
template<class Index, class Key>
auto lowerBound(Index &index, const Key &key)
{
    using Entry = typename std::remove_const_t<Index>::value_type;
    return std::lower_bound(index.begin(), index.end(), key,
                            [](const Entry &e, const Key &k) { return e.key < k; });
}
} // namespace

quint32 Box::slotNumberFor(const MapKey &key) const
{
    if (key.isInt()) {
        if (key.toInt() < 0 || key.toInt() > qint64(std::numeric_limits<quint32>::max()))
            return kNoSlot;
        const quint32 k = quint32(key.toInt());
        const auto it = lowerBound(m_ints, k);
        return it == m_ints.end() || it->key != k ? kNoSlot : it->slot;
    }
    if (!key.isText())
        return kNoSlot; // no box holds a key of another kind
    const auto it = lowerBound(m_texts, key.toText());
    return it == m_texts.end() || it->key != key.toText() ? kNoSlot : it->slot;
}

Box::Slot::Slot(Value value)
{
    if (value.isRecord() && !value.toRecord().isNull()) {
        m_bits = reinterpret_cast<std::uintptr_t>(value.takeRecord().release());
    } else if (!value.isNull()) {
        m_bits = reinterpret_cast<std::uintptr_t>(new Value(std::move(value))) | kOnHeap;
    }
}

Box::Slot::~Slot()
{
    if (m_bits & kOnHeap)
        delete reinterpret_cast<Value *>(m_bits & ~kOnHeap);
    else if (m_bits)
        Record::adopt(reinterpret_cast<const void *>(m_bits));
}

Value Box::Slot::value() const
{
    Value out;
    with([&out](const Value &v) { out = v; });
    return out;
}

const Value &Box::Slot::nullValue()
{
    static const Value null;
    return null;
}

std::optional<Value> Box::find(const MapKey &key) const
{
    const quint32 slot = slotNumberFor(key);
    if (slot == kNoSlot)
        return std::nullopt;
    return m_slots[slot].value();
}

Value Box::get(const MapKey &key, const Value &def) const
{
    const quint32 slot = slotNumberFor(key);
    return slot == kNoSlot ? def : m_slots[slot].value();
}

QList<MapKey> Box::keys() const
{
    QList<MapKey> out;
    out.reserve(size());
    forEach([&out](MapKey key, const Value &) { out.append(std::move(key)); });
    return out;
}

ValueList Box::values() const
{
    ValueList out;
    out.reserve(size());
    forEach([&out](const MapKey &, const Value &v) { out.append(v); });
    return out;
}

// ---- writes ----

namespace {
// All writes run on the one event loop and finish before returning, so one buffer serves every
// box; a box does not keep the memory of its largest write.
QByteArray &frameBuffer()
{
    thread_local QByteArray buffer;
    return buffer;
}

void releaseLargeFrameBuffer()
{
    if (frameBuffer().capacity() > (8 << 20))
        frameBuffer() = QByteArray();
}

// A write goes to the file in appends of whole frames of about this size: the buffer stays in
// the cache and the memory of a large batch is not held twice. The buffer has room for twice as
// much from the start, so that the writer's doubling never moves it.
constexpr qsizetype kChunkBytes = 64 * 1024;
// Whether n bytes written at `offset` lie in one page of the file: a kill cannot tear such a
// write (the system copies it whole or not at all).
bool withinOnePage(qint64 offset, qsizetype n)
{
    constexpr qint64 kPage = 4096;
    return offset / kPage == (offset + n - 1) / kPage;
}

// A batch of records this large is copied into the box on the decoding workers, in parts of at
// least kCopyPartRecords.
constexpr qsizetype kCopiedApartFrom = 32768;
constexpr qsizetype kCopyPartRecords = 2048;

[[noreturn]] void refuseValue(const QString &box, const BoxKind &kind, const char *what)
{
    throw StoreEncodeError("box " + box.toStdString() + " holds " + kind.describe() + ", not "
                           + what);
}

// The changes of one write, given out in request order: checked against the box's kind, their
// keys (set or deleted), their frames, and once more to be taken into the box. A key comes at
// most once, except in a map filled without looking or in records: the later wins.
struct OnePut
{
    MapKey key;
    Value value;
    qsizetype size() const { return 1; }
    void check(const BoxKind &kind, const QString &box) const
    {
        if (!kind.accepts(value))
            refuseValue(box, kind, value.typeName());
    }
    template<class F>
    void forEachKey(F &&fn) const
    {
        fn(key, true);
    }
    template<class F>
    void encode(BinaryWriter &w, const TypeCodec &codec, F &&afterEach) const
    {
        appendFrame(w, key, &value, codec);
        afterEach();
    }
    template<class F>
    void take(F &&fn)
    {
        fn(key, &value);
    }
};

struct AllPuts
{
    ValueMap &entries;
    qsizetype size() const { return entries.size(); }
    void check(const BoxKind &kind, const QString &box) const
    {
        for (const auto &[key, value] : std::as_const(entries)) {
            if (!kind.accepts(value))
                refuseValue(box, kind, value.typeName());
        }
    }
    template<class F>
    void forEachKey(F &&fn) const
    {
        for (const auto &[key, value] : std::as_const(entries))
            fn(key, true);
    }
    template<class F>
    void encode(BinaryWriter &w, const TypeCodec &codec, F &&afterEach) const
    {
        for (const auto &[key, value] : std::as_const(entries)) {
            appendFrame(w, key, &value, codec);
            afterEach();
        }
    }
    template<class F>
    void take(F &&fn)
    {
        for (auto &[key, value] : entries)
            fn(key, &value);
    }
};

// The room of a large array that lives for one write. From the heap it would be a mapping of its
// own in 4 KB pages, each first touch a fault; from the system, advised for huge pages where
// they are given on advice, it takes a fault per 2 MB (a put of 100,000 records: 124 ms of CPU
// time before, 95 ms with this). With the address sanitizer it is the heap's, so that overruns
// are still seen.
class LargeArray
{
public:
    explicit LargeArray(std::size_t bytes)
    {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        if (!record_pool::watched() && bytes >= kHugePage) {
            m_mapped = (bytes + 2 * kHugePage - 1) & ~(kHugePage - 1);
            void *p = ::mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                             -1, 0);
            if (p == MAP_FAILED)
                throw std::bad_alloc();
            m_map = p;
            const auto at = reinterpret_cast<std::uintptr_t>(p);
            m_data = reinterpret_cast<void *>((at + kHugePage - 1) & ~(kHugePage - 1));
            ::madvise(m_data, m_mapped - kHugePage, MADV_HUGEPAGE);
            return;
        }
#endif
        m_data = ::operator new(bytes);
    }
    ~LargeArray()
    {
        if (m_map)
            ::munmap(m_map, m_mapped);
        else
            ::operator delete(m_data);
    }
    LargeArray(const LargeArray &) = delete;
    LargeArray &operator=(const LargeArray &) = delete;
    void *data() const
    {
        return m_data;
    }

private:
    static constexpr std::size_t kHugePage = std::size_t(2) << 20;
    std::size_t m_mapped = 0;
    void *m_map = nullptr;
    void *m_data = nullptr;
};

// The box's own copies of the records of a large batch, made on the decoding workers while the
// calling thread encodes and appends the frames: those copies, and the fresh memory they take,
// are most of what a large put of records costs.
class RecordCopies
{
public:
    RecordCopies(const RecordBatch &batch, qsizetype partSize)
        : m_batch(batch), m_room(sizeof(Value) * size_t(batch.size))
    {
        for (qsizetype from = 0; from < batch.size; from += partSize)
            m_parts.push_back({from, std::min(batch.size, from + partSize), from, nullptr});
        for (size_t p = 0; p < m_parts.size(); ++p) {
            m_jobs.push_back(std::make_unique<PartJob>(
                    [this, p] {
                        Part &part = m_parts[p];
                        try {
                            for (; part.made < part.to; ++part.made)
                                new (m_values + part.made)
                                        Value(m_batch.valueAt(m_batch.context, part.made));
                        } catch (...) {
                            part.failure = std::current_exception();
                        }
                    },
                    m_done));
        }
        // Each part builds its own copies: the fresh memory they fill is touched on the workers.
        m_values = static_cast<Value *>(m_room.data());
        QThreadPool &pool = decodePool();
        for (const auto &job : m_jobs)
            pool.start(job.get());
    }
    RecordCopies(const RecordCopies &) = delete;
    RecordCopies &operator=(const RecordCopies &) = delete;
    // No copy is left running on the caller's records, whatever ends the write.
    ~RecordCopies()
    {
        wait();
        for (const Part &part : m_parts)
            std::destroy(m_values + part.from, m_values + part.made);
    }

    // Every copy, once made; throws what a copy threw.
    Value &at(qsizetype i)
    {
        if (!m_waited) {
            wait();
            for (const Part &part : m_parts) {
                if (part.failure)
                    std::rethrow_exception(part.failure);
            }
        }
        return m_values[i];
    }

private:
    struct Part
    {
        qsizetype from;
        qsizetype to;
        qsizetype made; // copies from `from` up to this one are built
        std::exception_ptr failure;
    };

    // Copies that no worker has begun are made here.
    void wait()
    {
        if (m_waited)
            return;
        m_waited = true;
        for (const auto &job : m_jobs) {
            if (decodePool().tryTake(job.get()))
                job->run();
        }
        m_done.acquire(int(m_jobs.size()));
    }

    const RecordBatch &m_batch;
    LargeArray m_room;
    Value *m_values = nullptr;
    std::vector<Part> m_parts;
    QSemaphore m_done;
    std::vector<std::unique_ptr<PartJob>> m_jobs;
    bool m_waited = false;
};

// Each record is written straight from the caller's entity when its adapter works in place, and
// copied once, into the box.
struct RecordPuts
{
    const RecordBatch &batch;
    const TypeAdapter *inPlace; // null when the adapter does not work in place
    RecordCopies *copies = nullptr; // the copies made apart, if any
    qsizetype size() const { return batch.size; }
    MapKey keyAt(qsizetype i) const { return batch.keyAt(batch.context, i); }
    void check(const BoxKind &kind, const QString &box) const
    {
        if (kind.shape() != BoxKind::Shape::Records || kind.recordType() != batch.type)
            refuseValue(box, kind, "Record");
    }
    template<class F>
    void forEachKey(F &&fn) const
    {
        for (qsizetype i = 0; i < batch.size; ++i)
            fn(keyAt(i), true);
    }
    template<class F>
    void encode(BinaryWriter &w, const TypeCodec &codec, F &&afterEach) const
    {
        for (qsizetype i = 0; i < batch.size; ++i) {
            if (inPlace) {
                appendRecordFrame(w, keyAt(i), *inPlace, batch.entityAt(batch.context, i), codec);
            } else {
                const Value value = batch.valueAt(batch.context, i);
                appendFrame(w, keyAt(i), &value, codec);
            }
            afterEach();
        }
    }
    template<class F>
    void take(F &&fn)
    {
        for (qsizetype i = 0; i < batch.size; ++i) {
            if (copies) {
                fn(keyAt(i), &copies->at(i));
            } else {
                Value value = batch.valueAt(batch.context, i);
                fn(keyAt(i), &value);
            }
        }
    }
};

struct Deletions
{
    QList<MapKey> keys;
    qsizetype size() const { return keys.size(); }
    void check(const BoxKind &, const QString &) const { }
    template<class F>
    void forEachKey(F &&fn) const
    {
        for (const MapKey &key : keys)
            fn(key, false);
    }
    template<class F>
    void encode(BinaryWriter &w, const TypeCodec &codec, F &&afterEach) const
    {
        for (const MapKey &key : keys) {
            appendFrame(w, key, nullptr, codec);
            afterEach();
        }
    }
    template<class F>
    void take(F &&fn)
    {
        for (const MapKey &key : keys)
            fn(key, static_cast<Value *>(nullptr));
    }
};
} // namespace

namespace {
template<class Entry>
void growFor(std::vector<Entry> &index, size_t more)
{
    if (index.capacity() - index.size() < more)
        index.reserve(std::max(index.size() + more, 2 * index.capacity()));
}
} // namespace

void Box::ensureWritable() const
{
    if (!m_file.isOpen())
        throw StoreIoError("box " + m_name.toStdString() + " is closed");
}

template<class Changes>
void Box::write(Changes &changes)
{
    ensureWritable();
    if (changes.size() == 0)
        return;

    // 1. Refuse what the box does not hold before anything is written.
    if (m_kind.shape() != BoxKind::Shape::Untyped)
        changes.check(m_kind, m_name);

    // Keys beyond the last are new: the index grows once for all of them, not step by step
    // through copies of itself, and before anything is written.
    size_t newInts = 0;
    size_t newTexts = 0;
    changes.forEachKey([&](const MapKey &key, bool set) {
        if (!set)
            return;
        if (key.isInt())
            newInts += m_ints.empty() || quint32(key.toInt()) > m_ints.back().key;
        else if (key.isText())
            newTexts += m_texts.empty() || m_texts.back().key < key.toText();
    });
    growFor(m_ints, newInts);
    growFor(m_texts, newTexts);

    // 2. Encode and append chunk by chunk. Memory changes only once the last chunk is in the
    // file, so a failure has nothing there to undo: the file is cut back to where it ended.
    // Several frames that a kill could tear apart (they span more than one page of the file)
    // are whole or nothing: the length of the first goes in last, and until then the file holds
    // there the zeros of its new end, where an opening stops.
    QByteArray &buffer = frameBuffer();
    buffer.resize(0);
    buffer.reserve(2 * kChunkBytes);
    qint64 at = m_end;
    bool appended = false;
    char firstLength[4];
    bool heldBack = false;
    try {
        BinaryWriter w(buffer, BinaryWriter::Ahead{});
        const auto append = [&](bool last) {
            const char *p = w.constData();
            const qsizetype n = w.size();
            const bool first = !appended;
            // Set before writing: a write that fails may still have put part of it in the file.
            appended = true;
            if (first && changes.size() > 1 && !(last && withinOnePage(at, n))) {
                std::memcpy(firstLength, p, sizeof firstLength);
                heldBack = true;
                m_file.writeAt(at + qint64(sizeof firstLength), p + sizeof firstLength,
                               n - qsizetype(sizeof firstLength));
            } else {
                m_file.writeAt(at, p, n);
            }
            at += n;
            w.truncate(0);
        };
        changes.encode(w, m_codec, [&] {
            if (w.size() >= kChunkBytes)
                append(false);
        });
        if (w.size() > 0)
            append(true);
        if (heldBack)
            m_file.writeAt(m_end, firstLength, sizeof firstLength);
        // Not done until it is on stable storage: what is reported queued survives a power loss.
        if (m_flush && appended)
            m_flush->flush(m_file);
    } catch (...) {
        if (appended) {
            try {
                m_file.truncate(m_end);
            } catch (const StoreIoError &) {
                // The next append overwrites from m_end anyway.
            }
        }
        releaseLargeFrameBuffer();
        throw;
    }
    releaseLargeFrameBuffer();

    // 3. Take the changes into memory.
    changes.take([&](const MapKey &key, Value *value) { apply(key, value); });
    finishApply();
    m_end = at;

    static const QMetaMethod changedSignal = QMetaMethod::fromSignal(&Box::changed);
    if (isSignalConnected(changedSignal)) {
        changes.forEachKey([this](const MapKey &key, bool set) {
            Q_EMIT changed(BoxEvent{key, set ? get(key) : Value(), !set});
        });
    }

    compactIfDue();
}

quint32 Box::newSlot(Slot slot)
{
    if (!m_freeSlots.empty()) {
        const quint32 at = m_freeSlots.back();
        m_freeSlots.pop_back();
        m_slots[at] = std::move(slot);
        return at;
    }
    m_slots.push_back(std::move(slot));
    return quint32(m_slots.size() - 1);
}

void Box::freeSlot(quint32 slot)
{
    m_slots[slot] = Slot();
    m_freeSlots.push_back(slot);
}

// A key comes at most once per write. One beyond the last key of its kind is appended; one
// before it is found, or set apart to be merged in by finishApply(). A deletion leaves a hole
// in the index until then.
void Box::apply(const MapKey &key, Value *value)
{
    const auto fresh = [&] {
        return newSlot(Slot(std::move(*value)));
    };
    if (key.isInt()) {
        const quint32 k = quint32(key.toInt());
        m_nextKey = std::max(m_nextKey, qint64(k) + 1);
        if (m_ints.empty() || m_ints.back().key < k) {
            if (value)
                m_ints.push_back({k, fresh()});
            return;
        }
        const auto it = lowerBound(m_ints, k);
        if (it != m_ints.end() && it->key == k)
            settle(it->slot, value);
        else if (value)
            m_lateInts.push_back({k, fresh()});
        return;
    }
    const QString &k = key.toText();
    if (m_texts.empty() || m_texts.back().key < k) {
        if (value)
            m_texts.push_back({k, fresh()});
        return;
    }
    const auto it = lowerBound(m_texts, k);
    if (it != m_texts.end() && it->key == k)
        settle(it->slot, value);
    else if (value)
        m_lateTexts.push_back({k, fresh()});
}

void Box::settle(quint32 &slot, Value *value)
{
    if (slot != kNoSlot)
        ++m_dead;
    if (value) {
        Slot fresh(std::move(*value));
        if (slot == kNoSlot)
            slot = newSlot(std::move(fresh));
        else
            m_slots[slot] = std::move(fresh);
    } else if (slot != kNoSlot) {
        freeSlot(slot);
        slot = kNoSlot;
        m_holes = true;
    }
}

namespace {
// Merges the keys set apart into the index. A key given twice (a map filled without looking)
// keeps its later value; `replaced` hears of the slot of the earlier one.
template<class Entry, class F>
void mergeLate(std::vector<Entry> &index, std::vector<Entry> &late, F replaced)
{
    if (late.empty())
        return;
    const auto byKey = [](const Entry &a, const Entry &b) {
        return a.key < b.key;
    };
    if (late.size() == 1) {
        index.insert(std::upper_bound(index.begin(), index.end(), late.front(), byKey),
                     std::move(late.front()));
        late.clear();
        return;
    }
    std::stable_sort(late.begin(), late.end(), byKey);
    auto kept = late.begin();
    for (auto it = late.begin(); it != late.end(); ++it) {
        if (std::next(it) != late.end() && std::next(it)->key == it->key)
            replaced(it->slot);
        else if (kept++ != it)
            *std::prev(kept) = std::move(*it);
    }
    late.erase(kept, late.end());
    const auto middle = qsizetype(index.size());
    index.insert(index.end(), std::make_move_iterator(late.begin()),
                 std::make_move_iterator(late.end()));
    std::inplace_merge(index.begin(), index.begin() + middle, index.end(), byKey);
    late.clear();
}
} // namespace

void Box::finishApply()
{
    if (m_holes) {
        std::erase_if(m_ints, [](const IntEntry &e) { return e.slot == kNoSlot; });
        std::erase_if(m_texts, [](const TextEntry &e) { return e.slot == kNoSlot; });
        m_holes = false;
    }
    const auto replaced = [this](quint32 slot) {
        ++m_dead;
        freeSlot(slot);
    };
    mergeLate(m_ints, m_lateInts, replaced);
    mergeLate(m_texts, m_lateTexts, replaced);
}

QCoro::Task<void> Box::put(MapKey key, Value value)
{
    OnePut change{std::move(key), std::move(value)};
    write(change);
    co_return;
}

QCoro::Task<void> Box::putAll(ValueMap entries)
{
    AllPuts changes{entries};
    write(changes);
    co_return;
}

void Box::writeRecords(const RecordBatch &batch)
{
    const TypeAdapter *adapter = m_codec.adapterFor(batch.type);
    RecordPuts changes{batch, adapter && adapter->inPlace() ? adapter : nullptr};
    // The records of a large batch written in place are copied apart meanwhile; the frames still
    // come from the caller's records, so the copies are only taken in once all are in the file.
    std::optional<RecordCopies> copies;
    if (changes.inPlace && batch.size >= kCopiedApartFrom && m_file.isOpen()) {
        if (m_kind.shape() != BoxKind::Shape::Untyped)
            changes.check(m_kind, m_name);
        const qsizetype parts = 4 * qsizetype(decodePool().maxThreadCount());
        copies.emplace(batch, std::max(kCopyPartRecords, batch.size / parts + 1));
        changes.copies = &*copies;
    }
    write(changes);
}

QCoro::Task<qint64> Box::add(Value value)
{
    const qint64 key = m_nextKey;
    OnePut change{MapKey(key), std::move(value)};
    write(change);
    co_return key;
}

QCoro::Task<void> Box::deleteKey(MapKey key)
{
    Deletions changes;
    if (containsKey(key))
        changes.keys.append(std::move(key));
    write(changes);
    co_return;
}

QCoro::Task<void> Box::deleteAll(QList<MapKey> keys)
{
    Deletions changes;
    QSet<MapKey> named;
    for (MapKey &key : keys) {
        if (!containsKey(key))
            continue;
        const qsizetype before = named.size();
        named.insert(key);
        if (named.size() != before)
            changes.keys.append(std::move(key));
    }
    write(changes);
    co_return;
}

QCoro::Task<int> Box::clear()
{
    ensureWritable();
    m_file.truncate(0);
    const QList<MapKey> removed = keys();
    m_ints.clear();
    m_texts.clear();
    m_slots.clear();
    m_freeSlots.clear();
    m_end = 0;
    m_dead = 0;
    m_compactionRetryAt = 0;
    m_nextKey = 0;
    for (const MapKey &key : removed)
        Q_EMIT changed(BoxEvent{key, Value(), true});
    // Memory and file agree by now; a failure only says the emptying may not be durable.
    if (m_flush)
        m_flush->flush(m_file);
    co_return int(removed.size());
}

// ---- compaction ----

void Box::compactIfDue()
{
    const qint64 live = size();
    if (m_dead <= 60)
        return;
    if (live > 0 && double(m_dead) / double(live) <= 0.15)
        return;
    if (m_dead < m_compactionRetryAt)
        return;
    try {
        compact();
        m_compactionRetryAt = 0;
    } catch (const std::exception &e) {
        // The data file is as it was. Trying again at every write would copy the whole file each
        // time (a full disk, say): wait for another batch of dead frames.
        m_compactionRetryAt = m_dead + 61;
        qCWarning(lcStore).noquote() << "Box" << m_name << "compaction failed:" << e.what();
    }
}

void Box::compact()
{
    // A held value's frame is the last of its key in the file: every write appends its frames
    // before memory takes it in, and a key comes at most once per write.
    const QByteArray old = m_file.readAll();
    if (old.size() < m_end)
        throw StoreIoError("box " + m_name.toStdString() + " file is shorter than its frames");
    std::vector<qint64> frameOf(m_slots.size(), -1);
    for (qint64 pos = 0; pos < m_end;) {
        const quint32 length = frameLengthAt(old.constData(), m_end, pos);
        if (length == 0)
            throw StoreIoError("box " + m_name.toStdString() + " file has a frame cut off");
        const quint32 slot = slotNumberFor(decodeFrameKey(old.constData() + pos, length));
        if (slot != kNoSlot)
            frameOf[slot] = pos;
        pos += length;
    }
    std::vector<qint64> live;
    live.reserve(size_t(size()));
    for (const IntEntry &e : m_ints)
        live.push_back(frameOf[e.slot]);
    for (const TextEntry &e : m_texts)
        live.push_back(frameOf[e.slot]);
    frameOf = {};
    std::sort(live.begin(), live.end());
    if (!live.empty() && live.front() < 0)
        throw StoreIoError("box " + m_name.toStdString() + " file lacks the frame of a value");

    qint64 total = 0;
    for (const qint64 pos : live)
        total += frameLengthAt(old.constData(), m_end, pos);
    QByteArray fresh;
    fresh.reserve(total);
    for (const qint64 pos : live)
        fresh.append(old.constData() + pos, frameLengthAt(old.constData(), m_end, pos));

    // The compacted file stays open from its creation on and becomes the box's file by a swap of
    // descriptors: once it has replaced the old one on disk nothing is left that can fail, so the
    // box never ends up without an open file.
    BoxFile out;
    try {
        out.open(m_paths.compaction, true, true);
        out.writeAt(0, fresh.constData(), fresh.size());
        // The new file must be complete on disk before it replaces the old one.
        out.sync();
        out.renameTo(m_paths.data);
    } catch (...) {
        // The rename comes last: on any failure the data file is as it was.
        out.close();
        BoxFile::removeIfExists(m_paths.compaction);
        throw;
    }
    m_file.swap(out);
    out.close();
    // Until the rename is on disk a power cut can bring the old name back, and the next opening
    // would then drop the compacted file with every write made into it since.
    BoxFile::syncFolderOf(m_paths.data);

    m_end = fresh.size();
    m_dead = 0;
}

} // namespace tarvik
