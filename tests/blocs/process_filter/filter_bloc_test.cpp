/*
 * Runs the filter bloc and the user settings bloc against a local fake server to check which
 * filter groups a board shows and how a chosen filter is saved. The fixture joins server, client,
 * repositories and blocs; a test sets routes, adds an event, waits for the bloc to be idle and
 * reads its state. Some checks read the state before that wait, to see what the bloc does while
 * the answer is still due. The settings tests follow a choice from the loaded settings to the
 * request body and back to the state after a success, a refusal or a lost network.
 */
#include "blocs/process_filter/filter_bloc.h"

#include "config/api_client.h"
#include "core/async.h"
#include "core/json.h"
#include "repositories/filter_repository.h"
#include "repositories/user_setting_repository.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace tarvik::testing {

namespace {

const char kGroups14[] = R"([{"id":3,"libelle":"Ouverts","tableau":14}])";

// Both boards are asked on the same path, so only this query lets a route give each its own
// answer.
QUrlQuery boardQuery(qint64 board)
{
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("tableauId"), QString::number(board));
    return q;
}

// Turns a fixed answer into a handler for the routes matched by query. The answer is captured by
// value because the handler is called long after this function has returned.
FakeServer::Handler answering(FakeAnswer answer)
{
    return [answer](const RecordedRequest &) {
        return answer;
    };
}

// The choices of all boards as compact JSON, so the order of the boards is compared too; a null
// setting reads as "null".
QByteArray filtersOf(const UserSettingBloc &bloc)
{
    return toJson(bloc.state().data.value("process_filter"));
}

} // namespace

class ProcessFilterBlocTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // If the server cannot listen, the fatal assertion ends the set-up and the test body does
        // not run.
        ASSERT_TRUE(server.listen());
        pointClientAt(client, server.baseUrl());
    }
    void TearDown() override
    {
        // Waits for both blocs, so that no request is still under way when the members are
        // destroyed.
        runSync(filters.idle());
        runSync(settings.idle());
    }

    // Members are built in this order and destroyed in reverse: the blocs go before their
    // repositories, and those before the client and the server.
    FakeServer server;
    ApiClient client;
    FilterRepository filterRepository{client};
    UserSettingRepository settingRepository{client};
    FilterBloc filters{filterRepository};
    UserSettingBloc settings{settingRepository};
};

TEST_F(ProcessFilterBlocTest, AnotherBoardsGroupsAreNeverShownForThisBoard)
{
    server.route("GET", "/api/v2/filtre/get", boardQuery(14),
                 answering(FakeAnswer::json(QByteArray(kGroups14))));
    server.route("GET", "/api/v2/filtre/get", boardQuery(15),
                 answering(FakeAnswer::json(QByteArray("{}"), 500)));
    filters.add(FilterGetEvent{14});
    runSync(filters.idle());
    ASSERT_EQ(filters.state().status, StatusEnum::success);
    EXPECT_EQ(filterGroupsOf(filters.state(), 14).size(), 1);
    EXPECT_TRUE(filterGroupsOf(filters.state(), 15).isEmpty());

    // Board 15's groups cannot be fetched: board 14's are gone, not shown as 15's.
    filters.add(FilterGetEvent{15});
    // Read before the wait, so the old groups must go as soon as the event is added, not when the
    // answer comes.
    EXPECT_TRUE(filters.state().data.isEmpty()) << "cleared while board 15's are asked";
    runSync(filters.idle());
    EXPECT_EQ(filters.state().status, StatusEnum::error);
    // The state already names board 15 although its load failed, so a later load of 14 counts as a
    // change of board.
    EXPECT_EQ(filters.state().tableauId, 15);
    EXPECT_TRUE(filterGroupsOf(filters.state(), 15).isEmpty());

    // The same board again keeps its list while it reloads and when the reload fails.
    filters.add(FilterGetEvent{14});
    runSync(filters.idle());
    server.route("GET", "/api/v2/filtre/get", boardQuery(14),
                 answering(FakeAnswer::json(QByteArray("{}"), 500)));
    filters.add(FilterGetEvent{14});
    // Also read before the answer: a reload of the same board does not clear the list first.
    EXPECT_EQ(filters.state().data.size(), 1);
    runSync(filters.idle());
    EXPECT_EQ(filters.state().status, StatusEnum::error);
    EXPECT_EQ(filterGroupsOf(filters.state(), 14).size(), 1);
}

TEST_F(ProcessFilterBlocTest, AChoiceIsSavedUnderItsBoard)
{
    // Board 15's choice and the theme are there to show that saving a choice for board 14 leaves
    // the rest of the settings alone.
    server.route(
            "GET", "/api/utilisateur/settings",
            FakeAnswer::json(QByteArray(R"({"process_filter":{"15":[{"id":1}]},"theme":"x"})")));
    server.route("POST", "/api/utilisateur/save_setting", FakeAnswer::json(QByteArray("{}")));
    settings.add(GetUserSettingEvent{});
    runSync(settings.idle());
    ASSERT_EQ(settings.state().status, StatusEnum::success);

    const ValueList choice{jsonValue(R"({"id":3,"libelle":"Ouverts"})")};
    settings.add(UpdateUserSettingFilterEvent{14, choice});
    runSync(settings.idle());
    EXPECT_EQ(settings.state().status, StatusEnum::success);
    EXPECT_EQ(filtersOf(settings), R"({"15":[{"id":1}],"14":[{"id":3,"libelle":"Ouverts"}]})");
    EXPECT_EQ(settings.state().data.value("theme").toText(), "x");
    // The request carries the choices of both boards under one key, not just the new one. Board 14
    // comes after 15 because it was added last.
    EXPECT_EQ(
            server.lastRequest().body,
            R"({"key":"process_filter","value":{"15":[{"id":1}],"14":[{"id":3,"libelle":"Ouverts"}]}})");
    EXPECT_EQ(toJson(selectSavedFilterId(settings, 14)), "3");
}

TEST_F(ProcessFilterBlocTest, ARefusedChoiceGivesWayToTheSavedOneAndAnUnsentOneStays)
{
    const ValueList choice{jsonValue(R"({"id":3,"libelle":"Ouverts"})")};
    struct Case
    {
        const char *saved; // the settings' "process_filter" before the choice
        bool reachable;
        const char *after;
        // Counts refusals by the server only: 1 after the 403, 0 when the server was not reached.
        int refusals;
    };
    // In the third row the saved id 1 comes back after the refusal of id 3; in the last row id 3
    // replaces it, as no server said no.
    const Case cases[] = {
            // Nothing saved yet: the choice enters only once the server has it.
            {"null", true, "null", 1},
            {R"({"15":[{"id":1}]})", true, R"({"15":[{"id":1}]})", 1},
            {R"({"14":[{"id":1}]})", true, R"({"14":[{"id":1}]})", 1},
            // Without a network the choice stays on the device.
            {R"({"14":[{"id":1}]})", false, R"({"14":[{"id":3,"libelle":"Ouverts"}]})", 0},
    };
    server.route("POST", "/api/utilisateur/save_setting", FakeAnswer::json(QByteArray("{}"), 403));
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.saved) + (c.reachable ? "" : ", unreachable"));
        // A client and bloc of its own for each case, so the refusal count starts at zero and no
        // earlier choice is held.
        ApiClient caseClient;
        pointClientAt(caseClient, server.baseUrl());
        UserSettingRepository repository{caseClient};
        UserSettingBloc bloc{repository};
        server.route("GET", "/api/utilisateur/settings",
                     FakeAnswer::json(QByteArray(R"({"process_filter":)") + c.saved + "}"));
        bloc.add(GetUserSettingEvent{});
        runSync(bloc.idle());
        // Cut off only after the settings are loaded, so that the save is the one request that
        // fails.
        if (!c.reachable)
            pointClientAt(caseClient, unreachableBaseUrl());
        bloc.add(UpdateUserSettingFilterEvent{14, choice});
        runSync(bloc.idle());
        // Both failures give the same status; only the refusal count tells a refused choice from
        // an unsent one.
        EXPECT_EQ(bloc.state().status, StatusEnum::error);
        EXPECT_EQ(filtersOf(bloc), c.after);
        EXPECT_EQ(bloc.state().refusedFilterChoices, c.refusals);
    }
}

} // namespace tarvik::testing
