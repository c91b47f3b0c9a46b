/*
 * Drives the two-factor bloc against a fake HTTP server and checks both the statuses it passes
 * through and the requests it sends. The fixture sends one event at a time and waits for the bloc
 * to go idle, so an expectation reads a settled state. A listener on the changed signal adds each
 * status to a shared list, which the table test empties just before the submit it measures. A
 * route must be set before the event that calls it, and setting it again replaces the answer for
 * the next event.
 */
#include "blocs/two_fa/two_fa_bloc.h"

#include "../repositories/server_request_cases.h"
#include "repositories/two_fa_repository.h"

using namespace tarvik;
using namespace tarvik::testing;

namespace {

class TwoFaBlocTest : public ServerTest
{
protected:
    // Moves the event into the bloc and runs the event loop until the bloc is idle, so a test can
    // read the state on its next line.
    void send(auto event)
    {
        bloc.add(std::move(event));
        runSync(bloc.idle());
    }
    std::vector<StatusEnum> statuses() const { return seen; }

    void SetUp() override
    {
        ServerTest::SetUp();
        // The listener stays connected for the whole test, so statuses from preparing events land
        // in the list too.
        QObject::connect(&bloc, &StateHolderBase::changed,
                         [this] { seen.push_back(bloc.state().status); });
    }

    // Order matters here: the bloc is built from the repository and the repository from the base
    // class's client, so each goes away before what it was built from.
    TwoFaRepository repository{client};
    TwoFaBloc bloc{repository};
    std::vector<StatusEnum> seen;
};

TEST_F(TwoFaBlocTest, CodeChecks)
{
    struct Row
    {
        const char *name;
        const char *code;
        FakeAnswer answer;
        StatusEnum expected;
        int requests;
    };
    // Success needs both status 200 and a true flag: 202 with the flag ends in codeError, while
    // 200 without it ends in error.
    const QList<Row> rows = {
            {"five digits: no request", "12345", jsonAnswer("{}"), StatusEnum::codeError, 0},
            {"accepted", "123456", jsonAnswer(R"({"isSuccess":true})"), StatusEnum::codeSuccess, 1},
            {"refused by the answer", "123456", jsonAnswer(R"({"isSuccess":false})"),
             StatusEnum::codeError, 1},
            {"other success status", "123456", jsonAnswer(R"({"isSuccess":true})", 202),
             StatusEnum::codeError, 1},
            {"200 without the flag", "123456", jsonAnswer("{}"), StatusEnum::error, 1},
            {"refused by status", "123456", jsonAnswer("{}", 403), StatusEnum::error, 1},
    };
    send(TwoFaSaveAuthTypeEvent{"sms", {"sms", "authenticator"}, true});
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        server.clearRequests();
        server.route("PUT", "/api/auth/mobile/2fa/check", row.answer);
        send(TwoFaSaveCodeEvent{QString::fromLatin1(row.code)});
        // Saving a code can change the state by itself, so the list is emptied after it and holds
        // just what the submit emits.
        seen.clear();
        send(TwoFaSubmitEvent{});
        // Even the five-digit code passes through loading, though it sends nothing.
        EXPECT_EQ(seen, (std::vector<StatusEnum>{StatusEnum::loading, row.expected}));
        // A wrong count ends the test here, before lastRequest is read with nothing sent.
        ASSERT_EQ(server.requests().size(), row.requests);
        if (row.requests) {
            EXPECT_EQ(server.lastRequest().body,
                      QByteArray(R"({"code":")") + row.code + R"(","authType":"sms"})");
        }
    }
}

TEST_F(TwoFaBlocTest, TypingAgainClearsARefusedCodesError)
{
    server.route("PUT", "/api/auth/mobile/2fa/check", jsonAnswer(R"({"isSuccess":false})"));
    send(TwoFaSaveAuthTypeEvent{"sms", {"sms"}, true});
    send(TwoFaSaveCodeEvent{QStringLiteral("123456")});
    send(TwoFaSubmitEvent{});
    ASSERT_EQ(bloc.state().status, StatusEnum::codeError);
    send(TwoFaSaveCodeEvent{QStringLiteral("123456")});
    EXPECT_EQ(bloc.state().status, StatusEnum::codeError) << "the same code: nothing typed";
    send(TwoFaSaveCodeEvent{QStringLiteral("12345")});
    EXPECT_EQ(bloc.state().status, StatusEnum::unknown);
}

TEST_F(TwoFaBlocTest, PhoneIsSavedOnlyOnCreated)
{
    // The phone is added once and applied three times: 201 saves it, 200 counts as a refusal and
    // 500 as an error.
    send(TwoFaAddPhoneEvent{"+33 6"});
    route("PUT", "/api/auth/update_phone", jsonAnswer("{}", 201));
    send(TwoFaApplyPhoneEvent{});
    EXPECT_EQ(bloc.state().status, StatusEnum::codeSuccess);
    EXPECT_EQ(server.lastRequest().body, R"({"phone":"+33 6"})");
    route("PUT", "/api/auth/update_phone", jsonAnswer("{}", 200));
    send(TwoFaApplyPhoneEvent{});
    EXPECT_EQ(bloc.state().status, StatusEnum::codeError);
    route("PUT", "/api/auth/update_phone", jsonAnswer("{}", 500));
    send(TwoFaApplyPhoneEvent{});
    EXPECT_EQ(bloc.state().status, StatusEnum::error);
}

TEST_F(TwoFaBlocTest, SwitchingFactorAsksForAnSmsOnlyWhenSwitchingToSms)
{
    route("PUT", "/api/auth/mobile/2fa/switch_auth", jsonAnswer("{}"));
    route("GET", "/api/auth/mobile/2fa/send_code", jsonAnswer("{}"));
    send(TwoFaSaveAuthTypeEvent{"sms", {}, true});
    // Turned off first, so that the check below proves the switch sets it back to true.
    send(TwoFaSaveRememberEvent{false});
    send(TwoFaSwitchOptionEvent{});
    EXPECT_EQ(bloc.state().authType, "authenticator");
    EXPECT_EQ(bloc.state().status, StatusEnum::success);
    EXPECT_TRUE(bloc.state().isRemember);
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.lastRequest().body, R"({"authType":"authenticator"})");

    send(TwoFaSwitchOptionEvent{});
    EXPECT_EQ(bloc.state().authType, "sms");
    // The SMS request may still be under way when the bloc is idle, hence the wait. The three
    // requests are the first switch, the second switch and send_code.
    EXPECT_TRUE(server.waitForRequests(3));
    EXPECT_EQ(server.requests()[1].body, R"({"authType":"sms"})");
    EXPECT_EQ(server.requests()[2].path, "/api/auth/mobile/2fa/send_code");

    // A 204 is not accepted as a switch, and the type stays as it was.
    route("PUT", "/api/auth/mobile/2fa/switch_auth", jsonAnswer("{}", 204));
    send(TwoFaSwitchOptionEvent{});
    EXPECT_EQ(bloc.state().status, StatusEnum::error);
    EXPECT_EQ(bloc.state().authType, "sms");
}

TEST_F(TwoFaBlocTest, NewEpisodeClearsTheCodeAndTicksBothChoices)
{
    send(TwoFaSaveCodeEvent{"12"});
    send(TwoFaSaveTrustDeviceEvent{false});
    send(TwoFaSaveAuthTypeEvent{"authenticator", {"authenticator"}, false});
    // The state is compared whole, so a leftover code "12" or a false trust choice fails the test.
    EXPECT_EQ(bloc.state(),
              (TwoFaState{StatusEnum::unknown,
                          "authenticator",
                          {"authenticator"},
                          "",
                          true,
                          true,
                          false,
                          ""}));
    send(TwoFaAddPhoneEvent{"1"});
    send(TwoFaResetEvent{});
    EXPECT_EQ(bloc.state(), (TwoFaState{StatusEnum::unknown, "", {}, "", true, true, false, ""}));
}

} // namespace
