/*
 * Drives sign-in, sign-out and probe calls of the repository against a fake server and a scripted
 * identity provider, then compares the requests sent, the statuses heard and the records left in
 * storage. The decision table goes row by row through run(), which resets the shared fixture
 * before a row's own setup, so a row does not depend on the one before it. The later tests set
 * their own routes and stored records. Statuses and storage changes may arrive after a call has
 * ended, so expected changes are polled for, and several checks that something stays the same
 * first wait a short while.
 */
#include "auth_fixture.h"
#include "support/log_capture.h"

#include <QTemporaryDir>

#include <functional>

using namespace tarvik;
using namespace tarvik::testing;
using S = AuthenticationStatus;

namespace {

// Storage key of the remembered user's JSON record. Tests both seed and read it directly, so it
// must equal the key the repository uses.
const char *const kRemember = "remember_me_TEST";

// One sign-in attempt: what the user check answers, what is stored beforehand, and what must come
// out. Rows are filled by position and leave out trailing fields, so a new field belongs at the
// end with a default.
struct DecisionRow
{
    // Shown through SCOPED_TRACE, so a failed check inside run() tells which row it belongs to.
    const char *name;
    QByteArray answer; // the user check's JSON; empty: the server cannot be reached
    int answerStatus = 200;
    // Runs after the default routes are set and before the user check's route, so it can replace
    // the answer of /login but not that of the user check.
    std::function<void(AuthTest &)> before = {};
    QStringList requests = {}; // after the user check
    std::vector<S> statuses = {};
    // True when validate must throw. This is separate from the status: a failed attempt both
    // throws and reports unknown.
    bool fails = false;
    std::function<void(AuthTest &)> after = {};
    // The password typed. The last row passes an empty one, which equals the empty password stored
    // after a single sign-on and must still not open an offline session.
    const char *password = "pw";
};

// Turns a DecisionRow into one validate call with its checks. Rows share one fixture, so run() has
// to undo whatever an earlier row left behind.
class AuthenticationRepositoryTest : public AuthTest
{
protected:
    void run(const DecisionRow &row)
    {
        SCOPED_TRACE(row.name);
        server.clearRoutes();
        server.clearRequests();
        statuses.clear();
        runSync(secure.remove(QString::fromLatin1(kRemember)));
        for (const char *k :
             {"auth_user", "trusted_device", "trusted_account", "accessToken", "idToken",
              "refreshToken", "tokenType", "email", "authType", "samlToken"})
            runSync(secure.remove(QString::fromLatin1(k)));
        // A fresh script also sets the browser run count and the list of opened windows back to
        // their start, which the rows compare with exact numbers.
        sso = ScriptedSingleSignOn{};
        sso.openIdSet = freshTokenSet(QStringLiteral("ana@x.test"));
        sso.samlToken = QStringLiteral("saml tok&1");
        // An earlier offline row may have left the client pointing at the unreachable address.
        client.setBaseUrl(server.baseUrl());
        server.route("POST", "/login", FakeAnswer::json(QByteArray("{}")));
        server.route("POST", "/login/social", FakeAnswer::json(QByteArray("{}")));
        server.route("GET", "/saml/auth", FakeAnswer::json(QByteArray(R"({"mail":"ana@x.test"})")));
        if (row.before)
            row.before(*this);
        // Comes after the row's setup, which only touches storage, routes and the script. An empty
        // answer means no connection at all, not an empty reply.
        if (row.answer.isEmpty())
            serverUnreachable();
        else
            server.route("POST", "/api/auth/validate_user",
                         FakeAnswer::json(row.answer, row.answerStatus));

        bool threw = false;
        try {
            runSync(repository.validate(QStringLiteral("ana@x.test"),
                                        QString::fromUtf8(row.password)));
        } catch (const std::exception &) {
            threw = true;
        }
        // Compared in both directions: a row that should succeed fails here if validate throws,
        // and the reverse.
        EXPECT_EQ(threw, row.fails);
        // The result is not checked, because the comparison of the lists below shows what is
        // missing. With no expected status this returns at once.
        waitForStatuses(int(row.statuses.size()));
        QStringList expected = row.requests;
        // Rows list only what follows the user check. An offline row gets no such entry, since its
        // request cannot reach the fake server.
        if (!row.answer.isEmpty())
            expected.prepend(QStringLiteral("POST /api/auth/validate_user"));
        // Waits for at least the expected number of requests; the exact comparison that follows
        // then catches extra, missing or reordered ones.
        EXPECT_TRUE(
                FakeServer::waitUntil([&] { return server.requests().size() >= expected.size(); }));
        EXPECT_EQ(paths(), expected);
        EXPECT_EQ(statuses, row.statuses);
        if (!row.answer.isEmpty()) {
            EXPECT_EQ(server.requestsTo("/api/auth/validate_user").value(0).body,
                      QStringLiteral(R"({"username":"ana@x.test","password":"%1"})")
                              .arg(QString::fromUtf8(row.password))
                              .toUtf8());
        }
        if (row.after)
            row.after(*this);
    }
};

// Stores ana as the remembered user with the password "pw", the one the rows type by default.
// isDARemember is the choice to skip the second factor; %1 becomes a bare true or false, so the
// record holds a JSON boolean and not a string.
void rememberAna(AuthTest &t, bool isDARemember)
{
    t.store(QString::fromLatin1(kRemember),
            QStringLiteral(R"({"username":"ana@x.test","password":"pw","isDA":true,)"
                           R"("isDARemember":%1,"isRememberChecked":false})")
                    .arg(isDARemember ? "true" : "false"));
}

TEST_F(AuthenticationRepositoryTest, SignInDecisionTable)
{
    // The user check's JSON picks the path: openid or saml go to single sign-on, another factor
    // may ask for a code, and an empty authTypes leads to the password sign-in.
    const QList<DecisionRow> rows = {
            {"no second factor: records dropped, password sign-in",
             R"({"authTypes":[]})",
             200,
             [](AuthTest &t) {
                 // All three records carry a second factor choice from earlier. The remembered one
                 // also has another password, so the check below proves that it is rewritten and
                 // not just kept.
                 t.store("auth_user", R"({"authType":"sms"})");
                 t.store("trusted_device", R"({"username":"ana@x.test"})");
                 t.store(kRemember,
                         R"({"username":"ana@x.test","password":"old","isDA":true,)"
                         R"("isDARemember":true,"isRememberChecked":true})");
             },
             {"POST /login"},
             {S::authenticated},
             false,
             [](AuthTest &t) {
                 // With no second factor the pending and trusted records go, and the remembered
                 // record takes the new password with its three flags back to false.
                 EXPECT_FALSE(t.stored("auth_user"));
                 EXPECT_FALSE(t.stored("trusted_device"));
                 EXPECT_EQ(t.stored(kRemember),
                           R"({"username":"ana@x.test","password":"pw","isDA":false,)"
                           R"("isDARemember":false,"isRememberChecked":false})");
                 EXPECT_EQ(t.server.requestsTo("/login")[0].body,
                           R"({"login":"ana@x.test","password":"pw","navigation_type":"app"})");
             }},
            {"refused user check",
             R"({"message":"no"})",
             401,
             [](AuthTest &t) { rememberAna(t, false); },
             {},
             {S::unknown},
             true,
             [](AuthTest &t) {
                 // Polled, because the removal may still be under way when validate has thrown.
                 EXPECT_TRUE(FakeServer::waitUntil([&] { return !t.stored(kRemember); }));
             }},
            {"user check without an object", "[1]", 200, {}, {}, {S::unknown}, true},
            // The attempt ends with the refusal: no spinner waits for a sign-in that failed.
            {"refused password sign-in",
             R"({})",
             200,
             [](AuthTest &t) {
                 // Replaces the default 200 of /login, so the user check passes and only the
                 // password sign-in is refused.
                 t.server.route("POST", "/login", FakeAnswer::json(QByteArray("{}"), 403));
             },
             {"POST /login"},
             {S::unknown},
             true},
            {"openid, nothing stored: a fresh sign-in posts the tenant",
             R"({"authTypes":["saml","openid"]})",
             200,
             [](AuthTest &t) {
                 // The remembered record belongs to bob and has his password and ticked choices,
                 // so anything carried over to ana would show in the exact comparison below.
                 t.store("auth_user", "{}");
                 t.store(kRemember,
                         R"({"username":"bob","password":"secret","isDA":true,)"
                         R"("isDARemember":true,"isRememberChecked":true})");
             },
             {"POST /login/social"},
             {S::authenticated},
             false,
             [](AuthTest &t) {
                 // With both saml and openid on offer, openid is taken: the browser runs once and
                 // the token set goes to /login/social.
                 EXPECT_EQ(t.sso.openIdRuns, 1);
                 EXPECT_FALSE(t.stored("auth_user"));
                 EXPECT_EQ(t.server.requestsTo("/login/social")[0].body,
                           R"({"accessToken":"acc","idToken":"idt","tokenType":"Bearer",)"
                           R"("refreshToken":"ref","tenantId":"ten","email":"ana@x.test",)"
                           R"("navigation_type":"app","loginType":"microsoft"})");
                 // Nothing of the previous user survives a single sign-on.
                 EXPECT_EQ(t.stored(kRemember),
                           R"({"username":"ana@x.test","password":"","isDA":false,)"
                           R"("isDARemember":false,"isRememberChecked":false})");
             }},
            {"openid, own stored set reposted without a browser",
             R"({"authTypes":["openid"]})",
             200,
             [](AuthTest &t) {
                 runSync(t.records.setToken(freshTokenSet(QStringLiteral("Ana@x.test"))));
                 t.sso.openIdSet.reset();
             },
             {"POST /login/social"},
             {S::authenticated},
             false,
             [](AuthTest &t) {
                 // A reposted set differs from a fresh one: it carries authType and has no
                 // tenantId, although the set handed to setToken had one.
                 EXPECT_EQ(t.sso.openIdRuns, 0);
                 const QByteArray body = t.server.requestsTo("/login/social")[0].body;
                 EXPECT_TRUE(body.contains(R"("authType":"openid")"));
                 EXPECT_FALSE(body.contains("tenantId"));
             }},
            {"openid, another user's stored set is not used",
             R"({"authTypes":["openid"]})",
             200,
             [](AuthTest &t) {
                 // The stored tokens are bob's while ana signs in. Posting them would open a
                 // session for the wrong user, so the browser must run.
                 runSync(t.records.setToken(freshTokenSet(QStringLiteral("bob@x.test"))));
             },
             {"POST /login/social"},
             {S::authenticated},
             false,
             [](AuthTest &t) {
                 EXPECT_EQ(t.sso.openIdRuns, 1);
                 EXPECT_TRUE(t.server.requestsTo("/login/social")[0].body.contains("ana@x.test"));
             }},
            {"openid, refused set is dropped",
             R"({"authTypes":["openid"]})",
             200,
             [](AuthTest &t) {
                 // A usable set of the same user, so it is reposted without a browser; the 401
                 // then has to remove it, or the next attempt would post the same refused tokens
                 // again.
                 runSync(t.records.setToken(freshTokenSet(QStringLiteral("ana@x.test"))));
                 t.server.route("POST", "/login/social", FakeAnswer::json(QByteArray("{}"), 401));
             },
             {"POST /login/social"},
             {S::unknown},
             true,
             [](AuthTest &t) {
                 EXPECT_TRUE(FakeServer::waitUntil([&] { return !t.stored("accessToken"); }));
             }},
            {"openid, browser sign-in fails",
             R"({"authTypes":["openid"]})",
             200,
             [](AuthTest &t) { t.sso.openIdSet.reset(); },
             {},
             {S::unknown},
             true},
            {"saml through the window, values encoded",
             R"({"authTypes":["saml"],"idp":"corp idp"})",
             200,
             {},
             {"GET /saml/auth?access_token=saml%20tok%261&idp=corp%20idp"},
             {S::authenticated},
             false,
             [](AuthTest &t) {
                 // Stops this row's checks when no window was opened, since the lines below index
                 // the first entry.
                 ASSERT_EQ(t.sso.windows.size(), 1);
                 // FullyEncoded keeps the space of "corp idp" visible as %20. In the request above
                 // the token "saml tok&1" becomes saml%20tok%261; a bare & would have cut the
                 // token short and begun another parameter.
                 EXPECT_EQ(t.sso.windows[0].first.toString(QUrl::FullyEncoded),
                           t.server.baseUrl().toString() + "/saml/login?idp=corp%20idp");
                 EXPECT_EQ(t.sso.windows[0].second, t.server.baseUrl().toString() + "/app");
                 // Once the token can be read, the authType and the remembered record are read
                 // without further waiting, so the repository must have written them by then.
                 EXPECT_TRUE(
                         FakeServer::waitUntil([&] { return t.stored("samlToken").has_value(); }));
                 EXPECT_EQ(t.stored("authType"), "saml");
                 EXPECT_EQ(t.stored(kRemember),
                           R"({"username":"ana@x.test","password":"","isDA":false,)"
                           R"("isDARemember":false,"isRememberChecked":false})");
             }},
            {"saml, stored token reused",
             R"({"authTypes":["saml"],"idp":"i"})",
             200,
             [](AuthTest &t) { t.store("samlToken", "kept"); },
             {"GET /saml/auth?access_token=kept&idp=i"},
             {S::authenticated},
             false,
             [](AuthTest &t) {
                 // No window may open: the token in the request is "kept" from storage, not the
                 // one in the script.
                 EXPECT_TRUE(t.sso.windows.isEmpty());
             }},
            {"saml, refused stored token is dropped",
             R"({"authTypes":["saml"],"idp":"i"})",
             200,
             [](AuthTest &t) {
                 // Both entries mark a saml session. The 401 must clear the pair, and the check on
                 // authType follows the token's removal without a wait, so it may not be removed
                 // later than the token.
                 t.store("samlToken", "kept");
                 t.store("authType", "saml");
                 t.server.route("GET", "/saml/auth", FakeAnswer::json(QByteArray("{}"), 401));
             },
             {"GET /saml/auth?access_token=kept&idp=i"},
             {S::unknown},
             true,
             [](AuthTest &t) {
                 // The next sign-in opens the window for a fresh token.
                 EXPECT_TRUE(FakeServer::waitUntil([&] { return !t.stored("samlToken"); }));
                 EXPECT_FALSE(t.stored("authType"));
             }},
            {"saml, window gives no token",
             R"({"authTypes":["saml"]})",
             200,
             [](AuthTest &t) { t.sso.samlToken.reset(); },
             {},
             {S::unknown},
             true},
            {"sms chosen by default with a phone",
             R"({"authTypes":["sms"],"tel":"+100"})",
             200,
             {},
             {},
             {S::doubleAuthenticatedCode},
             false,
             [](AuthTest &t) {
                 // The answer has authTypes but no authType of its own; with a phone present, sms
                 // becomes the pending factor.
                 EXPECT_EQ(runSync(t.records.getAuthUserStorageValue()).authType, "sms");
                 // The code screen signs in with the user the decision ran for.
                 EXPECT_EQ(t.repository.pendingSignIn(), (SignInCredentials{"ana@x.test", "pw"}));
             }},
            {"authenticator not set up",
             R"({"authTypes":["authenticator"],"tel":"+100"})",
             200,
             {},
             {},
             {S::doubleAuthenticated},
             false,
             [](AuthTest &t) {
                 // Without isLogin the factor still has to be set up, so the status is
                 // doubleAuthenticated, yet the pending record is already stored. The next row has
                 // isLogin true and goes straight to the code.
                 EXPECT_TRUE(t.stored("auth_user"));
             }},
            {"authenticator set up",
             R"({"authTypes":["authenticator"],"isLogin":true,"tel":"1"})",
             200,
             {},
             {},
             {S::doubleAuthenticatedCode}},
            {"unknown factor not set up: nothing reported",
             R"({"authTypes":["x"],"tel":"1"})",
             200,
             {},
             {},
             {}},
            {"second factor without a phone",
             R"({"authType":"email","authTypes":["email"]})",
             200,
             {},
             {},
             {S::authenticatedPhone},
             false,
             [](AuthTest &t) {
                 // Without tel no code can be sent: the phone is asked for first and no pending
                 // record is written, even though authType names a factor.
                 EXPECT_FALSE(t.stored("auth_user"));
             }},
            {"trusted account of this version",
             R"({"authTypes":["sms"],"tel":"1","trustedVersion":4})",
             200,
             [](AuthTest &t) {
                 // The stored version 4 equals the server's trustedVersion 4, so the second factor
                 // is skipped and the password sign-in runs.
                 runSync(t.records.addTrustedAccountStorage(true, 4, "ana@x.test"));
             },
             {"POST /login"},
             {S::authenticated}},
            {"trusted account of another version",
             R"({"authTypes":["sms"],"tel":"1","trustedVersion":5})",
             200,
             [](AuthTest &t) {
                 // Stored version 4 against the server's 5: the trust no longer holds, the code is
                 // asked for, and the entry is taken out, which leaves an empty array and not a
                 // missing key.
                 runSync(t.records.addTrustedAccountStorage(true, 4, "ana@x.test"));
             },
             {},
             {S::doubleAuthenticatedCode},
             false,
             [](AuthTest &t) {
                 EXPECT_EQ(t.stored("trusted_account"), "[]");
             }},
            {"remembered skip of this user",
             R"({"authTypes":["sms"],"tel":"1"})",
             200,
             [](AuthTest &t) { rememberAna(t, true); },
             {"POST /login"},
             {S::authenticated}},
            {"remembered skip of another user",
             R"({"authTypes":["sms"],"tel":"1"})",
             200,
             [](AuthTest &t) {
                 // The password is the same as ana's, so only the user name can keep bob's skip
                 // from applying to her.
                 t.store(kRemember, R"({"username":"bob","password":"pw","isDARemember":true})");
             },
             {},
             {S::doubleAuthenticatedCode}},
            {"offline with the remembered credentials",
             "",
             200,
             [](AuthTest &t) { rememberAna(t, false); },
             {},
             {S::authenticated},
             false,
             [](AuthTest &t) {
                 // An offline sign-in must leave the record in place, as it is what the next
                 // offline sign-in is compared with.
                 EXPECT_TRUE(t.stored(kRemember));
             }},
            {"offline with another password: the remembered user stays",
             "",
             200,
             [](AuthTest &t) { rememberAna(t, false); },
             {},
             {S::unknown},
             true,
             [](AuthTest &t) {
                 // Staying stored cannot be polled for, so a late removal gets a short time to
                 // show itself before the check.
                 runSync(delay(20));
                 EXPECT_TRUE(t.stored(kRemember));
             },
             "other"},
            {"offline after a single sign-on: no password to match",
             "",
             200,
             [](AuthTest &t) { t.store(kRemember, R"({"username":"ana@x.test","password":""})"); },
             {},
             {S::unknown},
             true,
             {},
             ""},
    };
    // Created before the first row runs, so the scan below covers the lines of the whole table.
    LogCapture log;
    for (const DecisionRow &row : rows)
        run(row);
    // No line names the password, the phone number or a token of the table.
    for (const QString &line : log.lines()) {
        // The password is sought in quotes or after a space, since a bare "pw" could turn up by
        // chance. The access token is sought as acc with a closing quote, so that words like
        // accessToken or trusted_account do not match.
        for (const char *secret : {"\"pw\"", " pw", "+100", "saml tok", "kept", "idt", "acc\""})
            EXPECT_FALSE(line.contains(QLatin1String(secret))) << line.toStdString();
    }
}

TEST_F(AuthenticationRepositoryTest, AUserCheckThatTimesOutSignsInOfflineWithTheRememberedUser)
{
    // The stored credentials must equal those passed to validate below, or the timeout would end
    // in a failure instead of an offline session.
    rememberAna(*this, false);
    // Shortened so that the request which is left hanging ends quickly.
    client.setTimeouts(300, 300);
    FakeAnswer hang;
    hang.hang = true;
    server.route("POST", "/api/auth/validate_user", hang);
    // Not wrapped in a try: an exception here fails the test, as a timeout must not reach the
    // caller when the credentials match.
    runSync(repository.validate(QStringLiteral("ana@x.test"), QStringLiteral("pw")));
    waitForStatuses(1);
    EXPECT_EQ(statuses, std::vector<S>{S::authenticated});
    EXPECT_TRUE(stored(kRemember));
}

// An HTML page where the client expects JSON. With 200 it counts as unreachable, with 403 as a
// refusal, so for the latter the status decides and not the body.
FakeAnswer htmlPage(int status)
{
    FakeAnswer page;
    page.status = status;
    page.body = "<html><body>Acceptez les conditions du Wi-Fi</body></html>";
    page.withHeader("Content-Type", "text/html");
    return page;
}

// What a captive portal, a gateway or a failing server answers says nothing of the credentials:
// only the server's refusal forgets the remembered user, the rest takes the offline sign-in.
TEST_F(AuthenticationRepositoryTest, OnlyARefusalForgetsTheRememberedUser)
{
    // Declared before the gateway, so the directory outlives the server that was set up with it.
    QTemporaryDir certificateDir;
    ASSERT_TRUE(certificateDir.isValid());
    FakeServer gateway;
    if (const QString problem = listenUntrusted(gateway, certificateDir.path()); !problem.isEmpty())
        TARVIK_SKIP_OR_FAIL_IN_CI(problem.toStdString());

    // One answer to the user check and the failure it must be read as. The flag sends the client
    // to the server with the untrusted certificate instead of the usual one.
    struct Row
    {
        const char *name;
        FakeAnswer answer;
        SignInFailure failure;
        bool throughGateway = false;
    };
    // Valid JSON is not enough: authTypes as a string where a list belongs counts as unreachable.
    // Only the 401 and 403 rows are refusals.
    const QList<Row> rows = {
            {"502 of a gateway", FakeAnswer::text("Bad Gateway", 502), SignInFailure::unreachable},
            {"500 in JSON", FakeAnswer::json(QByteArray(R"({"message":"boom"})"), 500),
             SignInFailure::unreachable},
            {"portal page", htmlPage(200), SignInFailure::unreachable},
            {"page claiming JSON", FakeAnswer::json(QByteArray("<html></html>")),
             SignInFailure::unreachable},
            {"check of the wrong shape", FakeAnswer::json(QByteArray(R"({"authTypes":"sms"})")),
             SignInFailure::unreachable},
            {"untrusted certificate", FakeAnswer::json(QByteArray("{}")),
             SignInFailure::certificate, true},
            {"refused: 401", FakeAnswer::json(QByteArray(R"({"message":"no"})"), 401),
             SignInFailure::refused},
            {"refused: 403", htmlPage(403), SignInFailure::refused},
    };
    // The exact text rememberAna(*this, false) writes; comparing with it shows that the record was
    // neither removed nor rewritten.
    const std::optional<QString> remembered
            = QStringLiteral(R"({"username":"ana@x.test","password":"pw","isDA":true,)"
                             R"("isDARemember":false,"isRememberChecked":false})");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Stored anew for each row, because a refusal deletes it.
        rememberAna(*this, false);
        server.route("POST", "/api/auth/validate_user", row.answer);
        client.setBaseUrl(row.throughGateway ? gateway.baseUrl() : server.baseUrl());

        // Other credentials: nobody signs in, and the remembered user stays unless refused.
        statuses.clear();
        // Kept as a pointer so that signInFailureOf can classify it outside the handler. It stays
        // null if nothing was thrown, hence the assertion before it is used.
        std::exception_ptr error;
        try {
            runSync(repository.validate(QStringLiteral("ana@x.test"), QStringLiteral("other")));
        } catch (...) {
            error = std::current_exception();
        }
        ASSERT_TRUE(error);
        EXPECT_EQ(signInFailureOf(error), row.failure);
        waitForStatuses(1);
        EXPECT_EQ(statuses, std::vector<S>{S::unknown});
        // After a refusal there is no remembered user left to sign in with, so the offline half
        // below does not apply.
        if (row.failure == SignInFailure::refused) {
            EXPECT_TRUE(FakeServer::waitUntil([&] { return !stored(kRemember); }));
            continue;
        }
        runSync(delay(20));
        EXPECT_EQ(stored(kRemember), remembered);

        // The remembered credentials open the session offline, saying why.
        statuses.clear();
        runSync(repository.validate(QStringLiteral("ana@x.test"), QStringLiteral("pw")));
        waitForStatuses(1);
        EXPECT_EQ(statuses, std::vector<S>{S::authenticated});
        // The offline session keeps the cause apart: a certificate problem is reported as such,
        // the other failures as unreachable.
        EXPECT_EQ(repository.offlineReason(),
                  row.failure == SignInFailure::certificate ? OfflineReason::certificate
                                                            : OfflineReason::unreachable);
        EXPECT_EQ(stored(kRemember), remembered);
    }
    // The connection is given up over the certificate before a request is sent, so the credentials
    // never reach the gateway.
    EXPECT_TRUE(gateway.requests().isEmpty());
}

TEST_F(AuthenticationRepositoryTest, APasswordSignInFailedWithoutARefusalKeepsTheRememberedUser)
{
    // An empty object passes the user check and asks for no second factor, so the failure under
    // test comes from /login.
    server.route("POST", "/api/auth/validate_user", FakeAnswer::json(QByteArray("{}")));
    rememberAna(*this, false);
    server.route("POST", "/login", FakeAnswer::text("Bad Gateway", 502));
    EXPECT_ANY_THROW(
            runSync(repository.validate(QStringLiteral("ana@x.test"), QStringLiteral("pw"))));
    runSync(delay(20));
    EXPECT_TRUE(stored(kRemember));

    // The record from the first half is still stored and is not seeded again; only the 401 may
    // remove it.
    server.route("POST", "/login", FakeAnswer::json(QByteArray("{}"), 401));
    EXPECT_ANY_THROW(
            runSync(repository.validate(QStringLiteral("ana@x.test"), QStringLiteral("pw"))));
    EXPECT_TRUE(FakeServer::waitUntil([&] { return !stored(kRemember); }));
}

// A badge's code signs in alone: the log shows its last characters only, also when it comes back
// as the remembered user name.
TEST_F(AuthenticationRepositoryTest, NoLogLineShowsABadge)
{
    server.route("POST", "/login", FakeAnswer::json(QByteArray("{}")));
    LogCapture log;
    runSync(repository.loginWithBadge(QStringLiteral("04A1B2C3"), QString()));
    serverUnreachable();
    // The badge code now stands as the user name. With no server and a password that does not
    // match, the attempt must throw, but its log line has already been written.
    EXPECT_ANY_THROW(
            runSync(repository.validate(QStringLiteral("04A1B2C3"), QStringLiteral("typed"))));
    const QString all = log.lines().join(u'\n');
    // Of 04A1B2C3 only C3 may show, after an ellipsis. The loop below then looks for the middle
    // part A1B2 in the captured lines.
    EXPECT_TRUE(all.contains(QStringLiteral("Signed in: badge \u2026C3"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("User check: \u2026C3"))) << all.toStdString();
    for (const QString &line : log.lines())
        EXPECT_FALSE(line.contains(QLatin1String("A1B2"))) << line.toStdString();
}

TEST_F(AuthenticationRepositoryTest, PasswordSignInKeepsSecondFactorChoicesOfTheSameUser)
{
    server.route("POST", "/login", FakeAnswer::json(QByteArray("{}")));
    // Stored remembered record and pending factor before the sign-in, and the flags expected in
    // the record afterwards. An empty string means that the key is absent.
    struct Row
    {
        const char *name;
        QString remember;
        QString pending;
        const char *expected;
        bool ticked = false; // "Rester connecté" of the sign-in form
    };
    // What carries over depends on the user name. Ana's own pending factor sets isDA and her
    // earlier tick sets both other flags, while bob's records count for nothing; a tick in the
    // form sets isDARemember and isRememberChecked even then, but not isDA.
    const QList<Row> rows = {
            {"first sign-in",
             {},
             {},
             R"("isDA":false,"isDARemember":false,"isRememberChecked":false)"},
            {"same user ticked stay signed in",
             R"({"username":"ana","password":"x","isRememberChecked":true})",
             {},
             R"("isDA":false,"isDARemember":true,"isRememberChecked":true)"},
            {"pending factor of this user",
             {},
             R"({"authType":"sms","username":"ana"})",
             R"("isDA":true,"isDARemember":false,"isRememberChecked":false)"},
            {"another user's choices", R"({"username":"bob","isDA":true,"isDARemember":true})",
             R"({"authType":"sms","username":"bob"})",
             R"("isDA":false,"isDARemember":false,"isRememberChecked":false)"},
            {"ticked on another user's trusted device",
             R"({"username":"bob","isDA":true,"isDARemember":true})",
             {},
             R"("isDA":false,"isDARemember":true,"isRememberChecked":true)",
             true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Both keys are cleared because the sign-in of the previous row wrote a remembered record
        // for ana, which would otherwise count as an earlier choice of the same user.
        runSync(secure.remove(kRemember));
        runSync(secure.remove("auth_user"));
        if (!row.remember.isEmpty())
            store(kRemember, row.remember);
        if (!row.pending.isEmpty())
            store("auth_user", row.pending);
        runSync(repository.login("ana", "pw", row.ticked));
        EXPECT_EQ(stored(kRemember),
                  QStringLiteral(R"({"username":"ana","password":"pw",%1})").arg(row.expected));
    }
}

TEST_F(AuthenticationRepositoryTest, LogoutEndsTheRightSession)
{
    // Three logouts in one fixture: a password session, a saml session, and one with the server
    // out of reach. Requests and statuses are cleared in between where the next part counts them.
    server.route("GET", "/logout", FakeAnswer::empty(200));
    rememberAna(*this, true);
    runSync(repository.logout());
    EXPECT_EQ(sso.endSessions, 1);
    EXPECT_EQ(paths(), QStringList{"GET /logout"});
    EXPECT_FALSE(stored(kRemember));
    waitForStatuses(1);
    EXPECT_EQ(statuses, std::vector<S>{S::unknown});

    server.clearRequests();
    statuses.clear();
    // These two entries make it a saml session: logout then opens a window on /saml/logout and
    // sends no GET /logout itself.
    store("authType", "saml");
    store("samlToken", "t");
    runSync(repository.logout());
    EXPECT_TRUE(server.requests().isEmpty());
    // Exactly one also proves that the first logout opened no window.
    ASSERT_EQ(sso.windows.size(), 1);
    EXPECT_EQ(sso.windows[0].first.toString(), server.baseUrl().toString() + "/saml/logout");
    EXPECT_EQ(sso.windows[0].second, server.baseUrl().toString() + "/login");
    EXPECT_FALSE(stored("samlToken"));
    waitForStatuses(1);
    EXPECT_EQ(statuses, std::vector<S>{S::unknown});

    statuses.clear();
    rememberAna(*this, true);
    // Logout must not throw here and still forgets the remembered user; only the status differs,
    // unauthenticated instead of unknown.
    serverUnreachable();
    runSync(repository.logout());
    EXPECT_FALSE(stored(kRemember));
    waitForStatuses(1);
    EXPECT_EQ(statuses, std::vector<S>{S::unauthenticated});
}

TEST_F(AuthenticationRepositoryTest, SwitchAndAutomaticSignIn)
{
    server.route("POST", "/auth/auto_login", FakeAnswer::json(QByteArray("{}")));
    server.route("POST", "/auth-validate/switch", FakeAnswer::json(QByteArray("{}"), 201));
    // Two different numbers, so swapped arguments would show: the first is sent as entrepriseId,
    // the second as utilisateurId.
    runSync(repository.autoLogin(3, 9));
    EXPECT_EQ(server.lastRequest().body,
              R"({"utilisateurId":9,"entrepriseId":3,"isTarvik":false})");
    runSync(repository.validateSwitchAuth(9));
    EXPECT_EQ(server.lastRequest().body, R"({"id":9})");
    // Gives a status wrongly reported by the switch time to arrive, so that the single entry from
    // autoLogin means something.
    runSync(delay(20));
    EXPECT_EQ(statuses, std::vector<S>{S::authenticated}); // the 201 reports nothing

    server.route("POST", "/auth/auto_login", FakeAnswer::json(QByteArray("{}"), 500));
    EXPECT_ANY_THROW(runSync(repository.autoLogin(3, 9)));
    // The list still holds the first authenticated, so the failure is the second entry.
    waitForStatuses(2);
    EXPECT_EQ(statuses.back(), S::unauthenticated);
}

TEST_F(AuthenticationRepositoryTest, MaintenanceProbeAndConnectedUser)
{
    // False means maintenance, and only the redirect to the maintenance page gives it. A redirect
    // to /login, a plain answer and, at the end, an unreachable server give true.
    server.route("GET", "/app", FakeAnswer::redirect("/page_en_maintenance"));
    EXPECT_FALSE(runSync(repository.checkMaintenance()));
    server.route("GET", "/app", FakeAnswer::redirect("/login"));
    EXPECT_TRUE(runSync(repository.checkMaintenance()));
    server.route("GET", "/app", FakeAnswer::text("ok"));
    EXPECT_TRUE(runSync(repository.checkMaintenance()));

    // An array is not a user: the result is empty rather than an error, and the same holds when
    // the server cannot be reached.
    server.route("GET", "/api/getConnectedUser", FakeAnswer::json(QByteArray("[]")));
    EXPECT_FALSE(runSync(repository.getUser()).has_value());
    serverUnreachable();
    EXPECT_FALSE(runSync(repository.getUser()).has_value());
    EXPECT_TRUE(runSync(repository.checkMaintenance()));
}

TEST_F(AuthenticationRepositoryTest, StatusesReportedBeforeListeningFollowTheFirstUnknown)
{
    // A repository of its own, since the fixture's already has its one listener from SetUp. It
    // shares the client, records and script with the fixture.
    AuthenticationRepository other(client, records, &sso);
    server.route("POST", "/auth/auto_login", FakeAnswer::json(QByteArray("{}")));
    // Signs in before anyone listens, so the status has to be held until a listener comes.
    runSync(other.autoLogin(1, 2));
    // Declared before the subscription, so it is still alive while the callback that refers to it
    // can run.
    std::vector<S> heard;
    Subscription sub = other.listenStatus([&](S s) { heard.push_back(s); }, 10);
    // One listener at a time: a second call while the first subscription lives is a logic error.
    EXPECT_THROW(other.listenStatus([](S) {}), std::logic_error);
    EXPECT_TRUE(FakeServer::waitUntil([&] { return heard.size() == 2; }));
    // The listener hears the initial unknown first and the held authenticated after it; the other
    // way round it would end up signed out.
    EXPECT_EQ(heard, (std::vector<S>{S::unknown, S::authenticated}));
}

} // namespace
