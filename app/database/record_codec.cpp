#include "database/record_codec.h"

#include <QStringEncoder>
#include <QTimeZone>
#include <QtEndian>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tarvik {

namespace {

using namespace typebyte;

constexpr double kTwoPow63 = 9223372036854775808.0;

// True when the double holding v gives v back: such integers are written as a double, the others
// in decimal so that nothing is lost.
bool heldByDouble(qint64 v)
{
    const double d = double(v);
    return d < kTwoPow63 && qint64(d) == v;
}

bool isAscii(const char *p, qsizetype n)
{
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ULL)
            return false;
    }
    for (; i < n; ++i) {
        if (quint8(p[i]) >= 0x80)
            return false;
    }
    return true;
}

[[noreturn]] void malformedUtf8()
{
    throw StoreDecodeError("malformed UTF-8 text");
}

// The UTF-16 units of `n` bytes of UTF-8, exact when they are well formed and never too few when
// not: each unit comes from one lead byte, two from a lead of four bytes.
qsizetype utf16Units(const quint8 *s, qsizetype n)
{
    qsizetype units = 0;
    for (qsizetype i = 0; i < n; ++i)
        units += ((s[i] & 0xC0) != 0x80) + (s[i] >= 0xF0);
    return units;
}

// Strict UTF-8 to UTF-16: overlong forms, surrogates, code points above U+10FFFF and cut
// sequences are refused. The text takes the room of its units, not of its bytes: a box holds
// many texts for a long time.
QString decodeUtf8(const char *p, qsizetype n)
{
    QString out(utf16Units(reinterpret_cast<const quint8 *>(p), n), Qt::Uninitialized);
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data());
    char16_t *d = begin;
    const auto *s = reinterpret_cast<const quint8 *>(p);
    const quint8 *const end = s + n;
    auto cont = [](quint8 b) {
        return (b & 0xC0) == 0x80;
    };
    while (s < end) {
        const quint8 c = *s;
        if (c < 0x80) {
            *d++ = c;
            ++s;
        } else if (c < 0xC2) {
            malformedUtf8();
        } else if (c < 0xE0) {
            if (end - s < 2 || !cont(s[1]))
                malformedUtf8();
            *d++ = char16_t(((c & 0x1F) << 6) | (s[1] & 0x3F));
            s += 2;
        } else if (c < 0xF0) {
            if (end - s < 3 || !cont(s[1]) || !cont(s[2]))
                malformedUtf8();
            const char32_t cp = ((c & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F);
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))
                malformedUtf8();
            *d++ = char16_t(cp);
            s += 3;
        } else if (c < 0xF5) {
            if (end - s < 4 || !cont(s[1]) || !cont(s[2]) || !cont(s[3]))
                malformedUtf8();
            const char32_t cp = ((c & 0x07) << 18) | ((s[1] & 0x3F) << 12) | ((s[2] & 0x3F) << 6)
                    | (s[3] & 0x3F);
            if (cp < 0x10000 || cp > 0x10FFFF)
                malformedUtf8();
            *d++ = QChar::highSurrogate(cp);
            *d++ = QChar::lowSurrogate(cp);
            s += 4;
        } else {
            malformedUtf8();
        }
    }
    out.truncate(d - begin);
    return out;
}

qint64 truncatedInt(double d)
{
    if (!std::isfinite(d) || d >= kTwoPow63 || d < -kTwoPow63)
        throw StoreDecodeError("stored integer out of range");
    return qint64(d);
}

[[noreturn]] void notEnoughBytes()
{
    throw StoreDecodeError(kNotEnoughBytes);
}

MapKey mapKeyOf(const Value &key)
{
    switch (key.type()) {
    case Value::Type::Int:
        return MapKey(key.toInt());
    case Value::Type::Text:
        return MapKey(key.toText());
    case Value::Type::Null:
        return MapKey::null();
    case Value::Type::Bool:
        return MapKey::boolean(key.toBool());
    case Value::Type::Double:
        return MapKey::decimal(key.toDouble());
    default:
        throw StoreDecodeError(std::string("map key of unsupported kind ") + key.typeName());
    }
}

Value readBigInt(BinaryReader &in)
{
    const int n = in.u8();
    const char *p = in.take(n);
    qsizetype i = 0;
    const bool negative = n > 0 && p[0] == '-';
    if (negative)
        i = 1;
    if (i == n)
        throw StoreDecodeError("empty big integer");
    // Accumulated negatively so that the lowest 64-bit integer fits.
    qint64 acc = 0;
    bool overflow = false;
    for (; i < n; ++i) {
        const char c = p[i];
        if (c < '0' || c > '9')
            throw StoreDecodeError("malformed big integer");
        const int digit = c - '0';
        if (!overflow) {
            if (acc < (std::numeric_limits<qint64>::min() + digit) / 10)
                overflow = true;
            else
                acc = acc * 10 - digit;
        }
    }
    if (!overflow && negative)
        return Value(acc);
    if (!overflow && acc != std::numeric_limits<qint64>::min())
        return Value(-acc);
    // Wider than 64 bits: kept as the nearest double rather than refused.
    return Value(QByteArray(p, n).toDouble());
}

void writeBigInt(BinaryWriter &out, qint64 v)
{
    char digits[24];
    const int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(v));
    out.u8(kBigInt);
    out.u8(quint8(n));
    out.raw(digits, n);
}

void writeInt(BinaryWriter &out, qint64 v)
{
    if (heldByDouble(v)) {
        out.u8(kInt);
        out.f64(double(v));
    } else {
        writeBigInt(out, v);
    }
}

// The type byte a list is written with, by the rules: any null element makes it a generic list;
// otherwise its declared element kind, when every element fits that kind.
quint8 listTypeByte(const ValueList &list, ListKind kind)
{
    for (const Value &e : list) {
        if (e.isNull())
            return kList;
    }
    auto all = [&list](auto pred) {
        for (const Value &e : list) {
            if (!pred(e))
                return false;
        }
        return true;
    };
    switch (kind) {
    case ListKind::Int:
        return all([](const Value &e) { return e.isInt() && heldByDouble(e.toInt()); })
                ? quint8(kIntList)
                : quint8(kList);
    case ListKind::Double:
        return all([](const Value &e) { return e.isNumber(); }) ? quint8(kDoubleList)
                                                                : quint8(kList);
    case ListKind::Bool:
        return all([](const Value &e) { return e.isBool(); }) ? quint8(kBoolList) : quint8(kList);
    case ListKind::Text:
        return all([](const Value &e) { return e.isText(); }) ? quint8(kTextList) : quint8(kList);
    case ListKind::Any:
        break;
    }
    return kList;
}

quint32 checkedCount(qsizetype n)
{
    if (n < 0 || quint64(n) > std::numeric_limits<quint32>::max())
        throw StoreEncodeError("too many elements to store");
    return quint32(n);
}

// A count read from the file cannot promise more elements than there are bytes left: this stops
// a damaged count from reserving gigabytes.
qsizetype checkedReserve(const BinaryReader &in, quint32 count, qsizetype minBytesEach)
{
    if (qsizetype(count) > in.remaining() / minBytesEach)
        notEnoughBytes();
    return qsizetype(count);
}

// An adapter that cannot build its entity is a decoding failure like any other.
[[noreturn]] void cannotBuild(const TypeAdapter &adapter, const std::exception &e)
{
    throw StoreDecodeError(std::string("record of type ") + std::to_string(adapter.typeId())
                           + " cannot be built: " + e.what());
}

} // namespace

qint64 storedIntFromDouble(double d)
{
    if (!std::isfinite(d))
        throw StoreDecodeError("stored integer is not a finite number");
    if (d >= kTwoPow63)
        return std::numeric_limits<qint64>::max();
    if (d < -kTwoPow63)
        return std::numeric_limits<qint64>::min();
    return qint64(d);
}

// ---- BinaryWriter ----

void BinaryWriter::extend(qsizetype n)
{
    if (!m_data)
        m_size = m_out.size(); // first use, or the buffer was handed out
    const qsizetype want = std::max({m_size + n, 2 * m_capacity, qsizetype(4096)});
    m_out.resize(want);
    m_data = m_out.data();
    m_capacity = want;
}

void BinaryWriter::truncate(qsizetype offset)
{
    if (offset >= m_size)
        return;
    m_size = offset;
    if (!m_ahead)
        m_out.truncate(offset);
}

namespace {
// Narrows UTF-16 to bytes without a branch on the characters, sixteen or eight at a time where
// SSE2 is there; gives whether every character was ASCII (otherwise the bytes are thrown away).
bool narrowAscii(const char16_t *src, qsizetype n, char *dst)
{
    qsizetype i = 0;
    char16_t seen = 0;
#ifdef __SSE2__
    __m128i wide = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i + 8));
        wide = _mm_or_si128(wide, _mm_or_si128(a, b));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), _mm_packus_epi16(a, b));
    }
    if (i + 8 <= n) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        wide = _mm_or_si128(wide, a);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + i), _mm_packus_epi16(a, a));
        i += 8;
    }
    const __m128i high = _mm_and_si128(wide, _mm_set1_epi16(qint16(0xFF80)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF)
        return false;
#endif
    for (; i < n; ++i) {
        seen |= src[i];
        dst[i] = char(src[i]);
    }
    return seen < 0x80;
}
} // namespace

void BinaryWriter::utf8(const QString &s)
{
    const qsizetype n = s.size();
    const char16_t *u = reinterpret_cast<const char16_t *>(s.constData());
    const quint32 count = checkedCount(n);
    const qsizetype start = m_size;
    char *dst = grow(4 + n);
    if (narrowAscii(u, n, dst + 4)) {
        qToLittleEndian(count, dst);
        return;
    }
    truncate(start);
    // Room for the longest encoding, then cut back to what was used.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const qsizetype room = encoder.requiredSpace(n);
    char *begin = grow(4 + room) + 4;
    char *end = encoder.appendToBuffer(begin, s);
    const qsizetype bytes = end - begin;
    truncate(start + 4 + bytes);
    patchU32(start, checkedCount(bytes));
}

// ---- BinaryReader ----

void BinaryReader::throwShort()
{
    notEnoughBytes();
}

namespace {
QString decodeText(const char *p, qsizetype n)
{
    if (isAscii(p, n))
        return QString::fromLatin1(p, n);
    return decodeUtf8(p, n);
}

// Short texts come back again and again in the records of a box (a status, a colour, a date, the
// keys of a map). Each thread keeps the last short text read at each of a few hundred places
// chosen by its bytes: the same bytes read again share that text instead of an allocation of
// their own, which a box would hold for as long as it is open. Up to 64 bytes: a standard
// comment of 50 in every equipment took 3 MB of the company's start-up at 40.
constexpr qsizetype kSharedTextBytes = 64;
constexpr size_t kSharedTexts = 512;

struct SharedText
{
    QString text;
    qsizetype size = -1;
    char bytes[kSharedTextBytes];
};

SharedText &sharedTextFor(const char *p, qsizetype n)
{
    thread_local std::unique_ptr<SharedText[]> texts;
    if (!texts)
        texts = std::make_unique<SharedText[]>(kSharedTexts);
    quint64 h = quint64(n) * 0x9E3779B97F4A7C15ULL;
    for (qsizetype i = 0; i < n; i += 8) {
        quint64 word = 0;
        std::memcpy(&word, p + i, size_t(std::min<qsizetype>(8, n - i)));
        h = (h ^ word) * 0xFF51AFD7ED558CCDULL;
    }
    return texts[(h ^ (h >> 29)) % kSharedTexts];
}
} // namespace

QString BinaryReader::utf8(qsizetype n)
{
    const char *p = take(n);
    if (n == 0 || n > kSharedTextBytes)
        return decodeText(p, n);
    SharedText &shared = sharedTextFor(p, n);
    if (shared.size == n && std::memcmp(shared.bytes, p, size_t(n)) == 0)
        return shared.text;
    QString text = decodeText(p, n);
    shared.text = text;
    shared.size = n;
    std::memcpy(shared.bytes, p, size_t(n));
    return text;
}

// ---- TypeCodec ----

void TypeCodec::registerAdapter(std::shared_ptr<const TypeAdapter> adapter)
{
    if (!adapter)
        throw std::logic_error("no adapter given");
    const int id = adapter->typeId();
    if (id < 0 || id > 223)
        throw std::logic_error("adapter type number outside 0 to 223: " + std::to_string(id));
    if (m_byId[id])
        throw std::logic_error("adapter type number already registered: " + std::to_string(id));
    m_byId[id] = adapter;
    m_inOrder.push_back(adapter);
    // The first adapter registered for a type writes it.
    m_byType.emplace(adapter->type(), adapter.get());
}

bool TypeCodec::isRegistered(int typeId) const
{
    return typeId >= 0 && typeId < int(m_byId.size()) && m_byId[typeId];
}

const TypeAdapter *TypeCodec::adapterFor(int typeId) const
{
    return isRegistered(typeId) ? m_byId[typeId].get() : nullptr;
}

const TypeAdapter *TypeCodec::adapterFor(std::type_index type) const
{
    auto it = m_byType.find(type);
    return it == m_byType.end() ? nullptr : it->second;
}

void TypeCodec::writeValue(BinaryWriter &out, const Value &value) const
{
    switch (value.type()) {
    case Value::Type::Null:
        out.u8(kNull);
        return;
    case Value::Type::Int:
        writeInt(out, value.toInt());
        return;
    case Value::Type::Double:
        out.u8(kDouble);
        out.f64(value.toDouble());
        return;
    case Value::Type::Bool:
        out.u8(kBool);
        out.u8(value.toBool() ? 1 : 0);
        return;
    case Value::Type::Text:
        out.u8(kText);
        out.utf8(value.toText());
        return;
    case Value::Type::Bytes: {
        const QByteArray &b = value.toBytes();
        out.u8(kBytes);
        out.u32(checkedCount(b.size()));
        out.raw(b.constData(), b.size());
        return;
    }
    case Value::Type::List: {
        const ValueList &list = value.toList();
        const quint8 type = listTypeByte(list, value.listKind());
        out.u8(type);
        out.u32(checkedCount(list.size()));
        switch (type) {
        case kIntList:
            for (const Value &e : list)
                out.f64(double(e.toInt()));
            break;
        case kDoubleList:
            for (const Value &e : list)
                out.f64(e.toDouble());
            break;
        case kBoolList:
            for (const Value &e : list)
                out.u8(e.toBool() ? 1 : 0);
            break;
        case kTextList:
            for (const Value &e : list)
                out.utf8(e.toText());
            break;
        default:
            for (const Value &e : list)
                writeValue(out, e);
            break;
        }
        return;
    }
    case Value::Type::Map: {
        const ValueMap &map = value.toMap();
        out.u8(kMap);
        out.u32(checkedCount(map.size()));
        for (const auto &[key, v] : map) {
            switch (key.kind()) {
            case MapKey::Kind::Int:
                writeInt(out, key.toInt());
                break;
            case MapKey::Kind::Text:
                out.u8(kText);
                out.utf8(key.toText());
                break;
            case MapKey::Kind::Null:
                out.u8(kNull);
                break;
            case MapKey::Kind::Bool:
                out.u8(kBool);
                out.u8(key.toBool() ? 1 : 0);
                break;
            case MapKey::Kind::Double:
                out.u8(kDouble);
                out.f64(key.toDouble());
                break;
            }
            writeValue(out, v);
        }
        return;
    }
    case Value::Type::DateTime:
        typed::writeDateTime(out, value.toDateTime());
        return;
    case Value::Type::Record: {
        const Record &record = value.toRecord();
        const TypeAdapter *adapter = adapterFor(record.type());
        if (!adapter)
            throw StoreEncodeError(std::string("no adapter registered for the record type ")
                                   + record.type().name());
        out.u8(quint8(kFirstRecord + adapter->typeId()));
        adapter->write(out, record, *this);
        return;
    }
    }
    throw StoreEncodeError("value of a kind the store cannot hold");
}

Value TypeCodec::readValue(BinaryReader &in) const
{
    const DecodeDepth depth;
    return readAfterType(in.u8(), in);
}

Value TypeCodec::readAfterType(quint8 type, BinaryReader &in) const
{
    switch (type) {
    case kNull:
        return Value();
    case kInt:
        return Value(storedIntFromDouble(in.f64()));
    case kDouble:
        return Value(in.f64());
    case kBool:
        return Value(in.u8() != 0);
    case kText:
        return Value(in.utf8(in.u32()));
    case kBytes: {
        const quint32 n = in.u32();
        const char *p = in.take(n);
        return Value(QByteArray(p, n));
    }
    case kIntList:
    case kDoubleList:
    case kBoolList:
    case kTextList:
    case kList:
    case kMap:
        if (SharedRecords *shared = SharedRecords::current())
            return shared->readValue(type, in, *this);
        return readCompound(type, in);
    case kRefList:
        throw StoreDecodeError("references to records of another box are not supported");
    case kDateTimeLocal:
    case kDateTime:
        return Value(typed::readDateTime(in, type));
    case kBigInt:
        return readBigInt(in);
    default:
        break;
    }
    if (type < kFirstRecord)
        throw StoreDecodeError("unknown type byte " + std::to_string(type));
    const TypeAdapter *adapter = adapterFor(type - kFirstRecord);
    if (!adapter)
        throw StoreDecodeError("no adapter registered for the type byte " + std::to_string(type));
    try {
        return Value(adapter->read(in, *this));
    } catch (const StoreDecodeError &) {
        throw;
    } catch (const std::exception &e) {
        cannotBuild(*adapter, e);
    }
}

Value TypeCodec::readCompound(quint8 type, BinaryReader &in) const
{
    switch (type) {
    case kIntList: {
        const qsizetype n = checkedReserve(in, in.u32(), 8);
        ValueList list;
        list.reserve(n);
        for (qsizetype i = 0; i < n; ++i)
            list.append(Value(storedIntFromDouble(in.f64())));
        return Value(std::move(list), ListKind::Int);
    }
    case kDoubleList: {
        const qsizetype n = checkedReserve(in, in.u32(), 8);
        ValueList list;
        list.reserve(n);
        for (qsizetype i = 0; i < n; ++i)
            list.append(Value(in.f64()));
        return Value(std::move(list), ListKind::Double);
    }
    case kBoolList: {
        const qsizetype n = checkedReserve(in, in.u32(), 1);
        ValueList list;
        list.reserve(n);
        for (qsizetype i = 0; i < n; ++i)
            list.append(Value(in.u8() != 0));
        return Value(std::move(list), ListKind::Bool);
    }
    case kTextList: {
        const qsizetype n = checkedReserve(in, in.u32(), 4);
        ValueList list;
        list.reserve(n);
        for (qsizetype i = 0; i < n; ++i)
            list.append(Value(in.utf8(in.u32())));
        return Value(std::move(list), ListKind::Text);
    }
    case kList: {
        const qsizetype n = checkedReserve(in, in.u32(), 1);
        ValueList list;
        list.reserve(n);
        for (qsizetype i = 0; i < n; ++i)
            list.append(readValue(in));
        return Value(std::move(list));
    }
    case kMap: {
        const qsizetype n = checkedReserve(in, in.u32(), 2);
        ValueMap map;
        map.reserve(n);
        for (qsizetype i = 0; i < n; ++i) {
            Value key = readValue(in);
            Value v = readValue(in);
            map.insert(mapKeyOf(key), std::move(v));
        }
        return Value(std::move(map));
    }
    default:
        break;
    }
    throw StoreDecodeError("not a list or map: type byte " + std::to_string(type));
}

namespace {

// Reads a record of type byte `type` where an entity of `entityType` stands, through `read`,
// when the type's adapter works in place; false, with nothing read, otherwise.
template<class Read>
bool readInPlace(const TypeCodec &codec, quint8 type, std::type_index entityType, Read &&read)
{
    if (type < kFirstRecord)
        return false;
    const TypeAdapter *adapter = codec.adapterFor(type - kFirstRecord);
    if (!adapter || !adapter->inPlace() || adapter->type() != entityType)
        return false;
    try {
        read(*adapter, SharedRecords::current());
    } catch (const StoreDecodeError &) {
        throw;
    } catch (const std::exception &e) {
        cannotBuild(*adapter, e);
    }
    return true;
}

} // namespace

bool TypeCodec::readRecordInto(quint8 type, BinaryReader &in, std::type_index entityType,
                               void *entity) const
{
    return readInPlace(*this, type, entityType,
                       [&](const TypeAdapter &adapter, SharedRecords *shared) {
                           if (shared)
                               shared->read(adapter, in, *this, entity);
                           else
                               adapter.readInto(in, *this, entity);
                       });
}

bool TypeCodec::readRecordInto(quint8 type, BinaryReader &in, std::type_index entityType,
                               const RecordHolder &kind, void *holder) const
{
    return readInPlace(*this, type, entityType,
                       [&](const TypeAdapter &adapter, SharedRecords *shared) {
                           if (shared)
                               shared->read(adapter, in, *this, kind, holder);
                           else
                               adapter.readInto(in, *this, kind.emplace(holder));
                       });
}

bool TypeCodec::writeRecordFrom(BinaryWriter &out, std::type_index entityType,
                                const void *entity) const
{
    const TypeAdapter *adapter = adapterFor(entityType);
    if (!adapter || !adapter->inPlace())
        return false;
    out.u8(quint8(kFirstRecord + adapter->typeId()));
    adapter->writeFrom(out, entity, *this);
    return true;
}

// ---- TypeAdapter ----

void TypeAdapter::readInto(BinaryReader &, const TypeCodec &, void *) const
{
    throw std::logic_error("this adapter does not read in place");
}

void TypeAdapter::writeFrom(BinaryWriter &, const void *, const TypeCodec &) const
{
    throw std::logic_error("this adapter does not write in place");
}

void TypeAdapter::copy(const void *, void *) const
{
    throw std::logic_error("this adapter does not copy in place");
}

std::shared_ptr<const void> TypeAdapter::keep(const void *) const
{
    throw std::logic_error("this adapter does not copy in place");
}

// ---- SharedRecords ----

namespace {
// Records are found by their adapter and first bytes (a record's count, first index and first
// value: mostly its id) in a table of this many places, and compared whole.
constexpr size_t kSharedPlaces = 1024;
constexpr qsizetype kSharedHeadBytes = 16;
// Larger records are decoded each time: their bytes are not kept for comparing.
constexpr qsizetype kSharedLargest = 16 * 1024;

thread_local SharedRecords *t_sharedRecords = nullptr;

quint64 mixBytes(quint64 h, const char *p, qsizetype n)
{
    for (qsizetype i = 0; i < n; i += 8) {
        quint64 word = 0;
        std::memcpy(&word, p + i, size_t(std::min<qsizetype>(8, n - i)));
        h = (h ^ word) * 0xFF51AFD7ED558CCDULL;
    }
    return h ^ (h >> 31);
}

// A record held out of line has places apart from the same record held in place: the two do
// not push each other out.
quint64 sharedKey(const TypeAdapter &adapter, bool held, const char *p, qsizetype n)
{
    const quint64 seed = quint64(adapter.typeId()) * 2 + (held ? 1 : 0);
    return mixBytes((seed + 1) * 0x9E3779B97F4A7C15ULL ^ quint64(n), p, n);
}

// Whether a record met once is the one met before: the key has its head, this its length and
// its tail. A wrong guess keeps a record that then serves no copy, as a full memcmp decides;
// hashing all of every record took near a tenth of an opening.
quint64 admissionHash(const char *p, qsizetype n)
{
    constexpr qsizetype kTail = 16;
    const qsizetype tail = std::min(n, kTail);
    return mixBytes(quint64(n), p + (n - tail), tail);
}
} // namespace

struct SharedRecords::Entry
{
    const TypeAdapter *adapter = nullptr;
    const TypeCodec *codec = nullptr;
    const RecordHolder *holder = nullptr; // what the kept copy is: null for the entity itself
    quint64 key = 0;
    // The record met once: its length and a hash of its tail, which only decide whether the
    // next one alike is kept.
    qsizetype length = 0;
    quint64 hash = 0;
    // Once kept: its bytes, which a copy must match, the levels its reading went down (a copy
    // serves only where the record would decode) and the entity.
    std::vector<char> bytes;
    int levels = 0;
    std::shared_ptr<const void> entity;
    // In the first of two places: which one the last record met once took.
    int turn = 0;
};

// A list or map met before: its type byte, its bytes after it, the levels its reading went down
// and the value.
struct SharedRecords::ValueEntry
{
    quint64 key = 0;
    quint8 type = 0;
    std::vector<char> bytes;
    int levels = 0;
    Value value;
    int recent = 0; // in the first of two places: which one served or took a value last
};

SharedRecords::SharedRecords() = default;

SharedRecords::~SharedRecords() = default;

SharedRecords::Scope::Scope(SharedRecords &records) : m_outer(t_sharedRecords)
{
    t_sharedRecords = &records;
}

SharedRecords::Scope::~Scope()
{
    t_sharedRecords = m_outer;
}

SharedRecords *SharedRecords::current()
{
    return t_sharedRecords;
}

void SharedRecords::read(const TypeAdapter &adapter, BinaryReader &in, const TypeCodec &codec,
                         void *entity)
{
    readAs(adapter, in, codec, nullptr, entity);
}

void SharedRecords::read(const TypeAdapter &adapter, BinaryReader &in, const TypeCodec &codec,
                         const RecordHolder &kind, void *holder)
{
    readAs(adapter, in, codec, &kind, holder);
}

void SharedRecords::readAs(const TypeAdapter &adapter, BinaryReader &in, const TypeCodec &codec,
                           const RecordHolder *kind, void *target)
{
    // Made at the first nested record: most boxes hold none.
    if (!m_entries)
        m_entries = std::make_unique<Entry[]>(kSharedPlaces);
    const char *start = in.position();
    const qsizetype left = in.remaining();
    const quint64 key = sharedKey(adapter, kind, start, std::min(left, kSharedHeadBytes));
    // Two places for each key: records that begin alike (one workflow in two versions) do not
    // push each other out.
    Entry *const ways = &m_entries[(key % (kSharedPlaces / 2)) * 2];
    const auto same = [&](const Entry &e) {
        return e.adapter == &adapter && e.codec == &codec && e.holder == kind && e.key == key;
    };
    // Decoding depends on nothing but the bytes it takes: the same bytes give an equal entity.
    for (int w = 0; w < 2; ++w) {
        const Entry &e = ways[w];
        if (same(e) && e.entity && qsizetype(e.bytes.size()) <= left
            && std::memcmp(e.bytes.data(), start, e.bytes.size()) == 0
            && DecodeDepth::fits(e.levels)) {
            if (kind)
                kind->share(e.entity.get(), target);
            else
                adapter.copy(e.entity.get(), target);
            in.take(qsizetype(e.bytes.size()));
            ++m_copies;
            return;
        }
    }
    int levels = 0;
    {
        const DecodeDepth::Reach reach;
        adapter.readInto(in, codec, kind ? kind->emplace(target) : target);
        levels = reach.levels();
    }
    const qsizetype length = in.position() - start;
    if (length > kSharedLargest)
        return;
    const quint64 hash = admissionHash(start, length);
    // The records inside this one may have taken its places meanwhile.
    for (int w = 0; w < 2; ++w) {
        Entry &e = ways[w];
        if (same(e) && !e.entity && e.length == length && e.hash == hash) {
            e.bytes.assign(start, start + length);
            e.levels = levels;
            e.entity = kind ? kind->keep(target) : adapter.keep(target);
            return;
        }
    }
    // A record met once goes where nothing is kept, else where the one met before it did not.
    int &turn = ways[0].turn;
    turn = ways[0].entity && !ways[1].entity ? 1 : ways[1].entity && !ways[0].entity ? 0 : turn ^ 1;
    Entry &e = ways[turn];
    e.adapter = &adapter;
    e.codec = &codec;
    e.holder = kind;
    e.key = key;
    e.length = length;
    e.hash = hash;
    e.bytes.clear();
    e.entity.reset();
}

namespace {
constexpr size_t kSharedValuePlaces = 512;
// Lists and maps larger than this are decoded each time: their bytes are not kept for comparing.
constexpr qsizetype kSharedValueLargest = 1024;
} // namespace

Value SharedRecords::readValue(quint8 type, BinaryReader &in, const TypeCodec &codec)
{
    if (!m_values)
        m_values = std::make_unique<ValueEntry[]>(kSharedValuePlaces);
    const char *start = in.position();
    const qsizetype left = in.remaining();
    const quint64 key = mixBytes((quint64(type) + 1) * 0x9E3779B97F4A7C15ULL, start,
                                 std::min(left, kSharedHeadBytes));
    // Two places for each key, as for records: maps that begin alike (a flag apart at their end)
    // do not push each other out.
    ValueEntry *const ways = &m_values[(key % (kSharedValuePlaces / 2)) * 2];
    for (int w = 0; w < 2; ++w) {
        const ValueEntry &e = ways[w];
        if (e.key == key && e.type == type && !e.bytes.empty() && qsizetype(e.bytes.size()) <= left
            && std::memcmp(e.bytes.data(), start, e.bytes.size()) == 0
            && DecodeDepth::fits(e.levels)) {
            in.take(qsizetype(e.bytes.size()));
            ways[0].recent = w;
            ++m_sharedValues;
            return e.value;
        }
    }
    int levels = 0;
    Value value;
    {
        const DecodeDepth::Reach reach;
        value = codec.readCompound(type, in);
        levels = reach.levels();
    }
    const qsizetype length = in.position() - start;
    if (length > 0 && length <= kSharedValueLargest) {
        // The one that served or took a value less lately goes.
        const int w = ways[0].recent ^ 1;
        ways[0].recent = w;
        ValueEntry &place = ways[w];
        place.key = key;
        place.type = type;
        place.bytes.assign(start, start + length);
        place.levels = levels;
        place.value = value;
    }
    return value;
}

// ---- typed pieces ----

void DecodeDepth::tooDeep()
{
    --t_level;
    throw StoreDecodeError("values nested too deeply");
}

namespace typed {

void writeInt(BinaryWriter &out, qint64 v)
{
    tarvik::writeInt(out, v);
}

void writeIntList(BinaryWriter &out, const QList<qint64> &value)
{
    const bool fits = std::all_of(value.begin(), value.end(), heldByDouble);
    out.u8(fits ? kIntList : kList);
    out.u32(checkedCount(value.size()));
    for (const qint64 v : value) {
        if (fits)
            out.f64(double(v));
        else
            tarvik::writeInt(out, v);
    }
}

void writeDateTime(BinaryWriter &out, const QDateTime &dt)
{
    if (!dt.isValid())
        throw StoreEncodeError("an invalid date and time cannot be stored");
    out.u8(kDateTime);
    out.f64(double(dt.toMSecsSinceEpoch()));
    out.u8(dt.timeSpec() == Qt::UTC ? 1 : 0);
}

quint32 count(qsizetype n)
{
    return checkedCount(n);
}

qsizetype readCount(BinaryReader &in, qsizetype minBytesEach)
{
    return checkedReserve(in, in.u32(), minBytesEach);
}

QDateTime readDateTime(BinaryReader &in, quint8 type)
{
    const qint64 ms = truncatedInt(std::floor(in.f64()));
    if (type == kDateTimeLocal)
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    const bool utc = in.u8() != 0;
    return QDateTime::fromMSecsSinceEpoch(ms, utc ? Qt::UTC : Qt::LocalTime);
}

} // namespace typed

// ---- RecordWriter / RecordReader ----

RecordWriter::RecordWriter(BinaryWriter &out, const TypeCodec &codec, int fieldCount)
    : m_out(out), m_codec(codec)
{
    if (fieldCount < 0 || fieldCount > 255)
        throw StoreEncodeError("a record holds 0 to 255 fields");
    m_out.u8(quint8(fieldCount));
}

void RecordWriter::field(int index, const Value &value)
{
    if (index < 0 || index > 255)
        throw StoreEncodeError("a field index lies in 0 to 255");
    m_out.u8(quint8(index));
    m_codec.writeValue(m_out, value);
}

namespace {
// Field buffers of finished readers, reused: one allocation per record adds up when a box of
// many thousand records opens.
using FieldBuffer = std::vector<std::pair<int, Value>>;
thread_local std::vector<FieldBuffer> t_spareFields;
} // namespace

namespace {
void fieldIndex(BinaryWriter &out, int index)
{
    if (index < 0 || index > 255)
        throw StoreEncodeError("a field index lies in 0 to 255");
    out.u8(quint8(index));
}
} // namespace

void RecordWriter::field(int index, bool value)
{
    fieldIndex(m_out, index);
    m_out.u8(kBool);
    m_out.u8(value ? 1 : 0);
}

void RecordWriter::field(int index, qint64 value)
{
    fieldIndex(m_out, index);
    writeInt(m_out, value);
}

void RecordWriter::field(int index, double value)
{
    fieldIndex(m_out, index);
    m_out.u8(kDouble);
    m_out.f64(value);
}

void RecordWriter::field(int index, const QString &value)
{
    fieldIndex(m_out, index);
    m_out.u8(kText);
    m_out.utf8(value);
}

void RecordWriter::field(int index, const QList<qint64> &value)
{
    fieldIndex(m_out, index);
    typed::writeIntList(m_out, value);
}

RecordReader::RecordReader(BinaryReader &in, const TypeCodec &codec)
{
    if (!t_spareFields.empty()) {
        m_fields = std::move(t_spareFields.back());
        t_spareFields.pop_back();
    }
    const int count = in.u8();
    m_fields.reserve(count);
    std::bitset<256> seen;
    for (int i = 0; i < count; ++i) {
        const int index = in.u8();
        Value v = codec.readValue(in);
        if (seen.test(index)) {
            // A field written twice: the later pair wins.
            for (auto &f : m_fields) {
                if (f.first == index)
                    f.second = std::move(v);
            }
            continue;
        }
        seen.set(index);
        m_fields.emplace_back(index, std::move(v));
    }
}

RecordReader::~RecordReader()
{
    if (m_fields.capacity() == 0 || t_spareFields.size() >= 16)
        return;
    m_fields.clear();
    t_spareFields.push_back(std::move(m_fields));
}

namespace {
const Value &nullValue()
{
    static const Value null;
    return null;
}
} // namespace

bool RecordReader::has(int index) const
{
    if (index >= 0 && index < qsizetype(m_fields.size()) && m_fields[index].first == index)
        return true;
    for (const auto &f : m_fields) {
        if (f.first == index)
            return true;
    }
    return false;
}

const Value &RecordReader::value(int index) const
{
    if (index >= 0 && index < qsizetype(m_fields.size()) && m_fields[index].first == index)
        return m_fields[index].second;
    for (const auto &f : m_fields) {
        if (f.first == index)
            return f.second;
    }
    return nullValue();
}

} // namespace tarvik
