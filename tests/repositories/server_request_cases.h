#pragma once

// The fake company server behind the test's own client, and a table runner that checks the exact
// request one repository call sends (method, target with its raw query, JSON body bytes).

#include "config/api_client.h"
#include "core/async.h"
#include "repositories/answer_shapes.h"
#include "support/fake_server/fake_server.h"

#include <gtest/gtest.h>

#include <functional>

namespace tarvik::testing {

struct RequestCase
{
    const char *name;
    QByteArray method;
    QString path; // the route, without query
    FakeAnswer answer;
    // Makes the call and checks its result.
    std::function<void()> call;
    QByteArray target; // as sent, query included
    QByteArray body = {}; // JSON text; not checked when empty
};

class ServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        client.clearHooks();
        client.setBaseUrl(server.baseUrl());
    }

    void route(const QByteArray &method, const QString &path, FakeAnswer answer)
    {
        server.route(method, path, std::move(answer));
    }

    void runCases(const QList<RequestCase> &cases)
    {
        for (const RequestCase &c : cases) {
            SCOPED_TRACE(c.name);
            server.clearRoutes();
            server.clearRequests();
            server.route(c.method, c.path, c.answer);
            c.call();
            ASSERT_EQ(server.requests().size(), 1);
            const RecordedRequest &sent = server.lastRequest();
            EXPECT_EQ(sent.method, c.method);
            EXPECT_EQ(sent.rawTarget, c.target);
            if (!c.body.isEmpty()) {
                EXPECT_EQ(sent.body, c.body);
            }
        }
    }

    FakeServer server;
    // What the repositories under test send through.
    ApiClient client;
};

// JSON text as the answer's body (a plain literal would be ambiguous with a JSON value).
inline FakeAnswer jsonAnswer(const QByteArray &text, int status = 200)
{
    return FakeAnswer::json(text, status);
}

// The message of what `fn` throws, or "(nothing thrown)".
template<class Fn>
std::string thrownMessage(Fn &&fn)
{
    try {
        fn();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "(nothing thrown)";
}

} // namespace tarvik::testing
