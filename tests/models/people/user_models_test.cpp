/*
 * Covers users and their profiles: reading server JSON with its alternative key names, writing it
 * back, copying, equality and binary records. The JSON tables append a fragment to a minimal valid
 * user, so each row varies just the part under test. Some malformed values are quietly read as
 * none while others throw, and the tables fix which is which. Full names and a profile's company
 * take no part in equality, so the tests check them separately.
 */
#include "core/json_reader.h"
#include "models/people/people_model_adapters.h"
#include "models/people/people_test_helpers.h"
#include "models/people/profil.h"
#include "models/people/user.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

TEST(UserJson, MinimalObjectGetsDefaults)
{
    const User u = User::fromJson(jsonObject(R"({"id": 1, "nom": "Durand", "prenom": "Alice"})"));
    // The full name is built on reading, with nom first and prenom second.
    EXPECT_EQ(u.fullName, QStringLiteral("Durand Alice"));
    EXPECT_EQ(u.enable, false);
    EXPECT_FALSE(u.isSuperAdmin);
    EXPECT_FALSE(u.isProfilChangeable);
    EXPECT_EQ(u.missingHabilitation, false);
    // These are optionals, so the condition tests presence and not content: an empty text or a 0
    // in one of them would fail the check too.
    EXPECT_FALSE(u.mail || u.tel || u.companyId || u.color || u.serviceId || u.photoPath || u.rfId
                 || u.profilId || u.possibleProfils || u.photoId || u.fonction || u.dateNaissance);
}

TEST(UserJson, KeyFormsAreTriedInOrder)
{
    struct Case
    {
        const char *extra;
        std::optional<qint64> company;
        std::optional<qint64> service;
        std::optional<qint64> profil;
    };
    // Each row fixes one step of the lookup order. A null companyId falls through to company_id
    // and gives 4, while a set companyId of 3 beats entrepriseId 9. The profile can be an object
    // with an id or a plain integer, but profilId and profil_id are both preferred to it, so 5
    // beats the nested 3.
    const Case cases[] = {
            {R"("companyId": null, "company_id": 4)", 4, {}, {}},
            {R"("companyId": 3, "entrepriseId": 9)", 3, {}, {}},
            {R"("idCompany": 5)", 5, {}, {}},
            {R"("serviceModelId": 7, "serviceId": 8)", {}, 7, {}},
            {R"("serviceId": 8)", {}, 8, {}},
            {R"("profil": {"id": 3})", {}, {}, 3},
            {R"("profil": 3)", {}, {}, 3},
            {R"("profilId": 5, "profil": {"id": 3})", {}, {}, 5},
            {R"("profil_id": 6, "profil": 3)", {}, {}, 6},
            {R"("profil": null)", {}, {}, {}},
    };
    for (const Case &c : cases) {
        // The three required fields come first and the row's fragment completes the object, so a
        // failure points at the fragment.
        const QByteArray text
                = QByteArray(R"({"id": 1, "nom": "N", "prenom": "P", )") + c.extra + "}";
        const User u = User::fromJson(jsonObject(text.constData()));
        EXPECT_EQ(u.companyId, c.company) << c.extra;
        EXPECT_EQ(u.serviceId, c.service) << c.extra;
        EXPECT_EQ(u.profilId, c.profil) << c.extra;
    }
}

TEST(UserJson, BirthDateAndPhotoIdRules)
{
    struct Case
    {
        const char *extra;
        std::optional<QString> birth;
        std::optional<qint64> photo;
    };
    // A birth date may be a text or an object whose date text is cut to its day part: "1980-05-01
    // 00:00:00.000000" gives "1980-05-01". A bare number gives none. A photo id may be an integer
    // or a text that is entirely an integer, so "17" gives 17, while "17a" and 17.5 give none
    // without throwing.
    const Case cases[] = {
            {R"("dateNaissance": "1980-05-01")", "1980-05-01", {}},
            {R"("dateNaissance": {"date": "1980-05-01 00:00:00.000000"})", "1980-05-01", {}},
            {R"("dateNaissance": {"date": null})", {}, {}},
            {R"("dateNaissance": 1980)", {}, {}},
            {R"("photoId": 17)", {}, 17},
            {R"("photoId": "17")", {}, 17},
            {R"("photoId": "17a")", {}, {}},
            {R"("photoId": 17.5)", {}, {}},
    };
    for (const Case &c : cases) {
        const QByteArray text
                = QByteArray(R"({"id": 1, "nom": "N", "prenom": "P", )") + c.extra + "}";
        const User u = User::fromJson(jsonObject(text.constData()));
        EXPECT_EQ(u.dateNaissance, c.birth) << c.extra;
        EXPECT_EQ(u.photoId, c.photo) << c.extra;
    }
}

TEST(UserJson, MalformedAnswersFail)
{
    // Leniency is limited to the forms in the tables above. A quoted photo id is accepted, but a
    // quoted companyId, id or profil throws. A numeric dateNaissance reads as none, but a number
    // inside its date object throws, and a profile object must have an id.
    for (const char *text : {
                 R"({"nom": "N", "prenom": "P"})",
                 R"({"id": 1, "prenom": "P"})",
                 R"({"id": 1, "nom": null, "prenom": "P"})",
                 R"({"id": "1", "nom": "N", "prenom": "P"})",
                 R"({"id": 1, "nom": "N", "prenom": "P", "profil": {"libelle": "x"}})",
                 R"({"id": 1, "nom": "N", "prenom": "P", "profil": "3"})",
                 R"({"id": 1, "nom": "N", "prenom": "P", "dateNaissance": {"date": 5}})",
                 R"({"id": 1, "nom": "N", "prenom": "P", "enable": 1})",
                 R"({"id": 1, "nom": "N", "prenom": "P", "companyId": "4"})",
                 R"({"id": 1, "nom": "N", "prenom": "P", "mail": 4})",
         })
        EXPECT_THROW(User::fromJson(jsonObject(text)), JsonTypeError) << text;
}

TEST(UserJson, WrittenAndReadBackKeepsTheServerFields)
{
    // Every field that the writer drops is given a non-default value here, so that its loss shows
    // after reading back.
    const User u
            = User::fromJson(jsonObject(R"({"id": 1, "nom": "N", "prenom": "P", "mail": "m@x.test",
        "tel": "0601", "companyId": 2, "color": "#123456", "serviceId": 3, "enable": true,
        "isSuperAdmin": true, "photoPath": "/p.png", "rfId": "AB", "profil": 4,
        "isProfilChangeable": true, "photoId": 5, "fonction": "chef", "dateNaissance": "1980-05-01",
        "missingHabilitation": true})"));
    const ValueMap out = u.toJson();
    QStringList keys;
    for (const auto &[k, v] : out)
        keys.append(k.toText());
    // Writing is not the mirror of reading. The phone number goes out as both phone and tel, the
    // service as both serviceId and service, and the company as entrepriseId. The keys enable,
    // isProfilChangeable, photoPath and photoId are not written.
    EXPECT_EQ(keys,
              (QStringList{"id", "nom", "prenom", "mail", "phone", "color", "serviceId", "service",
                           "isSuperAdmin", "profil", "tel", "entrepriseId", "rfId", "fonction",
                           "dateNaissance", "missingHabilitation"}));
    EXPECT_EQ(out.value("phone"), Value("0601"));
    EXPECT_EQ(out.value("service"), Value(3));
    EXPECT_EQ(out.value("entrepriseId"), Value(2));

    // Reading back works because entrepriseId is among the accepted company keys and profil may be
    // a plain integer. The four fields that were not written return to their defaults, so they are
    // reset in the expected user.
    const User back = User::fromJson(out);
    User expected = u;
    expected.enable = false;
    expected.isProfilChangeable = false;
    expected.photoPath = std::nullopt;
    expected.photoId = std::nullopt;
    EXPECT_EQ(back, expected);
    EXPECT_EQ(back.fullName, u.fullName);
}

TEST(UserModel, CopyWithReplacesTheProfileAndRebuildsTheName)
{
    User u{1, "N", "P"};
    u.fullName = "stale";
    u.profilId = 2;
    // This holds although the copy's full name is already "N P" and the source's is still "stale",
    // because equality skips that field. The next line therefore checks the rebuilt name directly.
    EXPECT_EQ(u.copyWith(), u);
    EXPECT_EQ(u.copyWith().fullName, QStringLiteral("N P"));
    const QList<Profil> profils{{3, "Chef", "Chef d'équipe", 0, ValueMap(), 1}};
    const User c = u.copyWith(3, profils);
    EXPECT_EQ(c.profilId, 3);
    EXPECT_EQ(c.possibleProfils, profils);
    EXPECT_EQ(c.copyWith().profilId, 3); // a copy cannot clear it

    User renamed = u;
    renamed.fullName = "other";
    EXPECT_EQ(renamed, u); // the full name takes no part in equality
}

TEST(ProfilJson, DefaultsAndFailures)
{
    const Profil p = Profil::fromJson(jsonObject(
            R"({"id": 1, "libelle": "Chef", "aliasLibelle": "Chef d'équipe", "companyId": 4})"));
    EXPECT_EQ(p.idx, 0);
    EXPECT_EQ(p.pmlConfig, ValueMap());
    EXPECT_EQ(p.companyId, 4);
    // A config that is a list, a text or null becomes an empty map instead of throwing, unlike a
    // wrongly typed idx further down.
    for (const char *config : {R"([1])", R"("x")", "null"}) {
        const QByteArray text
                = QByteArray(R"({"id": 1, "libelle": "a", "aliasLibelle": "b", "pml_config": )")
                + config + "}";
        EXPECT_EQ(Profil::fromJson(jsonObject(text.constData())).pmlConfig, ValueMap()) << config;
    }
    EXPECT_EQ(Profil::fromJson(jsonObject(R"({"id": 1, "libelle": "a", "aliasLibelle": "b",
                                        "pml_config": {"k": 1}})"))
                      .pmlConfig,
              (ValueMap{{"k", 1}}));
    // Profiles for companies 4 and 9 are equal, because companyId is not compared.
    Profil other = p;
    other.companyId = 9;
    EXPECT_EQ(other, p);
    for (const char *text : {R"({"id": 1, "libelle": "a"})", R"({"id": 1, "aliasLibelle": "b"})",
                             R"({"id": 1, "libelle": "a", "aliasLibelle": "b", "idx": "2"})"})
        EXPECT_THROW(Profil::fromJson(jsonObject(text)), JsonTypeError) << text;
}

TEST(UserRecords, RoundTripWithNestedProfiles)
{
    TypeCodec codec;
    registerPeopleModelAdapters(codec);
    User u = User::fromJson(jsonObject(R"({"id": 1, "nom": "N", "prenom": "P", "tel": "0601",
        "isSuperAdmin": true, "photoId": 5, "dateNaissance": "1980-05-01"})"));
    // Profiles are stored inside the user's record, so the codec needs the profile adapter as well
    // as the user adapter; registering the whole set provides both.
    u.possibleProfils = QList<Profil>{{3, "Chef", "Chef", 2, ValueMap{{"a", true}}, 7}};
    const User back = roundTrip(codec, u);
    EXPECT_EQ(back, u);
    EXPECT_EQ(back.fullName, u.fullName);
    // Profile equality skips companyId, so the user comparison above could not reveal its loss.
    EXPECT_EQ(back.possibleProfils->first().companyId, 7);

    int count = 0;
    const QList<int> indexes = writtenIndexes(codec, encode(codec, Value::fromRecord(u)), &count);
    EXPECT_EQ(count, 20);
    // Unset fields are written too: this user leaves many empty, yet all indexes from 0 to 19
    // appear once and in ascending order.
    QList<int> expected;
    for (int i = 0; i < 20; ++i)
        expected.append(i);
    EXPECT_EQ(indexes, expected);

    // isSuperAdmin is required in the record.
    EXPECT_THROW(decode(codec,
                        handRecord(codec, UserAdapter::kTypeId,
                                   {{0, 1}, {1, "N"}, {2, "P"}, {14, false}})),
                 StoreDecodeError);
}

} // namespace
