#pragma once

// One open box of the local store: every live key with its decoded value in memory, and the
// data file that only grows at its end. Operations change memory at once and append to the file
// in request order, before they return; the tasks they give back are already complete and carry
// a write failure to whoever awaits them.
//
// A kill of the program in the middle of a write, however large the batch, leaves the box as
// it was before that write or with all of it, never a part: the next opening stops at the first
// frame that is not whole, and a write of several frames puts the length of its first frame into
// the file last. Nothing is flushed to the disk, so a power cut or a crash of the system may
// leave less: the frames from the first one the disk did not get are dropped.

#include "core/record_pool.h"
#include "database/box_file.h"
#include "database/box_frame.h"
#include "database/record_codec.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <typeindex>
#include <utility>
#include <vector>

namespace tarvik {

// What a box holds, fixed when it is opened: records of one entity type, lists of such records,
// texts, or any value the format can hold.
class BoxKind
{
public:
    enum class Shape : quint8 { Untyped, Records, RecordLists, Texts };

    static BoxKind untyped() { return BoxKind(Shape::Untyped, typeid(void), true); }
    static BoxKind texts() { return BoxKind(Shape::Texts, typeid(void), false); }
    template<class T>
    static BoxKind records(bool nullAllowed = false)
    {
        return BoxKind(Shape::Records, typeid(T), nullAllowed);
    }
    template<class T>
    static BoxKind recordLists()
    {
        return BoxKind(Shape::RecordLists, typeid(T), false);
    }

    Shape shape() const { return m_shape; }
    std::type_index recordType() const { return m_type; }
    bool accepts(const Value &value) const;
    std::string describe() const;

    friend bool operator==(const BoxKind &a, const BoxKind &b)
    {
        return a.m_shape == b.m_shape && a.m_type == b.m_type && a.m_nullAllowed == b.m_nullAllowed;
    }

private:
    BoxKind(Shape shape, std::type_index type, bool nullAllowed)
        : m_shape(shape), m_type(type), m_nullAllowed(nullAllowed)
    { }

    Shape m_shape;
    std::type_index m_type;
    bool m_nullAllowed;
};

// One key set or removed by an operation.
struct BoxEvent
{
    MapKey key;
    Value value; // null for a deletion
    bool deleted = false;
};

// Records of one entity type, each with its key, as Box::putRecords() hands them over.
struct RecordBatch
{
    std::type_index type;
    qsizetype size;
    const void *context;
    MapKey (*keyAt)(const void *context, qsizetype i);
    const void *(*entityAt)(const void *context, qsizetype i);
    Value (*valueAt)(const void *context, qsizetype i); // a record holding a copy of the entity
};

// The paths of one box's files in a folder: the name is lowered first. The compaction file is
// the data file's name with a "c" added (".boxc").
struct BoxPaths
{
    static constexpr const char *kDataExtension = ".box";

    BoxPaths(const QString &folder, const QString &name);
    QString data;
    QString compaction;
    QString lock;
};

// How a box's appends reach stable storage before its write returns. Only the boxes that hold
// the user's work ask for it (Store decides which); the others leave it to the system.
class BoxFlush
{
public:
    virtual ~BoxFlush() = default;
    // Throws StoreIoError when the data cannot be made durable.
    virtual void flush(BoxFile &file) = 0;

    // The system's data sync of the file (fdatasync).
    static BoxFlush &dataSync();
};

class Box : public QObject
{
    Q_OBJECT

public:
    // Opens (creating when absent) the box's files in `folder` and reads every frame. Throws
    // StoreLockedError when another process holds the box, StoreIoError when a file cannot be
    // used, StoreDecodeError for an intact frame that cannot be decoded.
    static std::unique_ptr<Box> open(const QString &folder, const QString &name, BoxKind kind,
                                     const TypeCodec &codec);
    ~Box() override;

    const QString &name() const { return m_name; }
    const BoxKind &kind() const { return m_kind; }
    bool isOpen() const { return m_file.isOpen(); }

    // ---- reads: memory only ----
    qsizetype size() const { return qsizetype(m_ints.size() + m_texts.size()); }
    bool isEmpty() const { return size() == 0; }
    bool containsKey(const MapKey &key) const { return slotNumberFor(key) != kNoSlot; }
    // The value of the key, sharing its record with the box; none when absent.
    std::optional<Value> find(const MapKey &key) const;
    Value get(const MapKey &key, const Value &def = Value()) const;
    // Integer keys ascending, then text keys by UTF-16 code units.
    QList<MapKey> keys() const;
    ValueList values() const;
    template<class F>
    void forEach(F &&fn) const
    {
        for (const IntEntry &e : m_ints)
            m_slots[e.slot].with([&](const Value &v) { fn(MapKey(qint64(e.key)), v); });
        for (const TextEntry &e : m_texts)
            m_slots[e.slot].with([&](const Value &v) { fn(MapKey(e.key), v); });
    }

    // ---- writes ----
    QCoro::Task<void> put(MapKey key, Value value);
    // All entries in one append, in the map's order.
    QCoro::Task<void> putAll(ValueMap entries);
    // All records in one append, each under the key `keyOf` gives it, in their order: the putAll()
    // of a map of them without the map, the box taking its one copy of each record. Of two records
    // with one key the later wins.
    template<class T, class KeyOf>
    QCoro::Task<void> putRecords(std::span<const T> records, KeyOf keyOf)
    {
        struct Context
        {
            std::span<const T> records;
            KeyOf keyOf;
            static const T &at(const void *c, qsizetype i)
            {
                return static_cast<const Context *>(c)->records[size_t(i)];
            }
        };
        const Context context{records, std::move(keyOf)};
        writeRecords(RecordBatch{
                typeid(T), qsizetype(records.size()), &context,
                [](const void *c, qsizetype i) {
                    return MapKey(static_cast<const Context *>(c)->keyOf(Context::at(c, i)));
                },
                [](const void *c, qsizetype i) -> const void * { return &Context::at(c, i); },
                [](const void *c, qsizetype i) {
                    return Value::fromRecord(Context::at(c, i));
                }});
        co_return;
    }
    // Stores under the next automatic key and gives it back.
    QCoro::Task<qint64> add(Value value);
    // Keys that are absent write nothing.
    QCoro::Task<void> deleteKey(MapKey key);
    QCoro::Task<void> deleteAll(QList<MapKey> keys);
    // Empties the box and its file; gives the number of entries removed.
    QCoro::Task<int> clear();

    // Calls `fn` for every change of one of `keys` (all keys when empty) while `context` lives.
    template<class F>
    QMetaObject::Connection watch(QList<MapKey> keys, const QObject *context, F fn)
    {
        return connect(this, &Box::changed, context,
                       [keys = std::move(keys), fn = std::move(fn)](const BoxEvent &e) {
                           if (keys.isEmpty() || keys.contains(e.key))
                               fn(e);
                       });
    }

    // From now on every write reaches stable storage through `flush` before it returns (none:
    // the system writes the file back when it sees fit). A failed flush fails the write.
    void setFlush(BoxFlush *flush) { m_flush = flush; }

    // Closes the files and frees the lock. Later writes fail.
    void close();
    // Closes the files and hands over the lock, so that the caller can change them before
    // anyone else opens the box.
    BoxLock closeKeepingLock();

    // ---- state for tests and diagnostics ----
    qint64 deadFrames() const { return m_dead; }
    qint64 fileLength() const { return m_end; }
    qint64 nextAutoKey() const { return m_nextKey; }

Q_SIGNALS:
    void changed(const tarvik::BoxEvent &event);

private:
    // Only the value, in one word: a box of records holds nothing else, so a record is its
    // holder's pointer and any other value (rare in such boxes) a pointer to a copy on the heap,
    // marked by its low bit; a null value is no pointer at all. Compaction finds the frame in the
    // file, the last of its key.
    class Slot
    {
    public:
        Slot() noexcept = default;
        explicit Slot(Value value);
        Slot(Slot &&other) noexcept : m_bits(std::exchange(other.m_bits, 0)) { }
        Slot &operator=(Slot &&other) noexcept
        {
            if (this != &other) {
                const Slot old(std::move(*this));
                m_bits = std::exchange(other.m_bits, 0);
            }
            return *this;
        }
        Slot(const Slot &) = delete;
        Slot &operator=(const Slot &) = delete;
        ~Slot();

        Value value() const;
        // Calls `fn` with the value without touching the record's count.
        template<class F>
        void with(F &&fn) const
        {
            if (m_bits & kOnHeap) {
                fn(*reinterpret_cast<const Value *>(m_bits & ~kOnHeap));
            } else if (m_bits == 0) {
                fn(nullValue());
            } else {
                // Handed back to the slot however `fn` leaves.
                struct Borrowed
                {
                    Value value;
                    ~Borrowed() { value.takeRecord().release(); }
                } borrowed{Value(Record::adopt(reinterpret_cast<const void *>(m_bits)))};
                fn(std::as_const(borrowed.value));
            }
        }

    private:
        static constexpr std::uintptr_t kOnHeap = 1;
        static const Value &nullValue();
        std::uintptr_t m_bits = 0;
    };
    // The index: keys in order, each naming its slot. Small entries keep an insertion in the
    // middle cheap; values stay where they are.
    struct IntEntry
    {
        quint32 key;
        quint32 slot;
    };
    struct TextEntry
    {
        QString key;
        quint32 slot;
    };
    static constexpr quint32 kNoSlot = 0xFFFFFFFFu;

    Box(QString name, BoxKind kind, const TypeCodec &codec, BoxPaths paths);
    struct FrameHead;
    struct TextFrame;
    void load();
    void buildIndex(std::vector<IntEntry> &heads, std::vector<TextFrame> &texts);
    template<class Changes>
    void write(Changes &changes);
    void writeRecords(const RecordBatch &batch);
    void apply(const MapKey &key, Value *value);
    void settle(quint32 &slot, Value *value);
    void finishApply();
    void compactIfDue();
    void compact();
    void ensureWritable() const;
    quint32 newSlot(Slot slot);
    void freeSlot(quint32 slot);
    quint32 slotNumberFor(const MapKey &key) const; // kNoSlot when absent

    QString m_name;
    BoxKind m_kind;
    const TypeCodec &m_codec;
    BoxPaths m_paths;
    BoxFile m_file;
    BoxLock m_lock;
    std::vector<IntEntry> m_ints; // by key
    std::vector<TextEntry> m_texts; // by UTF-16 code units
    // Grows without moving: a value found stays where it is.
    std::deque<Slot, record_pool::Allocator<Slot>> m_slots;
    std::vector<quint32> m_freeSlots;
    // Within one write: new keys that belong before the end, and deleted entries still listed.
    std::vector<IntEntry> m_lateInts;
    std::vector<TextEntry> m_lateTexts;
    bool m_holes = false;
    qint64 m_end = 0;
    qint64 m_dead = 0;
    qint64 m_nextKey = 0;
    qint64 m_compactionRetryAt = 0;
    BoxFlush *m_flush = nullptr;
};

} // namespace tarvik
