/*
 * Reads UTF-8 JSON text into a Value and writes a Value out as UTF-8 JSON. The parser descends
 * recursively over the input bytes with one cursor: each step starts at the cursor, leaves it just
 * behind what it read, and throws with the byte offset at the first error. Unfinished lists and
 * objects share stacks, where each level removes just what it put above its own mark. The writer
 * walks the value the other way into one growing buffer and throws on what JSON cannot express.
 * Both hold to the same depth limit, and each instance serves one document.
 */
#include "core/json.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace tarvik {

namespace {
// The reason is filled in last, so a percent sign in it cannot be taken for a place marker.
std::string parseMessage(qsizetype offset, const QString &reason)
{
    return QStringLiteral("Invalid JSON at byte %1: %2").arg(offset).arg(reason).toStdString();
}
} // namespace

// The base class is built before the members, so the message is made from the reason before the
// reason is moved away.
JsonParseError::JsonParseError(qsizetype offset, QString reason)
    : std::runtime_error(parseMessage(offset, reason)), m_offset(offset),
      m_reason(std::move(reason))
{ }

JsonWriteError::JsonWriteError(const QString &reason)
    : std::runtime_error(QStringLiteral("Cannot write JSON: %1").arg(reason).toStdString())
{ }

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

// Bytes that end the plain run of a string: quote, backslash, control characters, non-ASCII.
constexpr auto makeStringStops()
{
    // The table decides where the fast scanning loops halt; a byte that is not marked is copied as
    // it is. The counter is an int because a byte-wide one could not reach 0x100.
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x20; ++c)
        t[size_t(c)] = true;
    for (int c = 0x80; c < 0x100; ++c)
        t[size_t(c)] = true;
    t['"'] = true;
    t['\\'] = true;
    return t;
}
// Index it with an unsigned char: a plain char can be negative for bytes from 0x80 on.
constexpr std::array<bool, 256> kStringStop = makeStringStops();

// Keeps pointers into the input and no copy, so the bytes must stay in place until parseDocument
// returns. After a throw the depth and the stacks are left as they were, so a parser is not used
// again.
class Parser
{
public:
    explicit Parser(QByteArrayView in)
        : m_begin(in.data()), m_p(in.data()), m_end(in.data() + in.size())
    { }

    Value parseDocument()
    {
        // A leading UTF-8 byte order mark is stepped over, yet error offsets still count from the
        // very first byte, mark included.
        if (m_end - m_p >= 3 && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0)
            m_p += 3;
        skipWs();
        Value v = parseValue();
        skipWs();
        // One document holds one value: "1 2" fails at byte 2, while trailing white space is
        // accepted.
        if (m_p != m_end)
            fail(m_p, "unexpected text after the value");
        return v;
    }

private:
    // Marked noreturn, so the checks that call it need no return of their own and the code after
    // them can rely on what was checked.
    [[noreturn]] void fail(const char *at, const char *reason) const
    {
        throw JsonParseError(qsizetype(at - m_begin), QString::fromLatin1(reason));
    }

    void skipWs()
    {
        while (m_p < m_end) {
            const char c = *m_p;
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
                return;
            ++m_p;
        }
    }

    // Does not skip white space itself; callers bring the cursor to the first byte of the value.
    // That byte alone picks the kind.
    Value parseValue()
    {
        if (m_p == m_end)
            fail(m_p, "unexpected end of input");
        switch (*m_p) {
        case '{':
            return parseObject();
        case '[':
            return parseArray();
        case '"':
            return Value(parseString());
        case 't':
            literal("true");
            return Value(true);
        case 'f':
            literal("false");
            return Value(false);
        case 'n':
            literal("null");
            return Value();
        default:
            if (*m_p == '-' || (*m_p >= '0' && *m_p <= '9'))
                return parseNumber();
            fail(m_p, "expected a value");
        }
    }

    void literal(const char *word)
    {
        const size_t n = std::strlen(word);
        // The length is compared first so that memcmp stays inside the input. What follows the
        // word is left to the caller: "truex" passes here and fails at the x.
        if (size_t(m_end - m_p) < n || std::memcmp(m_p, word, n) != 0)
            fail(m_p, "invalid literal");
        m_p += n;
    }

    // Bounds the recursion, so deeply nested input ends in an error and not in a stack overflow.
    // Each normal way out of parseArray and parseObject takes the level off again.
    void enter()
    {
        if (++m_depth > kJsonMaxDepth)
            fail(m_p, "nesting too deep");
    }

    // Elements wait on a stack shared by all nesting levels, so each container is allocated once
    // at its final size.
    Value parseArray()
    {
        enter();
        ++m_p; // [
        skipWs();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
            --m_depth;
            return Value(ValueList());
        }
        // Elements of this list start here. For [1,[2,3]] the outer mark is 0 and the inner one 1;
        // the inner level takes 2 and 3 off the stack before its finished list is pushed next to
        // the 1.
        const size_t mark = m_values.size();
        for (;;) {
            skipWs();
            m_values.push_back(parseValue());
            skipWs();
            if (m_p == m_end)
                fail(m_p, "unexpected end of input in a list");
            if (*m_p == ',') {
                ++m_p;
                // Goes straight back to reading a value, so a trailing comma as in "[1,]" fails at
                // the bracket.
                continue;
            }
            if (*m_p == ']') {
                ++m_p;
                break;
            }
            fail(m_p, "expected ',' or ']'");
        }
        ValueList list;
        list.reserve(qsizetype(m_values.size() - mark));
        for (size_t i = mark; i < m_values.size(); ++i)
            list.append(std::move(m_values[i]));
        // Leaves the outer levels' elements alone and keeps the vector's capacity for later lists.
        m_values.erase(m_values.begin() + std::ptrdiff_t(mark), m_values.end());
        --m_depth;
        return Value(std::move(list));
    }

    Value parseObject()
    {
        enter();
        ++m_p; // {
        skipWs();
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
            --m_depth;
            return Value(ValueMap());
        }
        // Small objects collect on the entry stack; a big one moves into its map, whose index
        // then finds repeated keys.
        const size_t mark = m_entries.size();
        ValueMap map;
        bool inMap = false;
        for (;;) {
            skipWs();
            if (m_p == m_end)
                fail(m_p, "unexpected end of input in an object");
            // Also catches a trailing comma: after "," another key must follow, so "{\"a\":1,}"
            // fails at the brace.
            if (*m_p != '"')
                fail(m_p, "expected a text key");
            // The key waits in a local until its value is read, because nested objects use the
            // entry stack meanwhile.
            MapKey key(parseKey());
            skipWs();
            if (m_p == m_end)
                fail(m_p, "unexpected end of input in an object");
            if (*m_p != ':')
                fail(m_p, "expected ':'");
            ++m_p;
            skipWs();
            Value value = parseValue();
            // A repeated key keeps its first position and takes the last value.
            if (inMap) {
                map.insert(key, std::move(value));
            } else {
                bool repeated = false;
                // Starts at the mark, so equal keys of enclosing objects are not taken for
                // repeats. The scan meets 16 entries at most, which keeps it cheap.
                for (size_t i = mark; i < m_entries.size(); ++i) {
                    if (m_entries[i].first == key) {
                        m_entries[i].second = std::move(value);
                        repeated = true;
                        break;
                    }
                }
                if (!repeated) {
                    m_entries.emplace_back(std::move(key), std::move(value));
                    // The 17th different key triggers the move. The stack is then back at the
                    // mark, and later pairs go straight into the map.
                    if (m_entries.size() - mark > kStackedKeysMax) {
                        map.reserve(qsizetype(2 * kStackedKeysMax));
                        moveEntries(map, mark);
                        inMap = true;
                    }
                }
            }
            skipWs();
            if (m_p == m_end)
                fail(m_p, "unexpected end of input in an object");
            if (*m_p == ',') {
                ++m_p;
                continue;
            }
            if (*m_p == '}') {
                ++m_p;
                break;
            }
            fail(m_p, "expected ',' or '}'");
        }
        if (!inMap) {
            map.reserve(qsizetype(m_entries.size() - mark));
            moveEntries(map, mark);
        }
        --m_depth;
        return Value(std::move(map));
    }

    // The keys above the mark are already distinct, since parseObject merged the repeats. Erasing
    // afterwards gives the stack back to the enclosing object.
    void moveEntries(ValueMap &map, size_t mark)
    {
        for (size_t i = mark; i < m_entries.size(); ++i)
            map.appendUnique(std::move(m_entries[i].first), std::move(m_entries[i].second));
        m_entries.erase(m_entries.begin() + std::ptrdiff_t(mark), m_entries.end());
    }

    // Checks one multi-byte UTF-8 sequence at m_p and steps over it.
    void stepUtf8()
    {
        const auto *s = reinterpret_cast<const unsigned char *>(m_p);
        const qsizetype left = m_end - m_p;
        const unsigned c = s[0];
        int n = 0;
        // These bounds hold for the second byte alone, the one that shows an overlong, surrogate
        // or too large code. E0 80 80 is refused because E0 needs at least A0 next.
        unsigned lo = 0x80, hi = 0xBF;
        // C0 and C1 could start just overlong forms, 80 to BF are continuation bytes, and F5
        // upward lies beyond Unicode; those leads all end in the last branch.
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            if (c == 0xE0)
                lo = 0xA0; // overlong
            else if (c == 0xED)
                hi = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            if (c == 0xF0)
                lo = 0x90; // overlong
            else if (c == 0xF4)
                hi = 0x8F; // beyond U+10FFFF
        } else {
            fail(m_p, "invalid UTF-8");
        }
        // The count left includes the lead byte, so a sequence with two continuation bytes needs
        // at least three. Nothing past the lead may be read before this test.
        if (left <= n)
            fail(m_p, "invalid UTF-8");
        if (s[1] < lo || s[1] > hi)
            fail(m_p, "invalid UTF-8");
        for (int i = 2; i <= n; ++i) {
            if ((s[i] & 0xC0) != 0x80)
                fail(m_p, "invalid UTF-8");
        }
        m_p += n + 1;
    }

    // Reads four digits without moving the cursor; the caller steps over them. The end is tested
    // before each digit, so the start may lie at the end of the input. "00e9" gives 14 * 16 + 9 =
    // 233.
    int hex4(const char *at)
    {
        int v = 0;
        for (int i = 0; i < 4; ++i) {
            if (at + i == m_end)
                fail(at + i, "unexpected end of input in an escape");
            const char c = at[i];
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                fail(at + i, "invalid \\u escape");
            v = v * 16 + d;
        }
        return v;
    }

    // Expects a code point that is no surrogate; parseString has joined or refused those. U+00E9
    // takes two bytes: 0xC0 | 3 is C3 and 0x80 | 0x29 is A9.
    void appendUtf8(unsigned cp)
    {
        char buf[4];
        int n;
        if (cp < 0x80) {
            buf[0] = char(cp);
            n = 1;
        } else if (cp < 0x800) {
            buf[0] = char(0xC0 | (cp >> 6));
            buf[1] = char(0x80 | (cp & 0x3F));
            n = 2;
        } else if (cp < 0x10000) {
            buf[0] = char(0xE0 | (cp >> 12));
            buf[1] = char(0x80 | ((cp >> 6) & 0x3F));
            buf[2] = char(0x80 | (cp & 0x3F));
            n = 3;
        } else {
            buf[0] = char(0xF0 | (cp >> 18));
            buf[1] = char(0x80 | ((cp >> 12) & 0x3F));
            buf[2] = char(0x80 | ((cp >> 6) & 0x3F));
            buf[3] = char(0x80 | (cp & 0x3F));
            n = 4;
        }
        m_scratch.append(buf, n);
    }

    // Records repeat the same keys: short plain ASCII keys share one QString per document.
    QString parseKey()
    {
        const char *quote = m_p;
        // Scans with a copy of the cursor, so a key with escapes or non-ASCII bytes can be handed
        // to parseString from its opening quote.
        const char *p = m_p + 1;
        while (p < m_end && !kStringStop[static_cast<unsigned char>(*p)])
            ++p;
        if (p == m_end || *p != '"')
            return parseString();
        const char *start = quote + 1;
        const qsizetype n = p - start;
        m_p = p + 1;
        // A small answer repeats too few keys to pay for the table.
        if (n > kInternedKeyMax || m_end - m_begin < kInternFromSize)
            return QString::fromLatin1(start, n);
        // Made at the first key that needs it, so documents without such keys do not pay for it.
        if (!m_keys)
            m_keys = std::make_unique<KeySlot[]>(kInternedKeySlots);
        // The hash just picks a slot. Size and bytes are compared afterwards, so two keys that
        // share a slot replace each other and cannot be mixed up.
        quint32 h = 2166136261u;
        for (qsizetype i = 0; i < n; ++i)
            h = (h ^ static_cast<unsigned char>(start[i])) * 16777619u;
        KeySlot &slot = m_keys[h % kInternedKeySlots];
        // An unused slot has size 0 and would match the empty key; the null test makes that key be
        // filled in first.
        if (slot.size != n || std::memcmp(slot.bytes, start, size_t(n)) != 0
            || slot.text.isNull()) {
            slot.size = quint8(n);
            std::memcpy(slot.bytes, start, size_t(n));
            slot.text = QString::fromLatin1(start, n);
        }
        return slot.text;
    }

    // At the opening quote; leaves m_p after the closing one.
    QString parseString()
    {
        ++m_p;
        const char *start = m_p;
        // Stays true while no byte above 0x7F was met; the span can then be widened byte by byte
        // without UTF-8 decoding.
        bool ascii = true;
        // Plain run: no escapes, so the input span itself is the text.
        for (;;) {
            while (m_p < m_end && !kStringStop[static_cast<unsigned char>(*m_p)])
                ++m_p;
            if (m_p == m_end)
                fail(m_p, "unexpected end of input in a text");
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                QString s = ascii ? QString::fromLatin1(start, m_p - start)
                                  : QString::fromUtf8(start, m_p - start);
                ++m_p;
                return s;
            }
            // The cursor stays on the backslash, so the second loop handles this first escape like
            // the others.
            if (c == '\\')
                break;
            if (c < 0x20)
                fail(m_p, "control character in a text");
            ascii = false;
            stepUtf8();
        }

        // The buffer is shared by all texts of the document and must be emptied first. Texts do
        // not nest, so one is enough. What was read before the backslash is carried over.
        m_scratch.clear();
        m_scratch.append(start, m_p - start);
        for (;;) {
            const char *runStart = m_p;
            while (m_p < m_end && !kStringStop[static_cast<unsigned char>(*m_p)])
                ++m_p;
            if (m_p > runStart)
                m_scratch.append(runStart, m_p - runStart);
            if (m_p == m_end)
                fail(m_p, "unexpected end of input in a text");
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                ++m_p;
                return QString::fromUtf8(m_scratch);
            }
            if (c < 0x20)
                fail(m_p, "control character in a text");
            if (c >= 0x80) {
                // stepUtf8 validates and moves the cursor, so the start is kept to copy the whole
                // sequence.
                const char *seq = m_p;
                stepUtf8();
                m_scratch.append(seq, m_p - seq);
                continue;
            }
            // Backslash.
            const char *esc = m_p;
            if (m_end - m_p < 2)
                fail(m_p, "unexpected end of input in an escape");
            const char e = m_p[1];
            m_p += 2;
            switch (e) {
            case '"':
                m_scratch.append('"');
                break;
            case '\\':
                m_scratch.append('\\');
                break;
            case '/':
                m_scratch.append('/');
                break;
            case 'b':
                m_scratch.append('\b');
                break;
            case 'f':
                m_scratch.append('\f');
                break;
            case 'n':
                m_scratch.append('\n');
                break;
            case 'r':
                m_scratch.append('\r');
                break;
            case 't':
                m_scratch.append('\t');
                break;
            case 'u': {
                unsigned cp = unsigned(hex4(m_p));
                // hex4 throws when fewer than four digits are left, so this step cannot pass the
                // end.
                m_p += 4;
                // A low half may come just after a high one, and that case is consumed below, so
                // one met here stands alone.
                if (cp >= 0xDC00 && cp <= 0xDFFF)
                    fail(esc, "lone surrogate in a \\u escape");
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u')
                        fail(esc, "lone surrogate in a \\u escape");
                    const unsigned low = unsigned(hex4(m_p + 2));
                    if (low < 0xDC00 || low > 0xDFFF)
                        fail(esc, "lone surrogate in a \\u escape");
                    // Steps over the backslash, the u and the four digits of the second half.
                    m_p += 6;
                    // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) +
                    // 0x200 = 0x1F600.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                appendUtf8(cp);
                break;
            }
            default:
                fail(esc, "invalid escape");
            }
        }
    }

    // Walks the JSON grammar by hand before converting, because from_chars would also accept forms
    // JSON forbids, such as "007" or "1.".
    Value parseNumber()
    {
        const char *start = m_p;
        const char *p = m_p;
        if (*p == '-')
            ++p;
        if (p == m_end || *p < '0' || *p > '9')
            fail(p, "expected a digit");
        const char *intStart = p;
        // A zero has to be the whole integer part: "0" and "0.5" pass, "05" fails at the 5.
        if (*p == '0') {
            ++p;
            if (p < m_end && *p >= '0' && *p <= '9')
                fail(p, "leading zeros are not allowed");
        } else {
            while (p < m_end && *p >= '0' && *p <= '9')
                ++p;
        }
        const bool zeroInt = *intStart == '0';
        // Decimal magnitude of the first significant digit, for values from_chars cannot hold.
        qint64 magnitude = zeroInt ? 0 : qint64(p - intStart);
        bool isDouble = false;
        if (p < m_end && *p == '.') {
            isDouble = true;
            ++p;
            // Zeros after the point push the first significant digit down: 0.00123 is 0.123 times
            // 10 to the -2, so the magnitude is -2, while that of 123 is 3.
            if (zeroInt) {
                for (const char *q = p; q < m_end && *q == '0'; ++q)
                    --magnitude;
            }
            if (p == m_end || *p < '0' || *p > '9')
                fail(p, "expected a digit after '.'");
            while (p < m_end && *p >= '0' && *p <= '9')
                ++p;
        }
        qint64 exp10 = 0;
        if (p < m_end && (*p == 'e' || *p == 'E')) {
            isDouble = true;
            ++p;
            bool negative = false;
            if (p < m_end && (*p == '+' || *p == '-')) {
                negative = *p == '-';
                ++p;
            }
            if (p == m_end || *p < '0' || *p > '9')
                fail(p, "expected a digit in the exponent");
            while (p < m_end && *p >= '0' && *p <= '9') {
                // Stops adding digits once the exponent has reached a million, so a very long one
                // cannot overflow; the remaining digits are still stepped over.
                if (exp10 < 1000000)
                    exp10 = exp10 * 10 + (*p - '0');
                ++p;
            }
            if (negative)
                exp10 = -exp10;
        }
        m_p = p;

        // The spelling decides the type: 1 becomes an integer, 1.0 and 1e0 become doubles.
        // 9223372036854775807 is the largest integer kept, and one more falls through to the
        // double.
        if (!isDouble) {
            qint64 i = 0;
            const auto r = std::from_chars(start, p, i);
            if (r.ec == std::errc() && r.ptr == p)
                return Value(i);
            // Beyond 64 bits: read as a double below.
        }
        double d = 0;
        const auto r = std::from_chars(start, p, d);
        // from_chars gives the same error for too large and too small and leaves d unset, hence
        // the own estimate. 1e-400 has magnitude 1 and exponent -400, together -399, and becomes
        // zero; 1e400 gives 401 and fails.
        if (r.ec == std::errc::result_out_of_range) {
            // Tiny magnitudes round to zero; huge ones cannot be held.
            if (magnitude + exp10 <= 0)
                return Value(*start == '-' ? -0.0 : 0.0);
            fail(start, "number out of range");
        }
        if (r.ec != std::errc() || r.ptr != p)
            fail(start, "invalid number");
        return Value(d);
    }

    const char *m_begin;
    const char *m_p;
    const char *m_end;
    // Lists and objects open at the cursor.
    int m_depth = 0;
    QByteArray m_scratch;
    // Finished elements of lists that are still open, outermost first; each level owns the part
    // from its mark up.
    std::vector<Value> m_values;
    std::vector<ValueMap::Entry> m_entries;
    static constexpr size_t kStackedKeysMax = 16;

    static constexpr qsizetype kInternedKeyMax = 40;
    static constexpr qsizetype kInternFromSize = 16 * 1024;
    static constexpr quint32 kInternedKeySlots = 512;
    // One remembered key. Overwriting a slot does not disturb keys already handed out, since each
    // QString keeps its own share of the text.
    struct KeySlot
    {
        // One byte is enough, as keys longer than kInternedKeyMax do not get here.
        quint8 size = 0;
        char bytes[kInternedKeyMax];
        QString text;
    };
    std::unique_ptr<KeySlot[]> m_keys;
};

} // namespace

// Uses a fresh parser for each call, so no state passes between documents.
Value parseJson(QByteArrayView utf8)
{
    Parser parser(utf8);
    return parser.parseDocument();
}

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

// Escapes of the ASCII range: 0 = as is, 'u' = \u00XX, else the letter after the backslash.
constexpr auto makeEscapes()
{
    std::array<char, 128> t{};
    for (int c = 0; c < 0x20; ++c)
        t[size_t(c)] = 'u';
    // Has to follow the loop, as the five short escapes replace its 'u' marks.
    t['\b'] = 'b';
    t['\f'] = 'f';
    t['\n'] = 'n';
    t['\r'] = 'r';
    t['\t'] = 't';
    t['"'] = '"';
    t['\\'] = '\\';
    return t;
}
constexpr std::array<char, 128> kEscape = makeEscapes();

// Appends to one buffer and is spent after finish, which moves the buffer out.
class Writer
{
public:
    explicit Writer(bool indented) : m_indented(indented) { }

    QByteArray finish()
    {
        // The buffer is grown ahead of need, so the unused tail is cut off.
        m_out.truncate(m_size);
        return std::move(m_out);
    }

    // The depth is the number of lists and maps around the value. It grows by one for a nested
    // list or map and sets both the indentation and the limit.
    void write(const Value &v, int depth)
    {
        switch (v.type()) {
        case Value::Type::Null:
            append("null", 4);
            return;
        case Value::Type::Bool:
            if (v.toBool())
                append("true", 4);
            else
                append("false", 5);
            return;
        case Value::Type::Int: {
            // The longest 64-bit integer takes 20 characters, sign included, so to_chars cannot
            // run out of space.
            char *o = room(24);
            m_size += std::to_chars(o, o + 24, v.toInt()).ptr - o;
            return;
        }
        case Value::Type::Double: {
            const double d = v.toDouble();
            if (!std::isfinite(d))
                throw JsonWriteError(QStringLiteral("%1 has no JSON form").arg(doubleTextForm(d)));
            // The text form always has a '.' or an exponent, so it reads back as a double.
            char *o = room(32);
            m_size += doubleTextFormTo(d, o);
            return;
        }
        case Value::Type::Text:
            writeString(v.toText());
            return;
        case Value::Type::Bytes: {
            // Base64 holds no character that needs an escape, so it is copied between the quotes
            // directly. Reading the JSON back gives a text, not bytes.
            const QByteArray b64 = v.toBytes().toBase64();
            char *o = room(b64.size() + 2);
            o[0] = '"';
            std::memcpy(o + 1, b64.constData(), size_t(b64.size()));
            o[b64.size() + 1] = '"';
            m_size += b64.size() + 2;
            return;
        }
        case Value::Type::DateTime: {
            const QDateTime &dt = v.toDateTime();
            if (!dt.isValid())
                throw JsonWriteError(QStringLiteral("an invalid date-time has no JSON form"));
            // Written as an ISO text with milliseconds, and so read back as a text too.
            writeString(dt.toString(Qt::ISODateWithMs));
            return;
        }
        case Value::Type::Record:
            throw JsonWriteError(QStringLiteral("a record has no JSON form"));
        case Value::Type::List:
            writeList(v.toList(), depth + 1);
            return;
        case Value::Type::Map:
            writeMap(v.toMap(), depth + 1);
            return;
        }
    }

private:
    // Counts as the parser does, with the outermost list or map at 1, so output from here does not
    // exceed the parser's limit.
    void checkDepth(int depth)
    {
        if (depth > kJsonMaxDepth)
            throw JsonWriteError(QStringLiteral("nesting deeper than %1").arg(kJsonMaxDepth));
    }

    void writeList(const ValueList &list, int depth)
    {
        checkDepth(depth);
        appendChar('[');
        bool first = true;
        for (const Value &e : list) {
            if (!first)
                appendChar(',');
            first = false;
            newline(depth);
            write(e, depth);
        }
        // The closing bracket gets its own line, one step further out, if there was an element; an
        // empty list stays "[]".
        if (!first)
            newline(depth - 1);
        appendChar(']');
    }

    // The integer key 7 and the text key "7" would both be written as "7".
    static void checkKeysStayDistinct(const ValueMap &map)
    {
        bool anyInt = false;
        bool anyText = false;
        for (const auto &entry : map)
            (entry.first.isInt() ? anyInt : anyText) = true;
        // A map with one kind of key cannot clash, which spares it the lookups below.
        if (!anyInt || !anyText)
            return;
        for (const auto &entry : map) {
            const MapKey &key = entry.first;
            if (key.isInt() && map.contains(MapKey(QString::number(key.toInt()))))
                throw JsonWriteError(
                        QStringLiteral("the integer key %1 and the text key \"%1\" would both be "
                                       "written as \"%1\"")
                                .arg(key.toInt()));
        }
    }

    void writeMap(const ValueMap &map, int depth)
    {
        checkDepth(depth);
        checkKeysStayDistinct(map);
        appendChar('{');
        bool first = true;
        for (const auto &[key, e] : map) {
            if (!first)
                appendChar(',');
            first = false;
            newline(depth);
            // Integer keys are written as texts, so they come back from parseJson as text keys.
            if (key.isText()) {
                writeString(key.toText());
            } else if (!key.isInt()) {
                // Only maps read from the store hold such keys, and JSON has no agreed text for
                // them: refuse rather than guess one.
                const char *kind = key.isNull() ? "null" : key.isBool() ? "boolean" : "decimal";
                throw JsonWriteError(QStringLiteral("a %1 map key (%2) has no JSON form")
                                             .arg(QLatin1String(kind), key.toString()));
            } else {
                char *o = room(26);
                o[0] = '"';
                char *end = std::to_chars(o + 1, o + 25, key.toInt()).ptr;
                *end++ = '"';
                m_size += end - o;
            }
            if (m_indented)
                append(": ", 2);
            else
                appendChar(':');
            write(e, depth);
        }
        if (!first)
            newline(depth - 1);
        appendChar('}');
    }

    void newline(int depth)
    {
        if (!m_indented)
            return;
        // Two spaces for each level: at depth 2 a line break and four spaces.
        char *o = room(1 + 2 * qsizetype(depth));
        o[0] = '\n';
        std::memset(o + 1, ' ', size_t(2 * depth));
        m_size += 1 + 2 * depth;
    }

    void writeString(const QString &s)
    {
        const qsizetype n = s.size();
        // Worst case: six bytes per unit (\u00XX), plus quotes.
        char *const base = room(6 * n + 2);
        // Written through a bare pointer with no further checks, which relies on the worst-case
        // room asked for above; the used length is added once at the end.
        char *o = base;
        *o++ = '"';
        const char16_t *p = reinterpret_cast<const char16_t *>(s.constData());
        const char16_t *const end = p + n;
        while (p < end) {
            const char16_t c = *p++;
            // The test also keeps the index inside the 128 entries of the table.
            if (c < 0x80) {
                const char e = kEscape[c];
                if (!e) {
                    *o++ = char(c);
                } else if (e != 'u') {
                    *o++ = '\\';
                    *o++ = e;
                } else {
                    static const char hex[] = "0123456789abcdef";
                    std::memcpy(o, "\\u00", 4);
                    o[4] = hex[c >> 4];
                    o[5] = hex[c & 0xF];
                    o += 6;
                }
            } else if (c < 0x800) {
                *o++ = char(0xC0 | (c >> 6));
                *o++ = char(0x80 | (c & 0x3F));
            } else if (c < 0xD800 || c > 0xDFFF) {
                *o++ = char(0xE0 | (c >> 12));
                *o++ = char(0x80 | ((c >> 6) & 0x3F));
                *o++ = char(0x80 | (c & 0x3F));
            } else {
                // A first half must be followed by a second half. The end is tested before the
                // next unit is read, and a second half that comes first is refused as well.
                if (c > 0xDBFF || p == end || *p < 0xDC00 || *p > 0xDFFF)
                    throw JsonWriteError(QStringLiteral("a text holds an unpaired surrogate"));
                // Joins the pair as the parser does and steps over its second unit: D83D DE00 is
                // 0x1F600, written as F0 9F 98 80.
                const unsigned cp = 0x10000 + ((unsigned(c) - 0xD800) << 10) + (*p++ - 0xDC00);
                *o++ = char(0xF0 | (cp >> 18));
                *o++ = char(0x80 | ((cp >> 12) & 0x3F));
                *o++ = char(0x80 | ((cp >> 6) & 0x3F));
                *o++ = char(0x80 | (cp & 0x3F));
            }
        }
        *o++ = '"';
        m_size += o - base;
    }

    // Room for n more bytes at the end; the caller advances m_size by what it wrote.
    char *room(qsizetype n)
    {
        // Doubling keeps many small appends cheap, and the 256 extra bytes cover the start from an
        // empty buffer. Growing can move the data, so a returned pointer is good until the next
        // call.
        if (m_size + n > m_out.size())
            m_out.resize(std::max(m_out.size() * 2, m_size + n + 256));
        return m_out.data() + m_size;
    }

    void append(const char *s, qsizetype n)
    {
        // room does not count the bytes as used, so each write has to add its own length.
        std::memcpy(room(n), s, size_t(n));
        m_size += n;
    }

    void appendChar(char c)
    {
        *room(1) = c;
        ++m_size;
    }

    QByteArray m_out;
    // Bytes written so far; the size of m_out is the space available, not the length of the text.
    qsizetype m_size = 0;
    bool m_indented;
};

} // namespace

// A value that cannot be written throws out of here, so the caller does not receive half a
// document.
QByteArray toJson(const Value &value, JsonFormat format)
{
    Writer writer(format == JsonFormat::Indented);
    writer.write(value, 0);
    return writer.finish();
}

} // namespace tarvik
