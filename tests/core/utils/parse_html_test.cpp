/*
 * Checks how HTML is turned into styled text spans and into plain text. The helpers b and n build
 * the expected spans from the same two styles that are handed to the parser, so a wrongly chosen
 * style shows up as a mismatch.
 */
#include "core/utils/parse_html.h"

#include "support/text_span_print.h"

#include <gtest/gtest.h>

using namespace tarvik;

namespace {

const TextStyle boldStyle{700, Color::fromArgb(0xFFFF0000)};
const TextStyle normalStyle{400, std::nullopt};

TextSpan b(const char *text)
{
    return TextSpan{QString::fromUtf8(text), boldStyle};
}
TextSpan n(const char *text)
{
    return TextSpan{QString::fromUtf8(text), normalStyle};
}

} // namespace

TEST(HtmlToSpans, OneTrimmedSpanPerTextNodeBoldInsideB)
{
    // Blank text nodes give no span, and strong does not count as bold. A br or a comment ends a
    // text node, so "a<br>b" gives two spans. Unclosed tags are tolerated, and the contents of
    // script, style and title are left out.
    const struct
    {
        const char *html;
        TextSpans expected;
    } cases[] = {
            {"<p>Risque <b>électrique</b> fort</p>", {n("Risque"), b("électrique"), n("fort")}},
            {"<b>a <i>b</i></b> c", {b("a"), b("b"), n("c")}},
            {"<strong>a</strong><em>b</em>", {n("a"), n("b")}},
            {"<B>up</B>", {b("up")}},
            {"<b>open", {b("open")}},
            {"<b/>still bold", {b("still bold")}}, // "/>" does not close a b element
            {"x</b>y", {n("xy")}}, // a stray end tag splits nothing
            {"a<br>b", {n("a"), n("b")}},
            {"a<!-- note -->b", {n("a"), n("b")}},
            {"  <p>  </p>\n", {}},
            {"", {}},
            {"Tom &amp; Jerry &lt;3&gt; &quot;x&quot; &#39;y&#39;",
             {n("Tom & Jerry <3> \"x\" 'y'")}},
            {"caf&eacute;&nbsp;cr&egrave;me &#233;&#xE9;&#X00e9;", {n("café\u00A0crème ééé")}},
            {"&copy &amp &unknown; &#; &", {n("© & &unknown; &#; &")}},
            {"&notit; &#128; &#0; &#x110000;", {n("¬it; € \uFFFD \uFFFD")}},
            {"<script>var s = '<b>no</b>';</script>yes", {n("yes")}},
            {"<style>p { color: red }</style><p>text</p>", {n("text")}},
            {"<title>Head</title>Body", {n("Body")}},
            {"<p title=\"a > b\" data-x='<b>'>text</p>", {n("text")}},
            {"<html><head><title>T</title></head><body><b>B</b></body></html>", {b("B")}},
            {"a < b", {n("a < b")}},
            {"<p>unfinished <b class=", {n("unfinished")}},
            {"line1\r\nline2", {n("line1\nline2")}},
    };
    // The entity rows cover the odd cases: a known name may lack its semicolon, so "&notit;"
    // starts with the sign for "&not", while unknown names stay as written. Code 128 reads as the
    // euro sign, and zero or a code above the Unicode range gives the replacement character.
    for (const auto &c : cases)
        EXPECT_EQ(parseHtmlToTextSpans(QString::fromUtf8(c.html), boldStyle, normalStyle),
                  c.expected)
                << c.html;
}

TEST(HtmlToPlainText, IsTheTrimmedBodyText)
{
    // The pieces are joined first and trimmed once at the ends, so the spaces around the bold word
    // survive. Paragraphs add no separator, which is why two of them give "ab".
    const struct
    {
        const char *html, *expected;
    } cases[] = {
            {"<p> Risque <b>électrique</b> fort </p>", "Risque électrique fort"},
            {"<p>a</p><p>b</p>", "ab"},
            {"<head><title>T</title></head><body> x &amp; y </body>", "x & y"},
            {"<script>alert(1)</script>", ""},
            {"", ""},
            {"plain", "plain"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(htmlToPlainText(QString::fromUtf8(c.html)), QString::fromUtf8(c.expected))
                << c.html;
}
