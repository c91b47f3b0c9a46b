#pragma once

// The typed-value encoding of the local store and the adapters that turn entities into records.
// An entity adapter lists its fields once; the codec writes the field count, then (index, typed
// value) pairs in index order, and reads by index, ignoring indexes it does not know.

#include "core/value.h"

#include <QByteArray>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <concepts>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace tarvik {

// A frame whose checksum is right but whose content cannot be decoded.
class StoreDecodeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What a StoreDecodeError says when a read needs more bytes than are left.
inline constexpr const char *kNotEnoughBytes = "Not enough bytes available.";

// The integer a stored double reads as: truncated toward zero, and clamped to the 64-bit range
// beyond it. Throws StoreDecodeError for an infinity or a NaN.
qint64 storedIntFromDouble(double d);

// A value that no encoding rule covers: nothing is written.
class StoreEncodeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class BinaryWriter
{
public:
    // Every write appends to `out` at once.
    explicit BinaryWriter(QByteArray &out) : m_out(out), m_size(out.size()) { }
    // Grows `out` ahead in large steps and gives it its exact size only when finished (finish(),
    // buffer() or destruction): much cheaper for long runs of small writes. `out` must not be
    // read or changed meanwhile.
    struct Ahead
    { };
    BinaryWriter(QByteArray &out, Ahead) : m_out(out), m_size(out.size()), m_ahead(true) { }
    ~BinaryWriter() { finish(); }
    BinaryWriter(const BinaryWriter &) = delete;
    BinaryWriter &operator=(const BinaryWriter &) = delete;

    void u8(quint8 v) { *grow(1) = char(v); }
    void u32(quint32 v) { qToLittleEndian(v, grow(4)); }
    void f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        qToLittleEndian(bits, grow(8));
    }
    // `data` must not point into the buffer itself.
    void raw(const char *data, qsizetype n)
    {
        if (n > 0)
            std::memcpy(grow(n), data, size_t(n));
    }
    // u32 byte count, then the UTF-8 bytes.
    void utf8(const QString &s);

    // Bytes in the buffer, those before this writer included.
    qsizetype size() const { return m_size; }
    // Overwrites bytes already written.
    void patchU8(qsizetype offset, quint8 v) { bytesAt(offset)[0] = char(v); }
    void patchU32(qsizetype offset, quint32 v) { qToLittleEndian(v, bytesAt(offset)); }
    const char *constData() const { return m_ahead ? m_data : m_out.constData(); }
    // Drops what was written from `offset` on.
    void truncate(qsizetype offset);
    void finish()
    {
        if (m_ahead && m_out.size() != m_size)
            m_out.resize(m_size);
    }
    QByteArray &buffer()
    {
        finish();
        m_data = nullptr;
        return m_out;
    }

private:
    char *grow(qsizetype n)
    {
        if (m_ahead) {
            if (!m_data || m_size + n > m_capacity)
                extend(n);
            char *p = m_data + m_size;
            m_size += n;
            return p;
        }
        const qsizetype at = m_out.size();
        m_out.resize(at + n);
        m_size = at + n;
        return m_out.data() + at;
    }
    char *bytesAt(qsizetype offset) { return (m_ahead ? m_data : m_out.data()) + offset; }
    void extend(qsizetype n);

    QByteArray &m_out;
    qsizetype m_size;
    bool m_ahead = false;
    char *m_data = nullptr; // ahead mode: the buffer's bytes, m_capacity of them usable
    qsizetype m_capacity = 0;
};

class BinaryReader
{
public:
    BinaryReader(const char *begin, const char *end) : m_p(begin), m_end(end) { }
    quint8 u8() { return quint8(*take(1)); }
    quint32 u32() { return qFromLittleEndian<quint32>(take(4)); }
    double f64()
    {
        const quint64 bits = qFromLittleEndian<quint64>(take(8));
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    // Throws StoreDecodeError when fewer bytes remain.
    const char *take(qsizetype n)
    {
        if (n < 0 || n > remaining())
            throwShort();
        const char *p = m_p;
        m_p += n;
        return p;
    }
    QString utf8(qsizetype n); // strict: malformed UTF-8 throws
    qsizetype remaining() const { return m_end - m_p; }
    bool atEnd() const { return m_p == m_end; }
    const char *position() const { return m_p; }

private:
    [[noreturn]] static void throwShort();

    const char *m_p;
    const char *m_end;
};

// The byte that opens each stored value and says its kind.
namespace typebyte {
enum : quint8 {
    kNull = 0,
    kInt = 1,
    kDouble = 2,
    kBool = 3,
    kText = 4,
    kBytes = 5,
    kIntList = 6,
    kDoubleList = 7,
    kBoolList = 8,
    kTextList = 9,
    kList = 10,
    kMap = 11,
    kRefList = 12,
    kDateTimeLocal = 16,
    kBigInt = 17,
    kDateTime = 18,
    kFirstRecord = 32,
};
} // namespace typebyte

// Lists, maps and records nest; a damaged but checksummed frame must not exhaust the stack. Every
// value read holds one level while it is read.
class DecodeDepth
{
public:
    DecodeDepth()
    {
        if (++t_level > kMax)
            tooDeep();
        t_deepest = std::max(t_deepest, t_level);
    }
    ~DecodeDepth() { --t_level; }
    DecodeDepth(const DecodeDepth &) = delete;
    DecodeDepth &operator=(const DecodeDepth &) = delete;

    // How many levels below the current one the reads made while it lives went down.
    class Reach
    {
    public:
        Reach() : m_outer(t_deepest) { t_deepest = t_level; }
        ~Reach() { t_deepest = std::max(m_outer, t_deepest); }
        Reach(const Reach &) = delete;
        Reach &operator=(const Reach &) = delete;
        int levels() const { return t_deepest - t_level; }

    private:
        int m_outer;
    };
    // Whether a read going `levels` below the current level stays within the limit.
    static bool fits(int levels) { return t_level + levels <= kMax; }

private:
    [[noreturn]] static void tooDeep();
    static constexpr int kMax = 256;
    static inline thread_local int t_level = 0;
    static inline thread_local int t_deepest = 0;
};

// Pieces of the value encoding for fields read and written straight from their members: the
// same bytes and values as writeValue and readValue give for the Value of that member.
namespace typed {
void writeInt(BinaryWriter &out, qint64 v); // type byte included
void writeIntList(BinaryWriter &out, const QList<qint64> &v); // type byte included
void writeDateTime(BinaryWriter &out, const QDateTime &v); // type byte included
quint32 count(qsizetype n); // an element count as written; throws StoreEncodeError
// A list's element count, refused when the bytes left cannot hold that many.
qsizetype readCount(BinaryReader &in, qsizetype minBytesEach);
// The date-time of a kDateTime or kDateTimeLocal value whose type byte was read.
QDateTime readDateTime(BinaryReader &in, quint8 type);
} // namespace typed

class TypeCodec;

// Turns records of one entity type into bytes and back. The payload follows the type byte
// 32 + typeId().
class TypeAdapter
{
public:
    virtual ~TypeAdapter() = default;
    virtual int typeId() const = 0; // 0 to 223, unique in a registry
    virtual std::type_index type() const = 0; // the entity type it writes
    virtual void write(BinaryWriter &out, const Record &record, const TypeCodec &codec) const = 0;
    virtual Record read(BinaryReader &in, const TypeCodec &codec) const = 0;

    // Entity adapters also read and write an entity of type() in place, with no Record between.
    virtual bool inPlace() const { return false; }
    // `entity` is a value-initialised entity of type().
    virtual void readInto(BinaryReader &in, const TypeCodec &codec, void *entity) const;
    virtual void writeFrom(BinaryWriter &out, const void *entity, const TypeCodec &codec) const;
    // And they copy one: `to` (an entity of type()) becomes equal to `from`, sharing what its
    // members share; keep() gives a copy of its own. Identical nested records of one opening are
    // decoded once and copied from the kept one.
    virtual void copy(const void *from, void *to) const;
    virtual std::shared_ptr<const void> keep(const void *entity) const;

    // Adapters of one class are equal (and have one type number); no other two are.
    friend bool operator==(const TypeAdapter &a, const TypeAdapter &b)
    {
        return typeid(a) == typeid(b);
    }
};

// The hash of an adapter's type number.
inline size_t qHash(const TypeAdapter &adapter, size_t seed = 0) noexcept
{
    return ::qHash(adapter.typeId(), seed);
}

// How to fill a holder of one entity that copies share (an OutOfLine member): its new entity
// to read into, a copy that shares another holder's entity, and a copy kept for later records.
struct RecordHolder
{
    void *(*emplace)(void *holder);
    void (*share)(const void *from, void *holder);
    std::shared_ptr<const void> (*keep)(const void *holder);
};

// Identical nested records read in place on one thread, decoded once: while a scope of it is
// open on a thread, a nested record whose bytes are those of one kept before on that thread is
// copied from it with the adapter's copy() and its bytes skipped. A record is kept the second time
// its bytes come, so that records met once cost only a hash of their bytes. Every reader gets the
// entity it would have decoded, and the stored bytes are untouched. A box opens its records under
// such scopes: workflows, steps and users stand in thousands of processes.
class SharedRecords
{
public:
    SharedRecords();
    ~SharedRecords();
    SharedRecords(const SharedRecords &) = delete;
    SharedRecords &operator=(const SharedRecords &) = delete;

    // Serves the nested records read on this thread until it ends.
    class Scope
    {
    public:
        explicit Scope(SharedRecords &records);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        SharedRecords *m_outer;
    };

    // The record at `in` into `entity` (of the adapter's type, value-initialised): copied from
    // one read before with the same bytes, or decoded by the adapter.
    void read(const TypeAdapter &adapter, BinaryReader &in, const TypeCodec &codec, void *entity);
    // The same into a holder that copies share (an OutOfLine member): a record read before
    // with the same bytes into a holder of this kind shares that holder's entity.
    void read(const TypeAdapter &adapter, BinaryReader &in, const TypeCodec &codec,
              const RecordHolder &kind, void *holder);
    // The list or map after its type byte `type`: the value read before from the same bytes
    // (sharing its elements until either is changed), or decoded. Small maps and lists repeat
    // too: a permission map or a form's data in every equipment or process.
    Value readValue(quint8 type, BinaryReader &in, const TypeCodec &codec);
    // The records copied so far, and the lists and maps shared, for tests and diagnostics.
    qint64 copies() const { return m_copies; }
    qint64 sharedValues() const { return m_sharedValues; }

    static SharedRecords *current();

private:
    struct Entry;
    struct ValueEntry;
    void readAs(const TypeAdapter &adapter, BinaryReader &in, const TypeCodec &codec,
                const RecordHolder *kind, void *target);
    std::unique_ptr<Entry[]> m_entries;
    std::unique_ptr<ValueEntry[]> m_values;
    qint64 m_copies = 0;
    qint64 m_sharedValues = 0;
};

// The registered adapters and the typed-value encoding that uses them.
class TypeCodec
{
public:
    // Throws std::logic_error for a type number outside 0-223 or registered twice.
    void registerAdapter(std::shared_ptr<const TypeAdapter> adapter);
    template<class A, class... Args>
    void registerAdapter(Args &&...args)
    {
        registerAdapter(std::make_shared<const A>(std::forward<Args>(args)...));
    }
    bool isRegistered(int typeId) const;
    const TypeAdapter *adapterFor(int typeId) const;
    const TypeAdapter *adapterFor(std::type_index type) const;

    void writeValue(BinaryWriter &out, const Value &value) const; // throws StoreEncodeError
    Value readValue(BinaryReader &in) const; // throws StoreDecodeError
    // The rest of a value whose type byte was read, within the caller's DecodeDepth.
    Value readAfterType(quint8 type, BinaryReader &in) const;

    // A record straight into a value-initialised entity of `type`, or straight from one, when
    // the adapter of the type byte (or of the type) works in place. False, with nothing read or
    // written, otherwise.
    bool readRecordInto(quint8 type, BinaryReader &in, std::type_index entityType,
                        void *entity) const;
    // The same into an empty holder of an entity of `type` (see RecordHolder).
    bool readRecordInto(quint8 type, BinaryReader &in, std::type_index entityType,
                        const RecordHolder &kind, void *holder) const;
    bool writeRecordFrom(BinaryWriter &out, std::type_index entityType, const void *entity) const;

private:
    friend class SharedRecords;
    // A list or map, never shared with another.
    Value readCompound(quint8 type, BinaryReader &in) const;

    std::vector<std::shared_ptr<const TypeAdapter>> m_byId
            = std::vector<std::shared_ptr<const TypeAdapter>>(224);
    std::vector<std::shared_ptr<const TypeAdapter>> m_inOrder;
    std::unordered_map<std::type_index, const TypeAdapter *> m_byType;
};

namespace stored {
// The kinds of stored fields and what each is written as: database/stored_fields.h.
template<class K>
struct Kind;
} // namespace stored

// Writes the fields of one record: construct with the field count, then call field() once per
// field in index order.
class RecordWriter
{
public:
    RecordWriter(BinaryWriter &out, const TypeCodec &codec, int fieldCount);
    void field(int index, const Value &value);
    template<class T>
    void field(int index, const T &value)
    {
        field(index, stored::Kind<T>::put(value));
    }
    // The commonest field kinds, written without a Value in between (same bytes).
    void field(int index, bool value);
    void field(int index, qint64 value);
    void field(int index, double value);
    void field(int index, const QString &value);
    void field(int index, const QList<qint64> &value);

private:
    BinaryWriter &m_out;
    const TypeCodec &m_codec;
};

// The (index, value) pairs of one stored record.
class RecordReader
{
public:
    RecordReader(BinaryReader &in, const TypeCodec &codec);
    ~RecordReader();
    RecordReader(const RecordReader &) = delete;
    RecordReader &operator=(const RecordReader &) = delete;
    bool has(int index) const;
    const Value &value(int index) const; // null when absent

private:
    std::vector<std::pair<int, Value>> m_fields;
};

// Base for the adapter of an entity stored with the field layout.
template<class T>
class EntityAdapter : public TypeAdapter
{
public:
    std::type_index type() const override { return typeid(T); }
    void write(BinaryWriter &out, const Record &record, const TypeCodec &codec) const override
    {
        const T *entity = record.get<T>();
        if (!entity)
            throw StoreEncodeError("record of another type given to an adapter");
        writeFields(out, *entity, codec);
    }
    Record read(BinaryReader &in, const TypeCodec &codec) const override
    {
        RecordReader fields(in, codec);
        return Record::make(readFields(fields));
    }
    bool inPlace() const override { return true; }
    void readInto(BinaryReader &in, const TypeCodec &codec, void *entity) const override
    {
        RecordReader fields(in, codec);
        *static_cast<T *>(entity) = readFields(fields);
    }
    void writeFrom(BinaryWriter &out, const void *entity, const TypeCodec &codec) const override
    {
        writeFields(out, *static_cast<const T *>(entity), codec);
    }
    void copy(const void *from, void *to) const override
    {
        *static_cast<T *>(to) = *static_cast<const T *>(from);
    }
    std::shared_ptr<const void> keep(const void *entity) const override
    {
        return std::make_shared<const T>(*static_cast<const T *>(entity));
    }

protected:
    virtual void writeFields(BinaryWriter &out, const T &entity, const TypeCodec &codec) const = 0;
    virtual T readFields(const RecordReader &fields) const = 0;
};

} // namespace tarvik
