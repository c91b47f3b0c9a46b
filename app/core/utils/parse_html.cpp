/*
 * Turns an HTML string into a list of text nodes, marked bold or not, and offers them as styled
 * spans or as one plain string. HtmlReader walks the string once with m_pos: text is decoded and
 * gathered in m_buffer, while markup moves the position on and may end the current node. flush()
 * stamps a node with the bold state of that moment, so it has to run before a tag changes the
 * depth. Character references go through readReference, which looks names up in the sorted table
 * and hands the code to appendCode. An unclosed tag or comment runs to the end of the input
 * instead of failing.
 */
#include "core/utils/parse_html.h"

#include <algorithm>
#include <cstring>

namespace tarvik {

namespace {

// One table row. The lookup compares with strcmp, so the name is null-terminated and stored bare,
// without "&" or ";".
struct NamedReference
{
    const char *name;
    char32_t code;
};

// The character references of HTML 4 plus "apos", sorted by name (byte order).
constexpr NamedReference namedReferences[] = {
        {"AElig", 0x00C6},    {"AMP", 0x0026},     {"Aacute", 0x00C1},  {"Acirc", 0x00C2},
        {"Agrave", 0x00C0},   {"Alpha", 0x0391},   {"Aring", 0x00C5},   {"Atilde", 0x00C3},
        {"Auml", 0x00C4},     {"Beta", 0x0392},    {"COPY", 0x00A9},    {"Ccedil", 0x00C7},
        {"Chi", 0x03A7},      {"Dagger", 0x2021},  {"Delta", 0x0394},   {"ETH", 0x00D0},
        {"Eacute", 0x00C9},   {"Ecirc", 0x00CA},   {"Egrave", 0x00C8},  {"Epsilon", 0x0395},
        {"Eta", 0x0397},      {"Euml", 0x00CB},    {"GT", 0x003E},      {"Gamma", 0x0393},
        {"Iacute", 0x00CD},   {"Icirc", 0x00CE},   {"Igrave", 0x00CC},  {"Iota", 0x0399},
        {"Iuml", 0x00CF},     {"Kappa", 0x039A},   {"LT", 0x003C},      {"Lambda", 0x039B},
        {"Mu", 0x039C},       {"Ntilde", 0x00D1},  {"Nu", 0x039D},      {"OElig", 0x0152},
        {"Oacute", 0x00D3},   {"Ocirc", 0x00D4},   {"Ograve", 0x00D2},  {"Omega", 0x03A9},
        {"Omicron", 0x039F},  {"Oslash", 0x00D8},  {"Otilde", 0x00D5},  {"Ouml", 0x00D6},
        {"Phi", 0x03A6},      {"Pi", 0x03A0},      {"Prime", 0x2033},   {"Psi", 0x03A8},
        {"QUOT", 0x0022},     {"REG", 0x00AE},     {"Rho", 0x03A1},     {"Scaron", 0x0160},
        {"Sigma", 0x03A3},    {"THORN", 0x00DE},   {"Tau", 0x03A4},     {"Theta", 0x0398},
        {"Uacute", 0x00DA},   {"Ucirc", 0x00DB},   {"Ugrave", 0x00D9},  {"Upsilon", 0x03A5},
        {"Uuml", 0x00DC},     {"Xi", 0x039E},      {"Yacute", 0x00DD},  {"Yuml", 0x0178},
        {"Zeta", 0x0396},     {"aacute", 0x00E1},  {"acirc", 0x00E2},   {"acute", 0x00B4},
        {"aelig", 0x00E6},    {"agrave", 0x00E0},  {"alefsym", 0x2135}, {"alpha", 0x03B1},
        {"amp", 0x0026},      {"and", 0x2227},     {"ang", 0x2220},     {"apos", 0x0027},
        {"aring", 0x00E5},    {"asymp", 0x2248},   {"atilde", 0x00E3},  {"auml", 0x00E4},
        {"bdquo", 0x201E},    {"beta", 0x03B2},    {"brvbar", 0x00A6},  {"bull", 0x2022},
        {"cap", 0x2229},      {"ccedil", 0x00E7},  {"cedil", 0x00B8},   {"cent", 0x00A2},
        {"chi", 0x03C7},      {"circ", 0x02C6},    {"clubs", 0x2663},   {"cong", 0x2245},
        {"copy", 0x00A9},     {"crarr", 0x21B5},   {"cup", 0x222A},     {"curren", 0x00A4},
        {"dArr", 0x21D3},     {"dagger", 0x2020},  {"darr", 0x2193},    {"deg", 0x00B0},
        {"delta", 0x03B4},    {"diams", 0x2666},   {"divide", 0x00F7},  {"eacute", 0x00E9},
        {"ecirc", 0x00EA},    {"egrave", 0x00E8},  {"empty", 0x2205},   {"emsp", 0x2003},
        {"ensp", 0x2002},     {"epsilon", 0x03B5}, {"equiv", 0x2261},   {"eta", 0x03B7},
        {"eth", 0x00F0},      {"euml", 0x00EB},    {"euro", 0x20AC},    {"exist", 0x2203},
        {"fnof", 0x0192},     {"forall", 0x2200},  {"frac12", 0x00BD},  {"frac14", 0x00BC},
        {"frac34", 0x00BE},   {"frasl", 0x2044},   {"gamma", 0x03B3},   {"ge", 0x2265},
        {"gt", 0x003E},       {"hArr", 0x21D4},    {"harr", 0x2194},    {"hearts", 0x2665},
        {"hellip", 0x2026},   {"iacute", 0x00ED},  {"icirc", 0x00EE},   {"iexcl", 0x00A1},
        {"igrave", 0x00EC},   {"image", 0x2111},   {"infin", 0x221E},   {"int", 0x222B},
        {"iota", 0x03B9},     {"iquest", 0x00BF},  {"isin", 0x2208},    {"iuml", 0x00EF},
        {"kappa", 0x03BA},    {"lArr", 0x21D0},    {"lambda", 0x03BB},  {"lang", 0x2329},
        {"laquo", 0x00AB},    {"larr", 0x2190},    {"lceil", 0x2308},   {"ldquo", 0x201C},
        {"le", 0x2264},       {"lfloor", 0x230A},  {"lowast", 0x2217},  {"loz", 0x25CA},
        {"lrm", 0x200E},      {"lsaquo", 0x2039},  {"lsquo", 0x2018},   {"lt", 0x003C},
        {"macr", 0x00AF},     {"mdash", 0x2014},   {"micro", 0x00B5},   {"middot", 0x00B7},
        {"minus", 0x2212},    {"mu", 0x03BC},      {"nabla", 0x2207},   {"nbsp", 0x00A0},
        {"ndash", 0x2013},    {"ne", 0x2260},      {"ni", 0x220B},      {"not", 0x00AC},
        {"notin", 0x2209},    {"nsub", 0x2284},    {"ntilde", 0x00F1},  {"nu", 0x03BD},
        {"oacute", 0x00F3},   {"ocirc", 0x00F4},   {"oelig", 0x0153},   {"ograve", 0x00F2},
        {"oline", 0x203E},    {"omega", 0x03C9},   {"omicron", 0x03BF}, {"oplus", 0x2295},
        {"or", 0x2228},       {"ordf", 0x00AA},    {"ordm", 0x00BA},    {"oslash", 0x00F8},
        {"otilde", 0x00F5},   {"otimes", 0x2297},  {"ouml", 0x00F6},    {"para", 0x00B6},
        {"part", 0x2202},     {"permil", 0x2030},  {"perp", 0x22A5},    {"phi", 0x03C6},
        {"pi", 0x03C0},       {"piv", 0x03D6},     {"plusmn", 0x00B1},  {"pound", 0x00A3},
        {"prime", 0x2032},    {"prod", 0x220F},    {"prop", 0x221D},    {"psi", 0x03C8},
        {"quot", 0x0022},     {"rArr", 0x21D2},    {"radic", 0x221A},   {"rang", 0x232A},
        {"raquo", 0x00BB},    {"rarr", 0x2192},    {"rceil", 0x2309},   {"rdquo", 0x201D},
        {"real", 0x211C},     {"reg", 0x00AE},     {"rfloor", 0x230B},  {"rho", 0x03C1},
        {"rlm", 0x200F},      {"rsaquo", 0x203A},  {"rsquo", 0x2019},   {"sbquo", 0x201A},
        {"scaron", 0x0161},   {"sdot", 0x22C5},    {"sect", 0x00A7},    {"shy", 0x00AD},
        {"sigma", 0x03C3},    {"sigmaf", 0x03C2},  {"sim", 0x223C},     {"spades", 0x2660},
        {"sub", 0x2282},      {"sube", 0x2286},    {"sum", 0x2211},     {"sup", 0x2283},
        {"sup1", 0x00B9},     {"sup2", 0x00B2},    {"sup3", 0x00B3},    {"supe", 0x2287},
        {"szlig", 0x00DF},    {"tau", 0x03C4},     {"there4", 0x2234},  {"theta", 0x03B8},
        {"thetasym", 0x03D1}, {"thinsp", 0x2009},  {"thorn", 0x00FE},   {"tilde", 0x02DC},
        {"times", 0x00D7},    {"trade", 0x2122},   {"uArr", 0x21D1},    {"uacute", 0x00FA},
        {"uarr", 0x2191},     {"ucirc", 0x00FB},   {"ugrave", 0x00F9},  {"uml", 0x00A8},
        {"upsih", 0x03D2},    {"upsilon", 0x03C5}, {"uuml", 0x00FC},    {"weierp", 0x2118},
        {"xi", 0x03BE},       {"yacute", 0x00FD},  {"yen", 0x00A5},     {"yuml", 0x00FF},
        {"zeta", 0x03B6},     {"zwj", 0x200D},     {"zwnj", 0x200C},
};

// Windows-1252 meanings of the C1 range, which numeric references are read with.
constexpr char16_t c1Replacements[32]
        = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
           0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
           0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Binary search, valid only while namedReferences stays in strcmp order: upper case sorts before
// lower case, so "AMP" stands between "AElig" and "Aacute". A row added out of order could hide
// itself or others. The match is case-sensitive, and an unknown name gives null.
const NamedReference *findReference(const QByteArray &name)
{
    const auto *end = std::end(namedReferences);
    const auto *it = std::lower_bound(std::begin(namedReferences), end, name,
                                      [](const NamedReference &r, const QByteArray &n) {
                                          return std::strcmp(r.name, n.constData()) < 0;
                                      });
    // lower_bound gives the first row that is not less than the name, which may be another name:
    // "am" lands on "amp". The equality test rejects that.
    if (it != end && name == it->name)
        return it;
    return nullptr;
}

// Plain ASCII ranges rather than QChar::isLetter, which would also accept "é" and let "<é" start a
// tag.
bool isAsciiAlpha(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiAlnum(QChar c)
{
    return isAsciiAlpha(c) || (c >= u'0' && c <= u'9');
}

// U+00A0 is not included, so a leading "&nbsp;" counts as content and starts the body.
bool isHtmlSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
}

// Zero, surrogates and values beyond Unicode become U+FFFD, so the output stays valid UTF-16.
// Codes 0x80 to 0x9F go through the table: "&#150;" is 0x96, index 22, which gives the dash
// U+2013. A code above 0xFFFF adds two units to the string.
void appendCode(QString &out, char32_t code)
{
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    else if (code >= 0x80 && code <= 0x9F)
        code = c1Replacements[code - 0x80];
    out += QString::fromUcs4(&code, 1);
}

// Reads the character reference at text[pos] == '&'; appends what it stands for and moves pos.
void readReference(const QString &text, qsizetype &pos, QString &out)
{
    const qsizetype start = pos;
    qsizetype i = pos + 1;
    if (i < text.size() && text.at(i) == u'#') {
        ++i;
        const bool hex = i < text.size() && (text.at(i) == u'x' || text.at(i) == u'X');
        if (hex)
            ++i;
        char32_t code = 0;
        qsizetype digits = 0;
        for (; i < text.size(); ++i, ++digits) {
            const char16_t c = text.at(i).unicode();
            int d = -1;
            if (c >= u'0' && c <= u'9')
                d = c - u'0';
            else if (hex && c >= u'a' && c <= u'f')
                d = c - u'a' + 10;
            else if (hex && c >= u'A' && c <= u'F')
                d = c - u'A' + 10;
            if (d < 0)
                break;
            // The largest value ever multiplied is 0x10FFFF, and 0x10FFFF * 16 + 15 still fits in
            // 32 bits, so a long run of digits cannot wrap round to a valid code.
            if (code <= 0x10FFFF) // saturate: anything larger is replaced anyway
                code = code * (hex ? 16 : 10) + char32_t(d);
        }
        // Without digits there is no reference: "&#x;" yields the literal "&#x", and the ";" is
        // then read as ordinary text.
        if (digits == 0) {
            out += text.mid(start, i - start);
            pos = i;
            return;
        }
        // The ";" is optional after digits: "&#65 b" gives "A b".
        if (i < text.size() && text.at(i) == u';')
            ++i;
        appendCode(out, code);
        pos = i;
        return;
    }
    qsizetype nameEnd = i;
    // The limit of 32 characters bounds the prefix search below; the longest name in the table has
    // 8.
    while (nameEnd < text.size() && isAsciiAlnum(text.at(nameEnd)) && nameEnd - i < 32)
        ++nameEnd;
    const QByteArray name = text.mid(i, nameEnd - i).toLatin1();
    // With ";" the whole name must match. "&ampx;" fails here and goes on to the prefix search,
    // which gives "&" and leaves "x;" as text.
    if (nameEnd < text.size() && text.at(nameEnd) == u';') {
        if (const NamedReference *r = findReference(name)) {
            appendCode(out, r->code);
            pos = nameEnd + 1;
            return;
        }
    }
    // Without ";", only the old Latin-1 names count, as the longest prefix that is one.
    for (qsizetype len = name.size(); len > 0; --len) {
        const NamedReference *r = findReference(name.left(len));
        // "&notin" without ";" first finds "notin", refused because 0x2209 is above 0xFF, then
        // "not", so the result is "¬in". "apos" needs its own test because its code, 0x27, would
        // pass the range check.
        if (r && r->code <= 0xFF && std::strcmp(r->name, "apos") != 0) {
            appendCode(out, r->code);
            pos = i + len;
            return;
        }
    }
    // No reference after all: the "&" stays literal and reading resumes right behind it, so the
    // name's characters are kept as text.
    out += u'&';
    pos = start + 1;
}

// Decodes in a single pass, so the output is not read again: "&amp;lt;" gives "&lt;", not "<". The
// loop ends because readReference moves i forward by at least one.
QString decodeReferences(QStringView text)
{
    const QString source = text.toString();
    QString out;
    out.reserve(source.size());
    for (qsizetype i = 0; i < source.size();) {
        if (source.at(i) == u'&')
            readReference(source, i, out);
        else
            out += source.at(i++);
    }
    return out;
}

// A run of text between two splitting tags or comments. The bold flag is fixed when the node is
// made and does not follow later tags.
struct TextNode
{
    QString text;
    bool bold = false;
};

// Elements without content or end tag, which therefore must not stay on the stack of open
// elements.
bool isVoidElement(const QString &name)
{
    static const char *const voids[]
            = {"area", "base", "br",    "col",    "embed", "hr",  "img",   "input",
               "link", "meta", "param", "source", "track", "wbr", "keygen"};
    for (const char *v : voids) {
        if (name == QLatin1String(v))
            return true;
    }
    return false;
}

// Elements that do not start the body when they come before any content. Once the body has begun,
// they are handled like other elements.
bool isHeadElement(const QString &name)
{
    return name == u"title" || name == u"meta" || name == u"link" || name == u"base"
            || name == u"style" || name == u"script";
}

// Content in which neither tags nor references are recognised. It ends at the matching end tag and
// is discarded.
bool isRawTextElement(const QString &name)
{
    return name == u"script" || name == u"style";
}

// Content in which tags are plain text but references are decoded: "<textarea><b>&amp;</textarea>"
// holds the text "<b>&".
bool isEscapableRawTextElement(const QString &name)
{
    return name == u"title" || name == u"textarea";
}

// A single-pass reader for one string. m_html must not change after the constructor, because the
// reading methods work on positions in it and on views into it.
class HtmlReader
{
public:
    explicit HtmlReader(const QString &html)
    {
        m_html = html;
        // The pairs have to go first; replacing single "\r" first would turn "\r\n" into two line
        // breaks.
        m_html.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        m_html.replace(u'\r', u'\n');
        m_html.remove(QChar(0));
    }

    // Each pass consumes at least one character, in readText or in readMarkup, so the loop ends.
    // The last flush saves text that no tag follows; elements still open at the end need no
    // closing.
    QList<TextNode> bodyTextNodes()
    {
        while (m_pos < m_html.size()) {
            if (m_html.at(m_pos) == u'<')
                readMarkup();
            else
                readText();
        }
        flush();
        return m_nodes;
    }

private:
    // Adds to m_buffer instead of making a node, because a literal "<" interrupts the run: "a < b"
    // arrives in three pieces but must stay one node.
    void readText()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_html.size() && m_html.at(m_pos) != u'<')
            ++m_pos;
        QString text = decodeReferences(QStringView(m_html).mid(start, m_pos - start));
        if (!m_inBody) {
            // White space before the content belongs to no text node.
            qsizetype k = 0;
            while (k < text.size() && isHtmlSpace(text.at(k)))
                ++k;
            if (k == text.size())
                return;
            text.remove(0, k);
            m_inBody = true;
        }
        m_buffer += text;
    }

    // Ends the current text node: the next text starts a new one.
    void flush()
    {
        if (!m_buffer.isEmpty() && m_inBody)
            m_nodes.append(TextNode{m_buffer, m_boldDepth > 0});
        m_buffer.clear();
    }

    // The order of the tests matters: "<!--" also starts with "<!", and "</" has to be told apart
    // from a lone "<". Each branch must move m_pos forward, or bodyTextNodes would loop forever.
    void readMarkup()
    {
        const QStringView rest = QStringView(m_html).mid(m_pos);
        if (rest.startsWith(u"<!--")) {
            readComment();
        } else if (rest.startsWith(u"<!")) {
            const bool doctype = rest.mid(2).startsWith(u"doctype", Qt::CaseInsensitive);
            skipPast(u'>');
            // A doctype leaves no trace, so text on both sides of it stays one node. Any other
            // "<!...>" splits the text as a comment does.
            if (!doctype && m_inBody)
                flush();
        } else if (rest.startsWith(u"<?")) {
            skipPast(u'>');
            if (m_inBody)
                flush();
        } else if (rest.startsWith(u"</")) {
            if (rest.size() > 2 && isAsciiAlpha(rest.at(2))) {
                readEndTag();
            } else if (rest.startsWith(u"</>")) {
                // "</>" vanishes without splitting: "a</>b" is the single node "ab".
                m_pos += 3;
            } else {
                skipPast(u'>');
                if (m_inBody)
                    flush();
            }
        } else if (rest.size() > 1 && isAsciiAlpha(rest.at(1))) {
            readStartTag();
        } else {
            // A "<" that starts no markup is text, as in "1 < 2". It counts as content, so it also
            // starts the body.
            m_buffer += u'<';
            ++m_pos;
            m_inBody = true;
        }
    }

    // Moves behind the next c, or to the end of the input when there is none, which ends the main
    // loop.
    void skipPast(QChar c)
    {
        const qsizetype at = m_html.indexOf(c, m_pos);
        m_pos = at < 0 ? m_html.size() : at + 1;
    }

    // Drops the comment but splits the text around it: "a<!--x-->b" gives two nodes.
    void readComment()
    {
        qsizetype from = m_pos + 4;
        // "<!-->" and "<!--->" are complete, empty comments.
        if (QStringView(m_html).mid(from).startsWith(u">"))
            from += 1;
        else if (QStringView(m_html).mid(from).startsWith(u"->"))
            from += 2;
        else {
            // The comment ends at whichever terminator comes first. In "<!--a--!>b-->" bang is 5
            // and close is 10, so reading resumes at 9 and "b-->" is text. With neither, the rest
            // of the input is comment.
            const qsizetype close = m_html.indexOf(QStringLiteral("-->"), from);
            const qsizetype bang = m_html.indexOf(QStringLiteral("--!>"), from);
            if (close < 0 && bang < 0)
                from = m_html.size();
            else if (bang < 0 || (close >= 0 && close < bang))
                from = close + 3;
            else
                from = bang + 4;
        }
        m_pos = from;
        if (m_inBody)
            flush();
    }

    // Expects m_pos on the first letter and leaves it on the delimiter for skipAttributes.
    // Lower-casing here lets the rest of the class compare names exactly.
    QString readTagName()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_html.size() && !isHtmlSpace(m_html.at(m_pos)) && m_html.at(m_pos) != u'/'
               && m_html.at(m_pos) != u'>')
            ++m_pos;
        return m_html.mid(start, m_pos - start).toLower();
    }

    // Skips the attributes up to and past ">", minding quoted values. False at the end of the
    // input, where an unfinished tag is dropped.
    bool skipAttributes(bool &selfClosing)
    {
        selfClosing = false;
        while (m_pos < m_html.size()) {
            const QChar c = m_html.at(m_pos);
            if (c == u'>') {
                ++m_pos;
                return true;
            }
            if (c == u'/') {
                ++m_pos;
                selfClosing = m_pos < m_html.size() && m_html.at(m_pos) == u'>';
                continue;
            }
            // Quotes count only directly after "=" and optional white space. In "<a title='x>y'>"
            // the first ">" lies inside the value and must not end the tag.
            if (c == u'=') {
                ++m_pos;
                while (m_pos < m_html.size() && isHtmlSpace(m_html.at(m_pos)))
                    ++m_pos;
                if (m_pos < m_html.size()
                    && (m_html.at(m_pos) == u'"' || m_html.at(m_pos) == u'\'')) {
                    const QChar quote = m_html.at(m_pos);
                    const qsizetype close = m_html.indexOf(quote, m_pos + 1);
                    // An unclosed quote swallows the rest of the input, so the caller drops the
                    // tag.
                    if (close < 0) {
                        m_pos = m_html.size();
                        return false;
                    }
                    m_pos = close + 1;
                }
                continue;
            }
            ++m_pos;
        }
        return false;
    }

    // Decides whether the element starts the body, splits the text, hides its content or stays
    // open. A tag cut off by the end of the input has no effect.
    void readStartTag()
    {
        ++m_pos; // '<'
        const QString name = readTagName();
        bool selfClosing = false;
        if (!skipAttributes(selfClosing))
            return;
        // These three neither split the text nor go on m_open, so "</body>" finds no match later
        // and text after it is still read. An explicit body tag also keeps the white space that
        // follows it.
        if (name == u"html" || name == u"body" || name == u"head") {
            if (name == u"body")
                m_inBody = true;
            return;
        }
        // The content of a title, style or script is consumed and thrown away here, and m_inBody
        // stays false: "<title>T</title>x" yields just "x".
        if (!m_inBody && isHeadElement(name)) {
            if (isRawTextElement(name) || isEscapableRawTextElement(name))
                readRawText(name);
            return;
        }
        m_inBody = true;
        // Before any change of m_boldDepth: in "a<b>c" the "a" must be stored while the depth is
        // still 0.
        flush();
        // In the body the content is dropped too, but the flush above has already split the text
        // around the element.
        if (isRawTextElement(name)) {
            readRawText(name);
            return;
        }
        // The content becomes a node of its own at once. The flush above has stored the earlier
        // text, which keeps document order.
        if (isEscapableRawTextElement(name)) {
            QString text = decodeReferences(readRawText(name));
            if (!text.isEmpty())
                m_nodes.append(TextNode{text, m_boldDepth > 0});
            return;
        }
        // The "/>" of an element that is not void does not close it.
        Q_UNUSED(selfClosing);
        // On the stack, a void element would let a stray end tag such as "</img>" close elements
        // opened after it.
        if (isVoidElement(name))
            return;
        m_open.append(name);
        // Only "b" makes text bold. A counter rather than a flag, so that in "<b>x<b>y</b>z</b>"
        // the "z" is still bold.
        if (name == u"b")
            ++m_boldDepth;
    }

    // The raw content up to the element's end tag (or the end of the input), consumed with it.
    QStringView readRawText(const QString &name)
    {
        // m_pos stands just behind the start tag's ">". The result is a view into m_html, valid as
        // long as the reader is.
        const qsizetype start = m_pos;
        qsizetype at = start;
        while (true) {
            at = m_html.indexOf(QStringLiteral("</"), at);
            if (at < 0) {
                m_pos = m_html.size();
                return QStringView(m_html).mid(start);
            }
            // The name must be followed by a delimiter or the end of the input, so "</scripts>"
            // does not close a script. After a mismatch the search goes on behind that "</".
            const qsizetype after = at + 2 + name.size();
            if (QStringView(m_html).mid(at + 2, name.size()).compare(name, Qt::CaseInsensitive) == 0
                && (after >= m_html.size() || isHtmlSpace(m_html.at(after))
                    || m_html.at(after) == u'/' || m_html.at(after) == u'>'))
                break;
            at += 2;
        }
        const QStringView content = QStringView(m_html).mid(start, at - start);
        m_pos = at + 2 + name.size();
        bool selfClosing = false;
        skipAttributes(selfClosing);
        return content;
    }

    // Closes the innermost open element of that name together with those opened inside it: after
    // "<b><i>x</b>" both are gone and the next text is not bold. An end tag without a match is
    // ignored and does not split the text, apart from "br" and "p".
    void readEndTag()
    {
        m_pos += 2; // "</"
        const QString name = readTagName();
        bool selfClosing = false;
        if (!skipAttributes(selfClosing) || !m_inBody)
            return;
        const qsizetype index = m_open.lastIndexOf(name);
        if (index >= 0) {
            // Stores the text while its elements still count as open; after the loop it could lose
            // its bold flag.
            flush();
            while (m_open.size() > index) {
                if (m_open.takeLast() == u"b")
                    --m_boldDepth;
            }
        } else if (name == u"br" || name == u"p") {
            // These stray end tags still make an element, which splits the text around them.
            flush();
        }
    }

    QString m_html;
    // Moves only forward and never passes the end of m_html.
    qsizetype m_pos = 0;
    // Set by the first content or a body tag and never cleared.
    bool m_inBody = false;
    // Lower-case names of the open elements, innermost last.
    QStringList m_open;
    // The number of "b" entries in m_open; push and pop must keep the two in step.
    int m_boldDepth = 0;
    // Decoded text of the current node, not yet in m_nodes.
    QString m_buffer;
    QList<TextNode> m_nodes;
};

} // namespace

// bodyTextNodes returns its list by value, which keeps the nodes alive in the loop after the
// temporary reader is gone. "Hi <b>you</b>!" gives the spans "Hi", "you" in boldStyle and "!"; the
// space after "Hi" is lost to trimming.
TextSpans parseHtmlToTextSpans(const QString &html, const TextStyle &boldStyle,
                               const TextStyle &normalStyle)
{
    TextSpans spans;
    for (const TextNode &node : HtmlReader(html).bodyTextNodes()) {
        const QString text = node.text.trimmed();
        if (!text.isEmpty())
            spans.append(TextSpan{text, node.bold ? boldStyle : normalStyle});
    }
    return spans;
}

// Joins the nodes untrimmed, so spaces between words survive: "Hi <b>you</b>" gives "Hi you". Tags
// add no separator, so "<p>a</p><p>b</p>" gives "ab".
QString htmlToPlainText(const QString &html)
{
    QString text;
    for (const TextNode &node : HtmlReader(html).bodyTextNodes())
        text += node.text;
    return text.trimmed();
}

} // namespace tarvik
