/*
 * Implements the dynamic value, its map and their text forms. A value's type is the index of the
 * variant's active alternative, so the Type enum and the variant must list the kinds in the same
 * order. A map keeps its entries in a list; from a certain size on, the first lookup builds a hash
 * from key to position, which appends keep current and which removal, clearing and mutable
 * iteration discard. Equality and text forms descend through nested lists and maps, and doubles in
 * both values and keys get their text from one formatter.
 */
#include "core/value.h"

#include <QHash>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace tarvik {

// Has to agree with MapKey's operator==: equal keys must hash alike. The seeds only spread the
// kinds over the buckets; it is the comparison of kinds in operator== that tells the keys apart.
size_t qHash(const MapKey &key, size_t seed) noexcept
{
    // Distinct seeds keep 1, "1", true and 1.0 apart in the index buckets as well.
    switch (key.kind()) {
    case MapKey::Kind::Int:
        return ::qHash(key.toInt(), seed);
    case MapKey::Kind::Text:
        return ::qHash(key.toText(), seed ^ 0x9e3779b9u);
    case MapKey::Kind::Null:
        return ::qHash(0, seed ^ 0x85ebca6bu);
    case MapKey::Kind::Bool:
        return ::qHash(key.toBool() ? 1 : 0, seed ^ 0xc2b2ae35u);
    case MapKey::Kind::Double:
        // Hashed by bits because operator== compares bits, so a NaN key can be found again.
        return ::qHash(std::bit_cast<quint64>(key.toDouble()), seed ^ 0x27d4eb2fu);
    }
    return seed;
}

// Different keys can give the same text, as 1 and "1" do, so the result does not identify a key.
QString MapKey::toString() const
{
    switch (m_kind) {
    case Kind::Int:
        return QString::number(m_int);
    case Kind::Text:
        return m_text;
    case Kind::Null:
        return QStringLiteral("null");
    case Kind::Bool:
        return m_int ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Double:
        return doubleTextForm(toDouble());
    }
    return QString();
}

// ---------------------------------------------------------------------------------------------
// ValueMap

namespace {
// Small maps are scanned: cheaper than hashing for the typical entity object.
constexpr qsizetype kIndexThreshold = 12;
} // namespace

// The positions are indexes into m_entries and hold only while no entry moves to another place or
// changes its key.
struct ValueMap::Index
{
    QHash<MapKey, qsizetype> positions;
};

ValueMap::ValueMap() = default;

// Goes through insert, so a repeated key keeps its first place and takes the last value: a:1, b:2,
// a:3 gives a:3, b:2.
ValueMap::ValueMap(std::initializer_list<Entry> entries)
{
    m_entries.reserve(qsizetype(entries.size()));
    for (const Entry &e : entries)
        insert(e.first, e.second);
}

// The copy starts without an index and builds its own when a lookup needs one.
ValueMap::ValueMap(const ValueMap &other) : m_entries(other.m_entries) { }

// The index can travel with the entries because it holds positions, not pointers.
ValueMap::ValueMap(ValueMap &&other) noexcept
    : m_entries(std::move(other.m_entries)), m_index(std::move(other.m_index))
{ }

ValueMap &ValueMap::operator=(const ValueMap &other)
{
    if (this != &other) {
        m_entries = other.m_entries;
        // The old index describes the entries just replaced; kept, it would send lookups to wrong
        // positions.
        m_index.reset();
    }
    return *this;
}

ValueMap &ValueMap::operator=(ValueMap &&other) noexcept
{
    if (this != &other) {
        m_entries = std::move(other.m_entries);
        m_index = std::move(other.m_index);
    }
    return *this;
}

// Defaulted here and not in the header, because unique_ptr can delete an Index only where that
// type is complete.
ValueMap::~ValueMap() = default;

void ValueMap::clear()
{
    m_entries.clear();
    // Without this, old keys would still be found in the index once the map had grown past the
    // threshold again.
    m_index.reset();
}

// Also called by the mutable begin() and end(). A lookup made afterwards may rebuild the index, so
// keys must not be changed through an iterator obtained before that lookup.
void ValueMap::dropIndex()
{
    m_index.reset();
}

qsizetype ValueMap::indexOf(const MapKey &key) const
{
    const qsizetype n = m_entries.size();
    if (n < kIndexThreshold) {
        for (qsizetype i = 0; i < n; ++i) {
            if (m_entries[i].first == key)
                return i;
        }
        return -1;
    }
    // Built on the first lookup that needs it, so filling a large map through appendUnique alone
    // costs no hashing. This writes m_index although the method is const.
    if (!m_index) {
        auto index = std::make_unique<Index>();
        index->positions.reserve(n);
        for (qsizetype i = 0; i < n; ++i)
            index->positions.insert(m_entries[i].first, i);
        m_index = std::move(index);
    }
    auto it = m_index->positions.constFind(key);
    return it == m_index->positions.cend() ? -1 : it.value();
}

const Value *ValueMap::find(const MapKey &key) const
{
    const qsizetype i = indexOf(key);
    return i < 0 ? nullptr : &m_entries[i].second;
}

Value *ValueMap::find(const MapKey &key)
{
    const qsizetype i = indexOf(key);
    // The non-const access detaches the list from copies that share its data, so writing through
    // the pointer changes this map alone. The pointer lasts until entries are added or removed.
    return i < 0 ? nullptr : &m_entries[i].second;
}

namespace {
// One null shared by failed lookups, so they can return a reference that stays valid.
const Value &nullValue()
{
    static const Value v;
    return v;
}
} // namespace

// An absent key and a key that holds null look the same here; find() or contains() tells them
// apart.
const Value &ValueMap::value(const MapKey &key) const
{
    const Value *v = find(key);
    return v ? *v : nullValue();
}

Value &ValueMap::operator[](const MapKey &key)
{
    const qsizetype i = indexOf(key);
    if (i >= 0)
        return m_entries[i].second;
    appendUnique(key, Value());
    // The reference is good until the next change to the entries, since growing the list may move
    // them.
    return m_entries.last().second;
}

void ValueMap::insert(const MapKey &key, Value value)
{
    const qsizetype i = indexOf(key);
    if (i >= 0)
        m_entries[i].second = std::move(value);
    else
        appendUnique(key, std::move(value));
}

// The caller must know that the key is new. With a duplicate, the scan of a small map would find
// the first entry, while the index of a large one would lead to the last.
void ValueMap::appendUnique(MapKey key, Value value)
{
    // Comes before the append: the size is then still the new entry's position, and key has not
    // yet been moved from.
    if (m_index)
        m_index->positions.insert(key, m_entries.size());
    m_entries.emplaceBack(std::move(key), std::move(value));
}

bool ValueMap::remove(const MapKey &key)
{
    const qsizetype i = indexOf(key);
    if (i < 0)
        return false;
    m_entries.removeAt(i);
    // Entries behind the removed one have moved down by one, so their indexed positions no longer
    // fit.
    dropIndex();
    return true;
}

QList<MapKey> ValueMap::keys() const
{
    QList<MapKey> out;
    out.reserve(m_entries.size());
    for (const Entry &e : m_entries)
        out.append(e.first);
    return out;
}

bool operator==(const ValueMap &a, const ValueMap &b)
{
    if (a.size() != b.size())
        return false;
    const qsizetype n = a.size();
    for (qsizetype i = 0; i < n; ++i) {
        const ValueMap::Entry &e = a.m_entries[i];
        // Same order is the common case: avoid the lookup.
        const ValueMap::Entry &f = b.m_entries[i];
        if (e.first == f.first) {
            if (!(e.second == f.second))
                return false;
            continue;
        }
        // Reached when the orders differ. Sizes are equal and keys unique, so finding each key of
        // a in b is enough; no second pass from b is needed.
        const Value *other = b.find(e.first);
        if (!other || !(e.second == *other))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Value

bool Value::toBool(bool def) const
{
    return isBool() ? std::get<bool>(m_data) : def;
}

qint64 Value::toInt(qint64 def) const
{
    return isInt() ? std::get<qint64>(m_data) : def;
}

double Value::toDouble(double def) const
{
    if (isDouble())
        return std::get<double>(m_data);
    // Integers beyond 2^53 in magnitude may be rounded here.
    if (isInt())
        return double(std::get<qint64>(m_data));
    return def;
}

// On a mismatch this and the similar accessors return a static empty object, so the reference is
// valid either way. A reference to held content lasts only until the value changes.
const QString &Value::toText() const
{
    static const QString empty;
    return isText() ? std::get<QString>(m_data) : empty;
}

const QByteArray &Value::toBytes() const
{
    static const QByteArray empty;
    return isBytes() ? std::get<QByteArray>(m_data) : empty;
}

Value::KindedList::KindedList(KindedList &&other) noexcept
    : items(std::move(other.items)), kind(other.kind)
{ }

const ValueList &Value::toList() const
{
    static const ValueList empty;
    return isList() ? std::get<KindedList>(m_data).items : empty;
}

const ValueMap &Value::toMap() const
{
    static const ValueMap empty;
    return isMap() ? std::get<ValueMap>(m_data) : empty;
}

const QDateTime &Value::toDateTime() const
{
    static const QDateTime empty;
    return isDateTime() ? std::get<QDateTime>(m_data) : empty;
}

const Record &Value::toRecord() const
{
    static const Record empty;
    return isRecord() ? std::get<Record>(m_data) : empty;
}

Record Value::takeRecord() noexcept
{
    if (!isRecord())
        return Record();
    Record out = std::move(*std::get_if<Record>(&m_data));
    // Without this the value would still report the type Record while holding an empty one.
    m_data = std::monostate();
    return out;
}

ValueList &Value::list()
{
    // Any other content is discarded here, and the new list has the kind Any. A list already held
    // keeps its declared kind, whatever the caller then adds.
    if (!isList())
        m_data = KindedList();
    return std::get<KindedList>(m_data).items;
}

ValueMap &Value::map()
{
    if (!isMap())
        m_data = ValueMap();
    return std::get<ValueMap>(m_data);
}

// Lookups can be chained without checks: when "a" is absent, v["a"]["b"] asks the shared null,
// which is no map and gives null again.
const Value &Value::operator[](const MapKey &key) const
{
    return isMap() ? std::get<ValueMap>(m_data).value(key) : nullValue();
}

bool Value::contains(const MapKey &key) const
{
    return isMap() && std::get<ValueMap>(m_data).contains(key);
}

namespace {
// Exact: 2^53 + 1 is not equal to the double 2^53.
bool intEqualsDouble(qint64 i, double d)
{
    // -2^63 is exact as a double; 2^63 is the first value past the range.
    constexpr double lo = -9223372036854775808.0;
    constexpr double hi = 9223372036854775808.0;
    // The negated form also turns away NaN, which fails both comparisons. The range check must
    // come before the cast below, which is undefined for a double outside the range of qint64.
    if (!(d >= lo && d < hi) || std::trunc(d) != d)
        return false;
    // Compared as integers, since turning i into a double would round 2^53 + 1 to 2^53 and make
    // the two equal.
    return qint64(d) == i;
}

bool doublesEqual(double a, double b)
{
    // Content equality: a NaN reading equals itself, so a state holding one settles.
    return a == b || (std::isnan(a) && std::isnan(b));
}
} // namespace

bool operator==(const Value &a, const Value &b)
{
    const Value::Type ta = a.type();
    const Value::Type tb = b.type();
    if (ta != tb) {
        if (ta == Value::Type::Int && tb == Value::Type::Double)
            return intEqualsDouble(std::get<qint64>(a.m_data), std::get<double>(b.m_data));
        if (ta == Value::Type::Double && tb == Value::Type::Int)
            return intEqualsDouble(std::get<qint64>(b.m_data), std::get<double>(a.m_data));
        return false;
    }
    switch (ta) {
    case Value::Type::Null:
        return true;
    case Value::Type::Bool:
        return std::get<bool>(a.m_data) == std::get<bool>(b.m_data);
    case Value::Type::Int:
        return std::get<qint64>(a.m_data) == std::get<qint64>(b.m_data);
    case Value::Type::Double:
        return doublesEqual(std::get<double>(a.m_data), std::get<double>(b.m_data));
    case Value::Type::Text:
        return std::get<QString>(a.m_data) == std::get<QString>(b.m_data);
    case Value::Type::Bytes:
        return std::get<QByteArray>(a.m_data) == std::get<QByteArray>(b.m_data);
    case Value::Type::List:
        return a.toList() == b.toList();
    case Value::Type::Map:
        return std::get<ValueMap>(a.m_data) == std::get<ValueMap>(b.m_data);
    case Value::Type::DateTime:
        // QDateTime compares moments, so one instant expressed in two time zones is equal.
        return std::get<QDateTime>(a.m_data) == std::get<QDateTime>(b.m_data);
    case Value::Type::Record:
        return std::get<Record>(a.m_data) == std::get<Record>(b.m_data);
    }
    return false;
}

// Writes no terminating zero; the returned length is the only end mark. The longest result has 25
// characters: a sign, "0.", five zeros and 17 digits.
int doubleTextFormTo(double d, char *out)
{
    auto put = [out](const char *text) {
        const int n = int(std::strlen(text));
        std::memcpy(out, text, size_t(n));
        return n;
    };
    if (std::isnan(d))
        return put("NaN");
    if (std::isinf(d))
        return put(d > 0 ? "Infinity" : "-Infinity");
    // -0.0 also equals 0, so only signbit can recover its sign.
    if (d == 0)
        return put(std::signbit(d) ? "-0.0" : "0.0");

    // Shortest round-trip digits in scientific form: [-]d[.ddd]e[+-]xx.
    char sci[40];
    const auto res = std::to_chars(sci, sci + sizeof sci, d, std::chars_format::scientific);
    const char *p = sci;
    const char *end = res.ptr;
    char *o = out;
    if (*p == '-') {
        *o++ = '-';
        ++p;
    }
    char digits[24];
    int nd = 0;
    const char *ePos = static_cast<const char *>(std::memchr(p, 'e', size_t(end - p)));
    // Collects the digits without the point: 1234.5 arrives as "1.2345e+03" and leaves digits
    // "12345", nd 5 and, below, exp 3.
    for (const char *q = p; q < ePos; ++q) {
        if (*q != '.')
            digits[nd++] = *q;
    }
    int exp = 0;
    // std::from_chars reads a minus but not a plus, so the plus is stepped over.
    std::from_chars(ePos[1] == '+' ? ePos + 2 : ePos + 1, end, exp);

    // Exponents from -6 to 20 are written out in full: 1e20 gets all its zeros, 1e21 becomes
    // "1e+21".
    if (exp < -6 || exp >= 21) {
        *o++ = digits[0];
        if (nd > 1) {
            *o++ = '.';
            for (int i = 1; i < nd; ++i)
                *o++ = digits[i];
        }
        *o++ = 'e';
        *o++ = exp < 0 ? '-' : '+';
        // Writing the number anew drops the padding zero, so "1e-07" becomes "1e-7".
        o = std::to_chars(o, o + 8, exp < 0 ? -exp : exp).ptr;
    } else if (exp >= 0) {
        // 1234.5 has exp 3, so four digits go before the point and "5" after it. When the digits
        // run out, zeros fill the places up to the point and ".0" marks the number as a double.
        const int intDigits = exp + 1;
        for (int i = 0; i < intDigits; ++i)
            *o++ = i < nd ? digits[i] : '0';
        *o++ = '.';
        if (nd > intDigits) {
            for (int i = intDigits; i < nd; ++i)
                *o++ = digits[i];
        } else {
            *o++ = '0';
        }
    } else {
        *o++ = '0';
        *o++ = '.';
        // 0.00012 is "1.2e-04": exp -4 gives three zeros after the point, then "12".
        for (int i = 0; i < -exp - 1; ++i)
            *o++ = '0';
        for (int i = 0; i < nd; ++i)
            *o++ = digits[i];
    }
    return int(o - out);
}

QString doubleTextForm(double d)
{
    char buf[40];
    return QString::fromLatin1(buf, doubleTextFormTo(d, buf));
}

namespace {
void appendTextForm(QString &out, const Value &v);

// Nested lists and maps append to one string. Texts are neither quoted nor escaped, so a list of
// "a, b" and a list of "a" and "b" both give [a, b]; the result is not meant to be parsed back.
void appendTextForm(QString &out, const Value &v)
{
    switch (v.type()) {
    case Value::Type::List: {
        out += u'[';
        bool first = true;
        for (const Value &e : v.toList()) {
            if (!first)
                out += QLatin1String(", ");
            first = false;
            appendTextForm(out, e);
        }
        out += u']';
        return;
    }
    case Value::Type::Map: {
        out += u'{';
        bool first = true;
        for (const auto &[k, e] : v.toMap()) {
            if (!first)
                out += QLatin1String(", ");
            first = false;
            out += k.toString();
            out += QLatin1String(": ");
            appendTextForm(out, e);
        }
        out += u'}';
        return;
    }
    // Scalars go to textForm, which sends lists and maps back here; as neither reaches this
    // branch, the two cannot call each other endlessly.
    default:
        out += v.textForm();
    }
}
} // namespace

QString Value::textForm() const
{
    switch (type()) {
    case Type::Null:
        return QStringLiteral("null");
    case Type::Bool:
        return std::get<bool>(m_data) ? QStringLiteral("true") : QStringLiteral("false");
    case Type::Int:
        return QString::number(std::get<qint64>(m_data));
    case Type::Double:
        return doubleTextForm(std::get<double>(m_data));
    case Type::Text:
        return std::get<QString>(m_data);
    case Type::Bytes: {
        // Bytes show as their list of numbers.
        QString out = QStringLiteral("[");
        const QByteArray &b = std::get<QByteArray>(m_data);
        for (qsizetype i = 0; i < b.size(); ++i) {
            if (i)
                out += QLatin1String(", ");
            // The cast keeps bytes above 127 positive where char is signed: 0xFF shows as 255, not
            // -1.
            out += QString::number(quint8(b[i]));
        }
        out += u']';
        return out;
    }
    case Type::List:
    case Type::Map: {
        QString out;
        appendTextForm(out, *this);
        return out;
    }
    case Type::DateTime: {
        const QDateTime &dt = std::get<QDateTime>(m_data);
        if (!dt.isValid())
            return QString();
        QString s = dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        // Only UTC is marked; a local time or one with another offset carries no sign of its zone.
        if (dt.timeSpec() == Qt::UTC)
            s += u'Z';
        return s;
    }
    case Type::Record:
        return QStringLiteral("Record");
    }
    return QString();
}

const char *Value::typeName() const
{
    switch (type()) {
    case Type::Null:
        return "Null";
    case Type::Bool:
        return "bool";
    case Type::Int:
        return "int";
    case Type::Double:
        return "double";
    case Type::Text:
        return "String";
    case Type::Bytes:
        return "Bytes";
    case Type::List:
        return "List";
    case Type::Map:
        return "Map";
    case Type::DateTime:
        return "DateTime";
    case Type::Record:
        return "Record";
    }
    return "?";
}

// Narrower than isFalsy: 0, false, a text of spaces and an empty byte array all count as present
// here.
bool isEmptyValue(const Value &v)
{
    return v.isNull() || (v.isText() && v.toText().isEmpty())
            || (v.isList() && v.toList().isEmpty()) || (v.isMap() && v.toMap().isEmpty());
}

} // namespace tarvik
