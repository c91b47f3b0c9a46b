#pragma once

// The one dynamic type for JSON-shaped data, the process value map, request bodies and untyped
// box values. Integers and doubles stay distinct (2 is not 2.0 on the wire), maps keep insertion
// order, and lists remember a declared element kind so that stored lists read back byte for byte.

#include "core/record_pool.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <atomic>
#include <bit>
#include <memory>
#include <optional>
#include <typeindex>
#include <utility>
#include <variant>

namespace tarvik {
class Value;
class MapKey;
} // namespace tarvik

// Every member (Qt implicitly shared types, std::variant, a counted pointer, unique_ptr) survives a
// bitwise move, so lists of values grow by reallocation instead of element-wise moves.
template<>
class QTypeInfo<tarvik::Value>
{
public:
    enum { isComplex = true, isRelocatable = true, isPointer = false, isIntegral = false };
};
template<>
class QTypeInfo<tarvik::MapKey>
{
public:
    enum { isComplex = true, isRelocatable = true, isPointer = false, isIntegral = false };
};

namespace tarvik {

using ValueList = QList<Value>;

// The element kind a list was declared with. Only the local store cares: it writes a list of
// declared kind Int as an integer list, and so on. JSON lists are always Any.
enum class ListKind : quint8 { Any, Int, Double, Bool, Text };

// A map key: a 64-bit integer or a text, as JSON and the store's boxes use them, or, in maps the
// store reads, a null, a boolean or a decimal. Keys of different kinds never match, even "1" and
// 1 or 1 and 1.0; decimal keys match by their exact bits, so 0.0 and -0.0 are two keys and a NaN
// finds itself.
class MapKey
{
public:
    enum class Kind : quint8 { Int, Text, Null, Bool, Double };

    MapKey(int key) : m_int(key), m_kind(Kind::Int) { }
    MapKey(qint64 key) : m_int(key), m_kind(Kind::Int) { }
    MapKey(QString key) : m_text(std::move(key)) { }
    MapKey(const char *utf8) : m_text(QString::fromUtf8(utf8)) { }
    MapKey(QLatin1StringView key) : m_text(key) { }
    MapKey(QStringView key) : m_text(key.toString()) { }
    // Named, so that no pointer or number turns into one of these kinds by accident.
    static MapKey null() { return MapKey(Kind::Null, 0); }
    static MapKey boolean(bool key) { return MapKey(Kind::Bool, key ? 1 : 0); }
    static MapKey decimal(double key) { return MapKey(Kind::Double, std::bit_cast<qint64>(key)); }

    Kind kind() const { return m_kind; }
    bool isInt() const { return m_kind == Kind::Int; }
    bool isText() const { return m_kind == Kind::Text; }
    bool isNull() const { return m_kind == Kind::Null; }
    bool isBool() const { return m_kind == Kind::Bool; }
    bool isDouble() const { return m_kind == Kind::Double; }
    // Each accessor gives the key when it has that kind, else 0, false or an empty text.
    qint64 toInt() const { return isInt() ? m_int : 0; }
    const QString &toText() const { return m_text; }
    bool toBool() const { return isBool() && m_int != 0; }
    double toDouble() const { return isDouble() ? std::bit_cast<double>(m_int) : 0.0; }
    // The key as text: the decimal form of an integer, "true", "false", "null", or a decimal's
    // text form (see Value::textForm).
    QString toString() const;

    friend bool operator==(const MapKey &a, const MapKey &b)
    {
        return a.m_kind == b.m_kind && (a.isText() ? a.m_text == b.m_text : a.m_int == b.m_int);
    }

private:
    MapKey(Kind kind, qint64 bits) : m_int(bits), m_kind(kind) { }

    qint64 m_int = 0; // the integer, the boolean as 0 or 1, or the decimal's bits
    QString m_text;
    Kind m_kind = Kind::Text;
};

size_t qHash(const MapKey &key, size_t seed = 0) noexcept;

// An immutable entity carried inside a Value (a record of the local store). Two records are
// equal when they hold the same type and that type's operator== says so.
class Record
{
public:
    Record() = default;
    Record(const Record &other) noexcept : m_holder(other.m_holder) { hold(); }
    Record(Record &&other) noexcept : m_holder(std::exchange(other.m_holder, nullptr)) { }
    Record &operator=(const Record &other) noexcept
    {
        Record(other).swap(*this);
        return *this;
    }
    Record &operator=(Record &&other) noexcept
    {
        Record(std::move(other)).swap(*this);
        return *this;
    }
    ~Record() { drop(); }
    void swap(Record &other) noexcept { std::swap(m_holder, other.m_holder); }

    template<class T>
    static Record make(T value)
    {
        static_assert(alignof(Holder<T>) <= record_pool::kAlignment);
        Record r;
        r.m_holder = new Holder<T>(std::move(value));
        return r;
    }
    // The entity `first()` gives, changed by `fill` where the record keeps it: a large entity is
    // not moved on its way in. What `fill` throws leaves nothing behind.
    template<class T, class First, class Fill>
    static Record build(First &&first, Fill &&fill)
    {
        static_assert(alignof(Holder<T>) <= record_pool::kAlignment);
        auto *holder = new Holder<T>(std::in_place, std::forward<First>(first));
        Record r;
        r.m_holder = holder;
        std::forward<Fill>(fill)(holder->value);
        return r;
    }

    // Hands the held entity's count to the caller, leaving this record null; adopt() takes it
    // back. Between the two the entity is kept alive by the count alone.
    const void *release() noexcept { return std::exchange(m_holder, nullptr); }
    static Record adopt(const void *held) noexcept
    {
        Record r;
        r.m_holder = static_cast<const Base *>(held);
        return r;
    }

    bool isNull() const { return !m_holder; }
    std::type_index type() const { return m_holder ? m_holder->type() : typeid(void); }

    template<class T>
    const T *get() const
    {
        if (!m_holder || m_holder->type() != typeid(T))
            return nullptr;
        return &static_cast<const Holder<T> *>(m_holder)->value;
    }

    friend bool operator==(const Record &a, const Record &b)
    {
        if (a.m_holder == b.m_holder)
            return true;
        if (!a.m_holder || !b.m_holder)
            return false;
        return a.m_holder->type() == b.m_holder->type() && a.m_holder->equals(*b.m_holder);
    }

private:
    // The count lives in the entity's own allocation: a box holds many records, each one
    // allocation the size of its entity and two words.
    struct Base
    {
        static void *operator new(std::size_t size) { return record_pool::take(size); }
        static void operator delete(void *p, std::size_t size) noexcept
        {
            record_pool::give(p, size);
        }
        virtual ~Base() = default;
        virtual std::type_index type() const = 0;
        virtual bool equals(const Base &other) const = 0;
        mutable std::atomic<int> refs{1};
    };
    template<class T>
    struct Holder final : Base
    {
        explicit Holder(T &&v) : value(std::move(v)) { }
        template<class First>
        Holder(std::in_place_t, First &&first) : value(std::forward<First>(first)())
        { }
        std::type_index type() const override { return typeid(T); }
        bool equals(const Base &other) const override
        {
            return value == static_cast<const Holder<T> &>(other).value;
        }
        T value;
    };
    void hold() const noexcept
    {
        if (m_holder)
            m_holder->refs.fetch_add(1, std::memory_order_relaxed);
    }
    void drop() noexcept
    {
        if (m_holder && m_holder->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete m_holder;
    }
    const Base *m_holder = nullptr;
};

// Insertion-ordered map with integer or text keys. Setting an existing key keeps its position.
class ValueMap
{
public:
    using Entry = std::pair<MapKey, Value>;
    using const_iterator = QList<Entry>::const_iterator;
    using iterator = QList<Entry>::iterator;

    ValueMap();
    ValueMap(std::initializer_list<Entry> entries);
    ValueMap(const ValueMap &other);
    ValueMap(ValueMap &&other) noexcept;
    ValueMap &operator=(const ValueMap &other);
    ValueMap &operator=(ValueMap &&other) noexcept;
    ~ValueMap();

    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    void reserve(qsizetype n) { m_entries.reserve(n); }
    void clear();

    bool contains(const MapKey &key) const { return indexOf(key) >= 0; }
    // The value of the key, or nullptr when absent.
    const Value *find(const MapKey &key) const;
    Value *find(const MapKey &key);
    // The value of the key, or a null Value when absent.
    const Value &value(const MapKey &key) const;
    const Value &operator[](const MapKey &key) const { return value(key); }
    // The value of the key, inserted as null at the end when absent.
    Value &operator[](const MapKey &key);

    void insert(const MapKey &key, Value value);
    // Appends without looking for an existing key: for readers that know keys are new.
    void appendUnique(MapKey key, Value value);
    bool remove(const MapKey &key);

    QList<MapKey> keys() const;
    const QList<Entry> &entries() const { return m_entries; }
    const_iterator begin() const { return m_entries.cbegin(); }
    const_iterator end() const { return m_entries.cend(); }
    // Mutable iteration may change keys: the index is rebuilt on the next lookup.
    iterator begin()
    {
        dropIndex();
        return m_entries.begin();
    }
    iterator end()
    {
        dropIndex();
        return m_entries.end();
    }

    // Equal when both hold the same keys with equal values; order does not matter.
    friend bool operator==(const ValueMap &a, const ValueMap &b);

private:
    qsizetype indexOf(const MapKey &key) const;
    void dropIndex();

    QList<Entry> m_entries;
    struct Index;
    mutable std::unique_ptr<Index> m_index; // built lazily for large maps
};

class Value
{
public:
    enum class Type : quint8 { Null, Bool, Int, Double, Text, Bytes, List, Map, DateTime, Record };

    Value() noexcept = default;
    Value(std::nullptr_t) noexcept { }
    Value(bool b) : m_data(b) { }
    Value(int i) : m_data(qint64(i)) { }
    Value(qint64 i) : m_data(i) { }
    Value(double d) : m_data(d) { }
    Value(QString s) : m_data(std::move(s)) { }
    Value(const char *utf8) : m_data(QString::fromUtf8(utf8)) { }
    Value(QLatin1StringView s) : m_data(QString(s)) { }
    Value(QByteArray bytes) : m_data(std::move(bytes)) { }
    Value(ValueList list, ListKind kind = ListKind::Any) : m_data(KindedList{std::move(list), kind})
    { }
    Value(ValueMap map) : m_data(std::move(map)) { }
    Value(QDateTime dt) : m_data(std::move(dt)) { }
    Value(Record record) : m_data(std::move(record)) { }
    // Pointers other than const char * must not silently become bool.
    template<class T>
    Value(T *) = delete;

    template<class T>
    static Value fromRecord(T entity)
    {
        return Value(Record::make(std::move(entity)));
    }

    Type type() const { return Type(m_data.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInt() const { return type() == Type::Int; }
    bool isDouble() const { return type() == Type::Double; }
    bool isNumber() const { return isInt() || isDouble(); }
    bool isText() const { return type() == Type::Text; }
    bool isBytes() const { return type() == Type::Bytes; }
    bool isList() const { return type() == Type::List; }
    bool isMap() const { return type() == Type::Map; }
    bool isDateTime() const { return type() == Type::DateTime; }
    bool isRecord() const { return type() == Type::Record; }

    // Accessors give the value when it has that kind, else the default; they never convert
    // between kinds, except toDouble, which also reads an integer.
    bool toBool(bool def = false) const;
    qint64 toInt(qint64 def = 0) const;
    double toDouble(double def = 0.0) const;
    const QString &toText() const; // empty when not a text
    const QByteArray &toBytes() const;
    const ValueList &toList() const;
    const ValueMap &toMap() const;
    const QDateTime &toDateTime() const;
    const Record &toRecord() const;
    // Moves the record out, leaving null; a null record when this holds none.
    Record takeRecord() noexcept;
    template<class T>
    const T *record() const
    {
        return isRecord() ? std::get<Record>(m_data).get<T>() : nullptr;
    }
    ListKind listKind() const
    {
        return isList() ? std::get<KindedList>(m_data).kind : ListKind::Any;
    }

    // Mutable access: turns a value of another kind into an empty one of the asked kind first.
    ValueList &list();
    ValueMap &map();

    // Map lookups; a null Value when this is no map or the key is absent.
    const Value &operator[](const MapKey &key) const;
    const Value &operator[](const char *key) const { return (*this)[MapKey(key)]; }
    bool contains(const MapKey &key) const;

    // Integers and doubles compare by exact numeric value (2 == 2.0; a NaN equals a NaN, so a
    // state holding one settles); everything else by kind and content. Lists compare element
    // by element (their declared kind aside), maps by key regardless of order.
    friend bool operator==(const Value &a, const Value &b);

    // The usual text form of a scalar: 2 -> "2", 2.0 -> "2.0", 0.1 -> "0.1", 1e21 -> "1e+21",
    // 1e-7 -> "1e-7", true -> "true", null -> "null", a text as itself.
    QString textForm() const;

    const char *typeName() const;

private:
    // A list with its declared kind, inside the variant: there it takes room a map needs anyway,
    // where beside the variant it made every value a word larger.
    struct KindedList
    {
        KindedList() = default;
        KindedList(ValueList list, ListKind listKind) : items(std::move(list)), kind(listKind) { }
        KindedList(const KindedList &) = default;
        // Out of line: inlined into every move of a Value, GCC 12 takes the kind of a value that
        // holds no list for uninitialised.
        KindedList(KindedList &&other) noexcept;
        KindedList &operator=(const KindedList &) = default;
        KindedList &operator=(KindedList &&) noexcept = default;
        ~KindedList() = default;

        ValueList items;
        ListKind kind = ListKind::Any;
    };
    std::variant<std::monostate, bool, qint64, double, QString, QByteArray, KindedList, ValueMap,
                 QDateTime, Record>
            m_data;
};

// The text form of a double on its own (see Value::textForm).
QString doubleTextForm(double d);
// The same text written as Latin-1 into `out`, which holds at least 32 characters; returns the
// length.
int doubleTextFormTo(double d, char *out);

// Null, or an empty text, list or map: what the server sends for "nothing here".
bool isEmptyValue(const Value &v);

// The value held, or null when there is none.
template<class T>
Value orNull(const std::optional<T> &v)
{
    return v ? Value(*v) : Value();
}

} // namespace tarvik
