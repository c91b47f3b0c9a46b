/*
 * Checks server-sent event streams from both ends: the stream object a route handler receives and
 * the bytes a Qt client reads. The fixture's handler sends a greeting and keeps the stream, so a
 * test can go on sending after the handler has returned. Each test subscribes and waits for that
 * greeting first, because `stream` is null until the handler has run.
 */
#include "fake_server/client_helpers.h"
#include "support/fake_server/fake_server.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace tarvik::testing;

namespace {

class FakeServerSseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        server.sseRoute("/.well-known/mercure",
                        [this](const RecordedRequest &, std::shared_ptr<SseStream> s) {
                            s->send("hello");
                            stream = std::move(s);
                        });
    }

    // Opens the stream and collects what arrives.
    QNetworkReply *subscribe()
    {
        QNetworkReply *reply = nam.get(QNetworkRequest(
                QUrl(server.baseUrl().toString() + "/.well-known/mercure?topic=a&topic=b")));
        // Reading here empties the reply, so the event text has to be looked up in `received`, not
        // in the reply afterwards.
        QObject::connect(reply, &QNetworkReply::readyRead, reply,
                         [this, reply] { received += reply->readAll(); });
        return reply;
    }

    bool waitForText(const QByteArray &text)
    {
        return FakeServer::waitUntil([&] { return received.contains(text); });
    }

    FakeServer server;
    QNetworkAccessManager nam;
    std::shared_ptr<SseStream> stream;
    QByteArray received;
};

TEST_F(FakeServerSseTest, EventsArriveInOrderAndCloseEndsTheAnswer)
{
    QNetworkReply *reply = subscribe();
    ASSERT_TRUE(waitForText("data: hello\n\n"));
    ASSERT_TRUE(stream && stream->isOpen());
    EXPECT_EQ(reply->header(QNetworkRequest::ContentTypeHeader).toString(), "text/event-stream");
    EXPECT_EQ(server.lastRequest().queryValues("topic"), QStringList({"a", "b"}));

    stream->send("{\"n\":1}", "update", "urn:1");
    stream->send("two\nlines");
    ASSERT_TRUE(waitForText("data: lines\n\n"));
    // A text with a line end becomes two data lines of one event, and the blank line ends the
    // event.
    EXPECT_EQ(received,
              "data: hello\n\n"
              "id: urn:1\nevent: update\ndata: {\"n\":1}\n\n"
              "data: two\ndata: lines\n\n");

    stream->close();
    EXPECT_FALSE(stream->isOpen());
    const ClientResult r = finish(reply);
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.error, QNetworkReply::NoError);
    EXPECT_EQ(r.status, 200);
    stream->send("after close is ignored");
}

TEST_F(FakeServerSseTest, ClientDisconnectClosesTheStream)
{
    QNetworkReply *reply = subscribe();
    ASSERT_TRUE(waitForText("data: hello\n\n"));
    ASSERT_TRUE(stream->isOpen());
    reply->abort();
    reply->deleteLater();
    // The server notices the lost connection only while events are processed, so the state is
    // polled instead of checked at once.
    EXPECT_TRUE(FakeServer::waitUntil([this] { return !stream->isOpen(); }));
    stream->send("nobody listens");
    stream->close();
}

TEST_F(FakeServerSseTest, StreamOutlivesItsServerSafely)
{
    QNetworkReply *reply = subscribe();
    ASSERT_TRUE(waitForText("data: hello\n\n"));
    // The test's shared pointer keeps the stream object alive past this call, so a late send or
    // close must do nothing harmful.
    server.close();
    EXPECT_FALSE(stream->isOpen());
    stream->send("late");
    stream->close();
    EXPECT_TRUE(finish(reply).finished);
}

} // namespace
