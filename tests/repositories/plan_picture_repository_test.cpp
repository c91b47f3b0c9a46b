// Plan pictures kept on the device: the copy serves a plan when the server cannot, never one the
// server says is gone or refused.

#include "config/api_client.h"
#include "repositories/plan_picture_repository.h"

#include "server_request_cases.h"

#include <QTemporaryDir>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

FakeAnswer noAnswer()
{
    FakeAnswer a;
    a.closeWithoutAnswer = true;
    return a;
}

class PlanPictureRepositoryTest : public ServerTest
{
protected:
    QString address() const { return server.baseUrl().toString() + QStringLiteral("/plans/a.png"); }
    QByteArray fetch()
    {
        PlanPictureRepository pictures(client, folder.path());
        return runSync(pictures.fetch(address()));
    }

    QTemporaryDir folder;
};

TEST_F(PlanPictureRepositoryTest, TheKeptCopyServesOnlyWhenTheServerCannot)
{
    route("GET", "/plans/a.png", FakeAnswer::text("first"));
    EXPECT_EQ(fetch(), "first");

    struct Case
    {
        const char *name;
        FakeAnswer answer;
        const char *expected; // none: the fetch throws
    };
    const QList<Case> cases{
            {"a newer picture replaces the copy", FakeAnswer::text("second"), "second"},
            {"no network", noAnswer(), "second"},
            {"a failing server", FakeAnswer::empty(503), "second"},
            {"a plan gone", FakeAnswer::empty(404), nullptr},
            {"a plan refused", FakeAnswer::empty(403), nullptr},
            {"an empty picture", FakeAnswer::text(""), "second"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRoutes();
        route("GET", "/plans/a.png", c.answer);
        if (c.expected)
            EXPECT_EQ(fetch(), c.expected);
        else
            EXPECT_ANY_THROW(fetch());
    }
}

TEST_F(PlanPictureRepositoryTest, PrecachedOnceAndClearedAtLogout)
{
    route("GET", "/plans/a.png", FakeAnswer::text("kept"));
    PlanPictureRepository pictures(client, folder.path());
    runSync(pictures.precache(address()));
    EXPECT_TRUE(pictures.has(address()));
    // Kept already: not asked for again.
    runSync(pictures.precache(address()));
    EXPECT_EQ(server.requestsTo(QStringLiteral("/plans/a.png")).size(), 1);

    server.clearRoutes();
    route("GET", "/plans/b.png", noAnswer());
    // Offline, a plan never had has nothing to show.
    EXPECT_ANY_THROW(
            runSync(pictures.fetch(server.baseUrl().toString() + QStringLiteral("/plans/b.png"))));
    // Another server's picture is not the company's to keep.
    EXPECT_ANY_THROW(runSync(pictures.fetch(QStringLiteral("https://elsewhere.example/a.png"))));
    pictures.clear();
    EXPECT_FALSE(pictures.has(address()));
}

} // namespace
