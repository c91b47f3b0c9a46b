/*
 * Checks how a server answer becomes an Authentication, and how that session is compared, copied,
 * written to JSON and stored. The tests start from answer(), which yields a minimal accepted
 * object, and then add, replace or remove keys to reach one case at a time.
 * Authentication::fromJson turns that object into typed fields, fills defaults for optional keys
 * and throws JsonTypeError for malformed ones. The last test sends a session with nested records
 * through a codec and looks at the indexes written.
 */
#include "core/json_reader.h"
#include "models/access/authentication.h"
#include "models/equipment/asset_model_adapters.h"
#include "models/people/people_model_adapters.h"
#include "models/people/people_test_helpers.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// The smallest answer the session reader accepts, with `extra` keys added.
ValueMap answer(const char *extra = "")
{
    // The text is left without its closing brace so that extra can be spliced in before it. A
    // non-empty extra must therefore start with a comma: `, "eu": true` ends up as a last key. The
    // software names are out of order, and idLogiciel 7 matches no listed id, so sorting and the
    // choice of the current software can be told apart below.
    QByteArray text = R"({"logiciels": [{"id": 2, "nom": "b", "code": "x"},
                                         {"id": 1, "nom": "A", "code": "y"},
                                         {"id": 3, "nom": "b", "code": "z"}],
        "codeLogiciel": "y", "idLogiciel": 7, "idUser": 12,
        "profil": {"libelle": "Technicien", "profilModeleId": 4, "id": 40},
        "serviceModele": {"id": 5, "libelle": "Maintenance"})";
    text += extra;
    text += "}";
    return jsonObject(text.constData());
}

TEST(AuthenticationJson, MinimalAnswer)
{
    const Authentication a = Authentication::fromJson(answer());
    EXPECT_EQ(a.idUser, 12);
    EXPECT_FALSE(a.eu);
    EXPECT_EQ(a.languageCode, QStringLiteral("fr"));
    EXPECT_EQ(a.isOwner, false);
    EXPECT_EQ(a.role->profilModeleId, 4);
    EXPECT_EQ(a.serviceModele->id, 5);
    // An absent "menuItems" gives a list that is set but empty, while menu and loginTime stay
    // unset. Code must not treat the two forms as the same.
    EXPECT_EQ(a.menuItems, QList<MenuItem>());
    EXPECT_EQ(a.menu, std::nullopt);
    EXPECT_EQ(a.settings, ValueMap());
    EXPECT_TRUE(a.switchableUsers.isEmpty());
    EXPECT_EQ(a.loginTime, std::nullopt);
    EXPECT_EQ(a.googleMapApiKeyWeb, std::nullopt);

    // Sorted by name, code unit by code unit, equal names in the server's order.
    ASSERT_EQ(a.softwares->size(), 3);
    // The flag is true for the entry whose code equals codeLogiciel, here "y". It does not go by
    // idLogiciel, since 7 is not in the list.
    EXPECT_EQ((*a.softwares)[0], (Software{1, "A", "y", true}));
    EXPECT_EQ((*a.softwares)[1], (Software{2, "b", "x", false}));
    EXPECT_EQ((*a.softwares)[2], (Software{3, "b", "z", false}));
    // The current software is put together from idLogiciel 7 and codeLogiciel "y" and is not
    // looked up in the list. Its name stays empty and its flag false, although the entry with code
    // "y" is named "A".
    EXPECT_EQ(a.software, (Software{7, "y", "", false}));
}

TEST(AuthenticationJson, OptionalKeys)
{
    const Authentication a = Authentication::fromJson(answer(R"(, "eu": true,
        "languageCode": "en", "companySecretCode": "c1", "privateCode": "p1", "client": 3,
        "idCompany": 2, "appEnv": {"googleMapApiKeyWeb": "k"}, "userColor": "#abc",
        "menuItems": [{"id": 9, "slug": "/mm_equipement"}],
        "settings": {"menu": ["menu-9", "table-2"], "theme": "dark"},
        "switchableUsers": [{"id": 4, "client": {"name": "Autre"}}])"));
    EXPECT_TRUE(a.eu);
    EXPECT_EQ(a.languageCode, QStringLiteral("en"));
    EXPECT_EQ(a.googleMapApiKeyWeb, QStringLiteral("k"));
    // menu is lifted out of settings, yet the key also stays inside settings, as the check two
    // lines down shows.
    EXPECT_EQ(a.menu, (ValueList{"menu-9", "table-2"}));
    EXPECT_EQ(a.settings.value("theme"), Value("dark"));
    EXPECT_TRUE(a.settings.contains("menu"));
    EXPECT_EQ(a.menuItems->size(), 1);
    EXPECT_EQ(a.switchableUsers.size(), 1);

    struct Case
    {
        const char *extra;
        bool menuNone;
    };
    // Null, an empty list, a missing key and an object without "menu" all leave menu unset. The
    // empty list is accepted where an object is expected, but text or a number in that place
    // throws.
    for (const Case &c : {Case{R"(, "settings": null)", true}, Case{R"(, "settings": [])", true},
                          Case{"", true}, Case{R"(, "settings": {"x": 1})", true}}) {
        const Authentication s = Authentication::fromJson(answer(c.extra));
        EXPECT_EQ(s.menu == std::nullopt, c.menuNone) << c.extra;
    }
    // An object in place of the user list is read as no users. A list holding something other than
    // an object is an error instead, see the malformed answers below.
    EXPECT_TRUE(Authentication::fromJson(answer(R"(, "switchableUsers": {"id": 1})"))
                        .switchableUsers.isEmpty());
    EXPECT_EQ(Authentication::fromJson(answer(R"(, "languageCode": null)")).languageCode,
              QStringLiteral("fr"));
}

TEST(AuthenticationJson, OwnerIsTheExactLabel)
{
    EXPECT_EQ(Authentication::fromJson(answer()).isOwner, false);
    // The profile is replaced by one with a label alone, so ownership depends on that text and not
    // on an id. The comparison is exact: a lower-case first letter makes the session an ordinary
    // one.
    ValueMap owner = answer();
    owner.insert("profil", ValueMap{{"libelle", "Propriétaire"}});
    EXPECT_EQ(Authentication::fromJson(owner).isOwner, true);
    owner.insert("profil", ValueMap{{"libelle", "propriétaire"}});
    EXPECT_EQ(Authentication::fromJson(owner).isOwner, false);
}

TEST(AuthenticationJson, MalformedAnswersFail)
{
    // Each extra adds one key of the wrong kind, directly or nested, to an answer that is accepted
    // without it, so the added key is what causes the failure.
    const char *extras[] = {
            R"(, "eu": "true")",           R"(, "settings": "x")",
            R"(, "settings": 3)",          R"(, "settings": {"menu": "menu-1"})",
            R"(, "switchableUsers": [1])", R"(, "menuItems": [{"id": "9"}])",
            R"(, "menuItems": [3])",       R"(, "menuItems": {})",
            R"(, "languageCode": 1)",      R"(, "appEnv": {"googleMapApiKeyWeb": 3})",
            R"(, "appEnv": [])",
    };
    for (const char *extra : extras)
        EXPECT_THROW(Authentication::fromJson(answer(extra)), JsonTypeError) << extra;

    // The answer is rebuilt on every pass, so exactly one required key is missing each time.
    for (const char *key :
         {"logiciels", "profil", "serviceModele", "idUser", "idLogiciel", "codeLogiciel"}) {
        ValueMap broken = answer();
        broken.remove(key);
        EXPECT_THROW(Authentication::fromJson(broken), JsonTypeError) << key;
    }
    ValueMap badModule = answer();
    // A listed software without its "code" fails the whole answer; the entry is not skipped.
    badModule.insert("logiciels", ValueList{ValueMap{{"id", 1}, {"nom", "A"}}});
    EXPECT_THROW(Authentication::fromJson(badModule), JsonTypeError);
}

TEST(AuthenticationModel, EqualityCopyAndJson)
{
    const Authentication a = Authentication::fromJson(answer(R"(, "idCompany": 2)"));
    Authentication b = a;
    b.menuItems = QList<MenuItem>{MenuItem{1}};
    b.softwares = std::nullopt;
    // Equality ignores menuItems and softwares, which were just changed on b. Two sessions that
    // compare equal may thus show different menus, and tests that care must compare these lists
    // separately.
    EXPECT_EQ(a, b);

    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
    // copyWith carries the other fields over and sets the login time. Unlike the two lists,
    // loginTime does take part in equality, hence the inequality that follows.
    const Authentication stamped = b.copyWith(when);
    EXPECT_NE(stamped, b);
    EXPECT_EQ(stamped.loginTime, when);
    EXPECT_EQ(stamped.menuItems, b.menuItems);
    EXPECT_EQ(stamped.softwares, b.softwares);

    // The JSON form holds just the company and the role, so a session cannot be rebuilt from it.
    // Storage goes through the record adapters instead.
    EXPECT_EQ(a.toJson(), (ValueMap{{"companyId", 2}, {"role", a.role->toJson()}}));

    const Authentication empty = Authentication::empty();
    // The placeholder session uses -1 as its user id and leaves role, menu items and softwares
    // unset. Code that dereferences the role must check it first.
    EXPECT_EQ(empty.idUser, -1);
    EXPECT_EQ(empty.languageCode, QStringLiteral("fr"));
    EXPECT_EQ(empty.isOwner, false);
    EXPECT_FALSE(empty.role || empty.menuItems || empty.softwares);
}

TEST(AuthenticationRecords, RoundTripWithNestedRecords)
{
    TypeCodec codec;
    registerAssetModelAdapters(codec);
    registerPeopleModelAdapters(codec);
    const Authentication a
            = Authentication::fromJson(answer(R"(, "companySecretCode": "c1",
        "menuItems": [{"id": 9, "slug": "/mm_equipement"}], "settings": {"menu": ["menu-9"]},
        "switchableUsers": [{"id": 4}])"))
                      .copyWith(QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC));
    const Authentication back = roundTrip(codec, a);
    EXPECT_EQ(back, a);
    // Compared on their own because the equality above passes even if both lists were lost in
    // storage.
    EXPECT_EQ(back.menuItems, a.menuItems);
    EXPECT_EQ(back.softwares, a.softwares);

    int count = 0;
    const QList<int> indexes = writtenIndexes(codec, encode(codec, Value::fromRecord(a)), &count);
    // All 23 fields are written, with indexes ending at 22, although several are unset in this
    // session. A new field changes this count.
    EXPECT_EQ(count, 23);
    EXPECT_EQ(indexes.size(), 23);
    EXPECT_EQ(indexes.last(), 22);

    // Unset optional fields must survive the trip too, not just filled ones.
    EXPECT_EQ(roundTrip(codec, Authentication::empty()), Authentication::empty());
    // idUser, eu, settings and switchableUsers are required.
    EXPECT_THROW(decode(codec,
                        handRecord(codec, AuthenticationAdapter::kTypeId,
                                   {{2, 1}, {3, false}, {21, ValueMap()}})),
                 StoreDecodeError);
}

} // namespace
