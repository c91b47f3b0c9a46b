/*
 * Checks the remember-me entry, the pending second factor, the trusted accounts and the token set
 * against a secure store held in memory. The tests go through SignInRecords and compare the values
 * read back, the raw text under a storage key, or both, so that the merging rules and the stored
 * JSON are pinned. runSync finishes one task before the next begins, so a later step sees what an
 * earlier one wrote. The last test covers the text comparison constantTimeEquals.
 */
#include "storages/sign_in_records.h"

#include "config/secure_storage.h"
#include "core/async.h"
#include "platform/memory_secure_store.h"

#include <gtest/gtest.h>

using namespace tarvik;

namespace {

class SignInRecordsTest : public ::testing::Test
{
protected:
    // These two go past SignInRecords to the store itself: raw() gives nullopt for a key that is
    // absent, and put() can plant malformed text.
    std::optional<QString> raw(const QString &key) { return runSync(secure.read(key)); }
    void put(const QString &key, const QString &value) { runSync(secure.write(key, value)); }

    // The order of declaration matters: storage is built on secure and records on storage, so each
    // must exist before the next.
    MemorySecureStore secure;
    Storage storage{secure};
    SignInRecords records{storage, rememberKeySuffix(QStringLiteral("test"))};
};

TEST_F(SignInRecordsTest, RememberKeyOfTheTestDeploymentHasNoSeparator)
{
    EXPECT_EQ(records.getRememberKey(), "remember_me_TEST");
    EXPECT_EQ(rememberKeySuffix(QStringLiteral("production")), "");
}

TEST_F(SignInRecordsTest, RememberMeMergesGivenFieldsOverStoredOnes)
{
    runSync(records.addRememberMeStorage({.username = QStringLiteral("ana")}));
    EXPECT_EQ(raw("remember_me_TEST"),
              R"({"username":"ana","password":"","isDA":false,"isDARemember":false,)"
              R"("isRememberChecked":false})");

    // No user name is given here, so the stored "ana" stays and only the password and isDARemember
    // change.
    runSync(records.addRememberMeStorage({.password = QStringLiteral("pw"), .isDARemember = true}));
    const RememberMe r = runSync(records.getRememberMeStorageValue());
    EXPECT_EQ(r, (RememberMe{"ana", "pw", false, true, false, true}));
    EXPECT_TRUE(runSync(records.isDARememberMe(QStringLiteral("ana"))));
    EXPECT_FALSE(runSync(records.isDARememberMe(QStringLiteral("bob"))));
}

TEST_F(SignInRecordsTest, AnotherUserStartsAFreshRememberMeRecord)
{
    // isDA and isDARemember are planted as true, so that either one carried over to Ana would show
    // below.
    put(QStringLiteral("remember_me_TEST"),
        R"({"username":"bob","password":"bobs","isDA":true,"isDARemember":true,)"
        R"("isRememberChecked":true})");
    runSync(records.addRememberMeStorage({.username = QStringLiteral("ana"),
                                          .password = QStringLiteral("pw"),
                                          .isRememberChecked = true}));
    // Bob's trusted choices stay Bob's: Ana is asked for her code.
    EXPECT_EQ(runSync(records.getRememberMeStorageValue()),
              (RememberMe{"ana", "pw", false, false, true, true}));
    EXPECT_FALSE(runSync(records.isDARememberMe(QStringLiteral("ana"))));
}

TEST_F(SignInRecordsTest, UnreadableRememberMeReadsAsEmpty)
{
    // Three ways to be unreadable: no JSON at all, a number where text belongs, and an array
    // instead of an object.
    for (const char *text : {"not json", R"({"username":3})", "[]"}) {
        SCOPED_TRACE(text);
        put(QStringLiteral("remember_me_TEST"), QString::fromUtf8(text));
        EXPECT_EQ(runSync(records.getRememberMeStorageValue()), RememberMe{});
    }
    // Missing flags are no error and read as false.
    put(QStringLiteral("remember_me_TEST"), R"({"username":"a","password":"b"})");
    EXPECT_EQ(runSync(records.getRememberMeStorageValue()),
              (RememberMe{"a", "b", false, false, false, true}));
}

TEST_F(SignInRecordsTest, PendingSecondFactorRoundTrips)
{
    EXPECT_EQ(runSync(records.getAuthUserStorageValue()), PendingTwoFactor{});
    const PendingTwoFactor p{QStringLiteral("sms"), {"sms", "email"}, true,
                             QStringLiteral("ana"), std::nullopt,     true};
    runSync(records.addAuthUserStorage(p));
    EXPECT_EQ(raw("auth_user"),
              R"({"authType":"sms","authTypes":["sms","email"],"isLogin":true,"username":"ana",)"
              R"("trustedVersion":null,"hasValue":true})");
    EXPECT_EQ(runSync(records.getAuthUserStorageValue()), p);
    // Unlike the remember-me entry, broken text under this key throws instead of reading as empty.
    put(QStringLiteral("auth_user"), QStringLiteral("{"));
    EXPECT_ANY_THROW(runSync(records.getAuthUserStorageValue()));
}

TEST_F(SignInRecordsTest, TrustedAccountIsAddedOnceAndDroppedOnAnotherVersion)
{
    runSync(records.addTrustedAccountStorage(true, 2, QStringLiteral("ana")));
    // The second call for Ana changes nothing: her entry keeps version 2 and stays trusted.
    runSync(records.addTrustedAccountStorage(false, 5, QStringLiteral("ana")));
    runSync(records.addTrustedAccountStorage(true, 1, QStringLiteral("bob")));
    EXPECT_EQ(raw("trusted_account"),
              R"([{"username":"ana","trustedVersion":2,"isTrusted":true},)"
              R"({"username":"bob","trustedVersion":1,"isTrusted":true}])");

    const TrustedAccount same = runSync(records.getInfoTrusted(2, QStringLiteral("ana")));
    EXPECT_TRUE(same.isTrusted);
    EXPECT_EQ(runSync(records.getTrustedAccountsStorageValue()).size(), 2);

    // Version 3 does not match the stored 2, so the call returns the old entry and removes it from
    // the list, leaving Bob's.
    const TrustedAccount other = runSync(records.getInfoTrusted(3, QStringLiteral("ana")));
    EXPECT_EQ(other.trustedVersion, 2);
    EXPECT_EQ(raw("trusted_account"),
              R"([{"username":"bob","trustedVersion":1,"isTrusted":true}])");

    // Version 1 is Bob's, which shows that a version without its user finds no entry.
    const TrustedAccount none = runSync(records.getInfoTrusted(1, QStringLiteral("eve")));
    EXPECT_EQ(none.username, "");
    EXPECT_FALSE(none.trustedVersion.has_value());
}

TEST_F(SignInRecordsTest, UnreadableTrustedAccountsAreDroppedAndNotTrusted)
{
    put(QStringLiteral("trusted_account"), R"([{"username":"ana","trustedVersion":"x"}])");
    EXPECT_FALSE(runSync(records.getInfoTrusted(1, QStringLiteral("ana"))).isTrusted);
    // The key itself is gone, rather than holding an emptied list.
    EXPECT_FALSE(raw("trusted_account").has_value());
}

TEST_F(SignInRecordsTest, TokenSetAndSamlRecords)
{
    EXPECT_FALSE(runSync(records.getToken()).has_value());
    runSync(records.setToken({{"accessToken", "a"},
                              {"idToken", "i"},
                              {"tokenType", "Bearer"},
                              {"refreshToken", ""},
                              {"tenantId", "t"},
                              {"email", "e@x"}}));
    // tenantId is not kept, authType is added as "openid", and the empty refreshToken survives as
    // empty text.
    const ValueMap set = *runSync(records.getToken());
    EXPECT_EQ(set,
              (ValueMap{{"accessToken", "a"},
                        {"idToken", "i"},
                        {"tokenType", "Bearer"},
                        {"refreshToken", ""},
                        {"email", "e@x"},
                        {"authType", "openid"}}));
    // Removing the token set takes the auth type with it.
    runSync(records.removeToken());
    EXPECT_FALSE(runSync(records.getToken()).has_value());
    EXPECT_FALSE(runSync(records.getAuthType()).has_value());

    runSync(records.setSamlToken(QStringLiteral("s")));
    // setAuthType() is given no type: with a SAML token stored and the token set removed, it comes
    // out as "saml".
    runSync(records.setAuthType());
    EXPECT_EQ(runSync(records.getAuthType()), "saml");
    runSync(records.removeSamlData());
    EXPECT_FALSE(runSync(records.getSamlToken()).has_value());
}

TEST(ConstantTimeEquals, ComparesWholeTexts)
{
    EXPECT_TRUE(constantTimeEquals(QStringLiteral("pässword"), QStringLiteral("pässword")));
    // A prefix, a difference in the last character alone and a null text against "x" must each
    // compare unequal, while two null texts are equal.
    EXPECT_FALSE(constantTimeEquals(QStringLiteral("pass"), QStringLiteral("password")));
    EXPECT_FALSE(constantTimeEquals(QStringLiteral("passworD"), QStringLiteral("password")));
    EXPECT_FALSE(constantTimeEquals(QString(), QStringLiteral("x")));
    EXPECT_TRUE(constantTimeEquals(QString(), QString()));
}

} // namespace
