// The hub protocol without a network: cutting a body into events whatever the chunks, the
// request's address and headers, the waits between connections and the cookies sent.

#include "cookie/app_cookie_jar.h"
#include "mercure/event_stream.h"
#include "mercure/mercure_event.h"
#include "mercure/mercure_request.h"
#include "mercure/mercure_subscriber.h"
#include "mercure/reconnect_backoff.h"

#include <gtest/gtest.h>

#include <QNetworkCookie>

#include <algorithm>

using namespace tarvik;

namespace {

// Checks the parts the hub client is built from one at a time, without sockets or a clock: the
// framer that cuts bytes into blocks, the event parser, the request's address and headers, the
// reconnection waits and the choice of cookies. The tests share no state. For the framer, frame()
// sends the chunks of a case through one EventStreamFramer and gathers what its callback reports
// in a Framed, which dataOf() reduces to the texts. The backoff tests pass a fixed random value,
// so that the jitter can be worked out exactly.
struct Framed
{
    QList<MercureEvent> events;
    // The id of the last block that had one, whether or not that block held an event. Empty when
    // no block did.
    std::optional<QString> lastId;
    std::optional<qint64> retry;
    int damaged = 0;
};

Framed frame(const QList<QByteArray> &chunks)
{
    // One framer takes all the chunks, as it has to carry an unfinished line, character or CRLF
    // pair from one to the next.
    EventStreamFramer framer;
    Framed out;
    for (const QByteArray &chunk : chunks) {
        framer.feed(chunk, [&](const EventBlock &block) {
            if (block.id)
                out.lastId = block.id;
            if (block.retry)
                out.retry = block.retry;
            // A damaged event is counted and kept out of the list. A block without an event, such
            // as a lone id, still leaves its id and retry above.
            if (block.event && block.damaged)
                ++out.damaged;
            else if (block.event)
                out.events.append(*block.event);
            // Returning false would make the framer drop the rest of the chunk.
            return true;
        });
    }
    return out;
}

QStringList dataOf(const Framed &framed)
{
    QStringList out;
    for (const MercureEvent &e : framed.events)
        out.append(e.data);
    return out;
}

TEST(EventStreamFramer, CutsEventsWhereverTheChunksEnd)
{
    struct Case
    {
        const char *name;
        QList<QByteArray> chunks;
        // Each data line adds its text and a line feed, so "data" without a colon gives "\n" and
        // two lines give "one\ntwo\n".
        QStringList data;
        std::optional<QString> lastId;
    };
    // With mixed endings, CRLF ends the line of "a" and the LF after it is the blank line; for "b"
    // it is LF and then CRLF. In the split CRLF case each LF that opens a chunk belongs to the CR
    // before it, so there is one event and no stray blank line. The byte-order mark is written
    // apart from "data" because the compiler would read the "da" after \xBF as more hex digits.
    const Case cases[] = {
            {"two blocks in one chunk",
             {"id: 7\ndata: a\n\nid: 8\ndata: b\n\n"},
             {"a\n", "b\n"},
             QStringLiteral("8")},
            {"blank line split over chunks", {"data: a\n", "\n"}, {"a\n"}, std::nullopt},
            {"every byte its own chunk",
             {"d", "a", "t", "a", ":", " ", "x", "\n", "\n"},
             {"x\n"},
             std::nullopt},
            {"CRLF endings", {"data: a\r\n\r\ndata: b\r\n\r\n"}, {"a\n", "b\n"}, std::nullopt},
            {"CR endings", {"data: a\r\rdata: b\r\r"}, {"a\n", "b\n"}, std::nullopt},
            {"mixed endings", {"data: a\r\n\ndata: b\n\r\n"}, {"a\n", "b\n"}, std::nullopt},
            {"CRLF split between CR and LF", {"data: a\r", "\n\r", "\n"}, {"a\n"}, std::nullopt},
            {"multi-line data", {"data: one\ndata: two\n\n"}, {"one\ntwo\n"}, std::nullopt},
            {"comment only keeps the id",
             {"id: 3\ndata: a\n\n:\n\n: ping\n\n"},
             {"a\n"},
             QStringLiteral("3")},
            {"comments between lines",
             {"data: a\n: keep-alive\ndata: b\n\n"},
             {"a\nb\n"},
             std::nullopt},
            {"id without data delivers nothing", {"id: 9\n\n"}, {}, QStringLiteral("9")},
            {"data line without colon", {"data\n\n"}, {"\n"}, std::nullopt},
            {"two spaces keep one", {"data:  x\n\n"}, {" x\n"}, std::nullopt},
            {"no space after colon", {"data:x\n\n"}, {"x\n"}, std::nullopt},
            {"two-byte character split",
             {"data: caf\xC3", "\xA9\n\n"},
             {"caf\u00E9\n"},
             std::nullopt},
            {"four-byte character split thrice",
             {"data: \xF0\x9F", "\x94", "\xA5\n\n"},
             {QString::fromUtf8("\xF0\x9F\x94\xA5\n")},
             std::nullopt},
            {"byte-order mark at the start, split",
             {"\xEF\xBB",
              "\xBF"
              "data: a\n\n"},
             {"a\n"},
             std::nullopt},
            {"unfinished block stays out", {"data: a\n\ndata: half"}, {"a\n"}, std::nullopt},
            {"an id holding NUL is ignored", {"id: 1\n\nid: a\0b\n\n"}, {}, QStringLiteral("1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Framed framed = frame(c.chunks);
        EXPECT_EQ(dataOf(framed), c.data);
        EXPECT_EQ(framed.lastId, c.lastId);
        // A character cut by a chunk's end must not be taken for bad UTF-8, so the bytes are
        // judged once they are together.
        EXPECT_EQ(framed.damaged, 0);
    }
}

TEST(EventStreamFramer, ReadsTypeIdAndRetryOfAnEvent)
{
    // "soon" is not a number, so the second block has no retry: its event shows 0 and the 5000
    // seen before it stays. It names no event either and gets the type "message". The unknown
    // field is passed over.
    const Framed framed = frame({"event: update\nid: 42\nretry: 5000\ndata: {}\nunknown: x\n\n"
                                 "retry: soon\ndata: y\n\n"});
    ASSERT_EQ(framed.events.size(), 2);
    EXPECT_EQ(framed.events[0],
              (MercureEvent{QStringLiteral("42"), QStringLiteral("{}\n"), QStringLiteral("update"),
                            5000}));
    EXPECT_EQ(framed.events[1].type, "message");
    EXPECT_EQ(framed.events[1].retry, 0);
    EXPECT_EQ(framed.retry, 5000);
    // The data keeps its closing line feed, which is why the comma stands on a new line.
    EXPECT_EQ(framed.events[0].toString(),
              "MercureEvent(id: 42, data: {}\n, type: update, retry: 5000)");
}

TEST(EventStreamFramer, AnEventWhoseBytesAreNotUtf8IsMarkedAndTheNextOneIsNot)
{
    // 28 cannot follow C3 in UTF-8. The fault ends with its block, so the second event is read as
    // usual.
    const Framed framed = frame({"id: 1\ndata: {\"a\": \"\xC3\x28\"}\n\n", "id: 2\ndata: ok\n\n"});
    EXPECT_EQ(framed.damaged, 1);
    EXPECT_EQ(dataOf(framed), QStringList{"ok\n"});
    EXPECT_EQ(framed.lastId, "2");
}

TEST(EventStreamFramer, ABlockOverTheLimitIsReadToItsEndWithoutBeingKept)
{
    EventStreamFramer framer;
    QList<EventBlock> blocks;
    // Returns true so that feeding goes on. It is used again for the second framer below, after
    // the list has been cleared.
    const auto keep = [&](const EventBlock &block) {
        blocks.append(block);
        return true;
    };
    // Up to the limit the block is held, as it may still end in time; past it, next to nothing.
    qsizetype mostHeldSkipping = 0;
    framer.feed("id: 1\nretry: 5000\ndata: ", keep);
    const QByteArray megabyte(1024 * 1024, 'x');
    // Nine chunks of 1024 * 1024 bytes take the block past the default limit, so the framer is
    // skipping before the loop ends.
    for (int i = 0; i < 9; ++i) {
        framer.feed(megabyte, keep);
        EXPECT_LE(framer.pendingBytes(), EventStreamFramer::kDefaultMaxBlockBytes);
        if (framer.isSkipping())
            mostHeldSkipping = std::max(mostHeldSkipping, framer.pendingBytes());
    }
    EXPECT_TRUE(framer.isSkipping());
    // The block's fields after its data still count; an id too long to keep is no id.
    framer.feed("\ndata: more\nid: 2\nid: " + QByteArray(EventStreamFramer::kSkippedLineBytes, '3')
                        + "\n\n",
                keep);
    framer.feed("data: small\n\n", keep);
    EXPECT_LE(mostHeldSkipping, EventStreamFramer::kSkippedLineBytes);
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_TRUE(blocks[0].oversized);
    // An oversized block is still reported, with its id and retry but without an event, so the
    // listener learns that something was left out and can resume behind it.
    EXPECT_FALSE(blocks[0].event);
    EXPECT_EQ(blocks[0].id, "2");
    EXPECT_EQ(blocks[0].retry, 5000);
    EXPECT_FALSE(blocks[1].oversized);
    ASSERT_TRUE(blocks[1].event);
    EXPECT_EQ(blocks[1].event->data, "small\n");

    // Comments are not held, however many or long they are, and are no part of a block.
    EventStreamFramer quiet(64);
    blocks.clear();
    for (int i = 0; i < 1000; ++i)
        quiet.feed(":\n", keep);
    quiet.feed(": " + QByteArray(1000, 'c'), keep);
    // The long comment has no line ending yet, and of its 1002 bytes a single one is held.
    EXPECT_EQ(quiet.pendingBytes(), 1);
    quiet.feed("\ndata: a\n\n", keep);
    ASSERT_EQ(blocks.size(), 1);
    // The thousand short comments alone come to 2000 bytes against a limit of 64. If they counted,
    // this block would be reported as oversized.
    EXPECT_FALSE(blocks[0].oversized);
    EXPECT_EQ(blocks[0].event->data, "a\n");
}

TEST(EventStreamFramer, AListenerThatStopsDropsTheRestOfTheChunk)
{
    EventStreamFramer framer;
    int seen = 0;
    framer.feed("data: a\n\ndata: b\n\n", [&](const EventBlock &) {
        ++seen;
        return false;
    });
    // Both events came in one chunk. After false the second is not reported, even though its bytes
    // were already there.
    EXPECT_EQ(seen, 1);
}

TEST(MercureEvent, RawSplitsABlockAtEveryLineEnding)
{
    // One line ending of each kind: CRLF, CR and LF. The last line has none and counts all the
    // same.
    const MercureEvent event
            = MercureEvent::raw(QStringLiteral("id: 5\r\ndata: a\rdata: b\nevent: t"));
    EXPECT_EQ(event, (MercureEvent{"5", "a\nb\n", "t", 0}));
    EXPECT_EQ(MercureEvent::raw(QString()), MercureEvent{});
}

TEST(MercureRequest, EncodesEachTopicAsOneComponent)
{
    const QUrl url
            = MercureRequest::build(QStringLiteral("https://hub.example/.well-known/mercure"),
                                    {QStringLiteral("/conversation/ab c"), QStringLiteral("/x")});
    // The encoded form is compared because it is what goes on the wire; toString() may show some
    // escapes decoded.
    EXPECT_EQ(url.toEncoded(),
              "https://hub.example/.well-known/mercure?topic=%2Fconversation%2Fab%20c&topic=%2Fx");
    // Letters, digits and -_.!~*'() stay as they are, and the rest becomes its UTF-8 bytes, so é
    // gives two escapes. With & and = escaped, a topic cannot split into further query parameters.
    EXPECT_EQ(encodeUriComponent(QStringLiteral("a-_.!~*'()&=+#é")),
              "a-_.!~*'()%26%3D%2B%23%C3%A9");
}

TEST(MercureRequest, RefusesWhatCannotBeSentSafely)
{
    struct Case
    {
        const char *hub;
        QStringList topics;
        const char *text;
    };
    // An address without a path, without a scheme or with a scheme other than HTTP counts as
    // malformed. Plain HTTP to another machine is well formed and gets an error of its own.
    const Case cases[] = {
            {"https://hub.example/.well-known/mercure",
             {},
             "Missing one or many expression matching one or several topics"},
            {"https://hub.example",
             {"/a"},
             "Mercure: Malformed Uniform Resource Identifier (URI): https://hub.example"},
            {"hub.example/.well-known/mercure",
             {"/a"},
             "Mercure: Malformed Uniform Resource Identifier (URI): "
             "hub.example/.well-known/mercure"},
            {"ftp://hub.example/m",
             {"/a"},
             "Mercure: Malformed Uniform Resource Identifier (URI): ftp://hub.example/m"},
            {"http://hub.example/m",
             {"/a"},
             "Mercure: the hub address must use HTTPS (plain HTTP only to this machine): "
             "http://hub.example/m"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hub);
        try {
            MercureRequest::build(QString::fromLatin1(c.hub), c.topics);
            // Without this, a case in which nothing is thrown would pass unnoticed.
            ADD_FAILURE() << "built";
        } catch (const MercureRequestException &e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(c.text));
            EXPECT_EQ(e.hub(), QString::fromLatin1(c.hub));
        }
    }
    EXPECT_NO_THROW(MercureRequest::build(QStringLiteral("http://127.0.0.1:9/m"), {"/a"}));
    EXPECT_NO_THROW(MercureRequest::build(QStringLiteral("http://localhost:9/m"), {"/a"}));
}

TEST(MercureRequest, SendsItsHeadersInOrderAndOnlyThoseItHas)
{
    using H = MercureRequest::Headers;
    const H base{{"Accept", "text/event-stream"},
                 {"Cache-Control", "no-cache"},
                 {"Keep-Alive", "timeout=5, max=1000"}};
    EXPECT_EQ(MercureRequest::headers(std::nullopt, std::nullopt), base);
    H all = base;
    all.append(qMakePair(QByteArray("Cookie"), QByteArray("a=1; ")));
    all.append(qMakePair(QByteArray("Last-Event-ID"), QByteArray("")));
    // Whether a header is sent depends on the optional and not on its text: an id that is present
    // but empty still gives an empty Last-Event-ID, while std::nullopt gives none.
    EXPECT_EQ(MercureRequest::headers(QByteArray("a=1; "), QString()), all);
}

TEST(ReconnectBackoff, DoublesUpToThirtySecondsAndStartsAgainAfterASuccess)
{
    ReconnectBackoff backoff({}, [] { return 0.5; });
    QList<int> waits;
    for (int i = 0; i < 7; ++i)
        waits.append(backoff.nextDelayMs());
    // Each wait doubles the one before. 16000 would lead to 32000, so the ceiling of 30000 takes
    // over and holds.
    EXPECT_EQ(waits, (QList<int>{1000, 2000, 4000, 8000, 16000, 30000, 30000}));
    backoff.reset();
    EXPECT_EQ(backoff.nextDelayMs(), 1000);

    // The jitter moves each wait by a fifth at most, never past the ceiling.
    ReconnectBackoff low({}, [] { return 0.0; });
    ReconnectBackoff high({}, [] { return 0.999; });
    EXPECT_EQ(low.nextDelayMs(), 800);
    // 0.999 falls just short of the full fifth, which would be 1200, hence the tolerance of one
    // millisecond.
    EXPECT_NEAR(high.nextDelayMs(), 1200, 1);
    // A fifth on top of 30000 would be 36000, so the ceiling has to apply after the jitter.
    for (int i = 0; i < 10; ++i)
        EXPECT_LE(high.nextDelayMs(), 30000);
}

TEST(ReconnectBackoff, TheHubsRetryReplacesTheFirstWaitWithinTheBounds)
{
    struct Case
    {
        const char *retry;
        QList<int> waits;
    };
    // From 5000 the waits double to 20000, and 40000 is cut to 30000. 60000 is over the ceiling
    // from the start. "1" is raised to the minimum, while "0" leaves the usual first wait of 1000.
    const Case cases[] = {
            {"5000", {5000, 10000, 20000, 30000}},
            {"60000", {30000, 30000}},
            // Would reconnect in a loop.
            {"1", {ReconnectBackoff::kMinimumRetryMs, 2 * ReconnectBackoff::kMinimumRetryMs}},
            {"0", {1000, 2000}},
            // Past 32 bits, and past 64.
            {"99999999999999", {30000, 30000}},
            {"99999999999999999999999999", {30000, 30000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.retry);
        const std::optional<qint64> retry = parseRetry(QString::fromLatin1(c.retry));
        // A number too large for 64 bits still has to give a value. If it were treated as no
        // number, the hub's long retry would be lost.
        ASSERT_TRUE(retry);
        ReconnectBackoff backoff({}, [] { return 0.5; });
        backoff.setStreamRetry(*retry);
        QList<int> waits;
        for (qsizetype i = 0; i < c.waits.size(); ++i)
            waits.append(backoff.nextDelayMs());
        EXPECT_EQ(waits, c.waits);
    }
}

TEST(ReconnectBackoff, AfterAnEndTheWaitIsNeverShorterThanTheReconnectionTime)
{
    ReconnectBackoff backoff({}, [] { return 0.0; });
    EXPECT_EQ(backoff.nextDelayAfterEndMs(), 1000);
    // With 0.0 each wait loses a fifth. The first, 800, is raised to the reconnection time of
    // 1000; the second, 2000 less a fifth, is 1600 and above it already.
    EXPECT_EQ(backoff.nextDelayAfterEndMs(), 1600);
    backoff.reset();
    backoff.setStreamRetry(4000);
    EXPECT_EQ(backoff.nextDelayAfterEndMs(), 4000);
    // A failure keeps its jitter both ways.
    backoff.reset();
    // The reset starts the row again but keeps the hub's 4000. Less a fifth that is 3200, and
    // after a failure it is not raised.
    EXPECT_EQ(backoff.nextDelayMs(), 3200);
}

TEST(HubCookie, OnlyTheCookiesTheHubsAddressMatchesAreSent)
{
    AppCookieJar jar;
    const QUrl api(QStringLiteral("https://api.example.com/api/auth/get_mercure_token"));
    // Without a Domain attribute the cookie belongs to api.example.com alone, while "b" is good
    // for other hosts of example.com too.
    jar.setCookiesFromUrl(QNetworkCookie::parseCookies("a=1; Path=/"), api);
    jar.setCookiesFromUrl(QNetworkCookie::parseCookies("b=2; Path=/; Domain=example.com"), api);
    jar.setCookiesFromUrl(QNetworkCookie::parseCookies("api_only=3; Path=/api"), api);
    jar.setCookiesFromUrl(QNetworkCookie::parseCookies("other=4; Path=/"),
                          QUrl(QStringLiteral("https://elsewhere.example.org/")));

    // Same host: its cookies for that path. Another host of the domain: the domain cookie only.
    EXPECT_EQ(getCookie(QUrl(QStringLiteral("https://api.example.com/.well-known/mercure")), jar),
              QByteArray("a=1; b=2; "));
    EXPECT_EQ(getCookie(QUrl(QStringLiteral("https://hub.example.com/.well-known/mercure")), jar),
              QByteArray("b=2; "));
    // No cookie matches, which gives std::nullopt and not an empty text, so that the request
    // carries no Cookie header.
    EXPECT_EQ(getCookie(QUrl(QStringLiteral("https://hub.elsewhere.net/m")), jar), std::nullopt);

    // A secure cookie never goes over plain HTTP.
    jar.setCookiesFromUrl(QNetworkCookie::parseCookies("s=5; Path=/; Secure"),
                          QUrl(QStringLiteral("https://127.0.0.1/")));
    // Host and path both match here, so it is the Secure attribute that holds the cookie back. The
    // case can occur, as a hub on this machine may be reached over plain HTTP.
    EXPECT_EQ(getCookie(QUrl(QStringLiteral("http://127.0.0.1/m")), jar), std::nullopt);
}

} // namespace
