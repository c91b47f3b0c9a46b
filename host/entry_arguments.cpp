/*
 * Turns program arguments into UTF-8 strings, from UTF-16 text or from an argv array. Malformed
 * text is neither repaired nor partly kept: the whole string becomes empty. Callers therefore
 * cannot tell a malformed argument from an empty one.
 */
#include "entry_arguments.h"

namespace tarvik::host {

namespace {

// Does no checking of its own: the caller must pass a code point, not a surrogate half.
void appendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

bool isHighSurrogate(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLowSurrogate(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

} // namespace

std::string wideToUtf8(const char16_t *text)
{
    if (!text)
        return {};
    std::string out;
    for (const char16_t *p = text; *p; ++p) {
        const char16_t unit = *p;
        if (isHighSurrogate(unit)) {
            // Reading one past the unit is within bounds: at worst it is the terminating zero,
            // which is no low surrogate and so rejects the text.
            const char16_t next = p[1];
            if (!isLowSurrogate(next))
                return {};
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            appendUtf8(out,
                       0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(next) - 0xDC00));
            ++p;
        } else if (isLowSurrogate(unit)) {
            return {};
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

bool isValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t cp = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07;
        } else {
            return false; // a continuation byte, an overlong lead or beyond U+10FFFF
        }
        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto byte = static_cast<unsigned char>(text[i + k]);
            if ((byte & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (byte & 0x3F);
        }
        // The lead byte alone cannot rule these out: E0 80 80 decodes to 0, an overlong form, and
        // ED A0 80 to the surrogate 0xD800.
        if ((length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000) || cp > 0x10FFFF
            || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// Skips argv[0]. A null or invalid word still yields an empty entry, so the later words keep their
// positions.
std::vector<std::string> entryArgumentsFromArgv(int argc, const char *const *argv)
{
    std::vector<std::string> words;
    for (int i = 1; i < argc && argv; ++i) {
        const std::string_view word = argv[i] ? std::string_view(argv[i]) : std::string_view();
        words.emplace_back(isValidUtf8(word) ? std::string(word) : std::string());
    }
    return words;
}

} // namespace tarvik::host
