/*
 * Checks how the access records are read from JSON, written back to it and kept in the binary
 * store. The JSON tests pass literal text through jsonObject to a type's fromJson, compare the
 * resulting fields, and expect JsonTypeError where a required key is missing or a value is of the
 * wrong kind. The record tests build a codec with peopleCodec first, then use roundTrip for
 * equality, encode for the exact bytes and decode for hand-made records, where StoreDecodeError is
 * the expected failure. The tests share no state.
 */
#include "core/json_reader.h"
#include "models/access/authorization_schema.h"
#include "models/access/language.h"
#include "models/access/menu_item.h"
#include "models/access/permission.h"
#include "models/access/role.h"
#include "models/access/token.h"
#include "models/people/people_model_adapters.h"
#include "models/people/people_test_helpers.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Gives each caller its own codec. The people registration also covers the role, menu item,
// permission and authorization schema records, so the record tests below need no other call before
// they encode or decode.
TypeCodec peopleCodec()
{
    TypeCodec codec;
    registerPeopleModelAdapters(codec);
    return codec;
}

TEST(RoleJson, EmptyTextIdsReadAsMinusOne)
{
    struct Case
    {
        const char *json;
        qint64 profilModeleId;
        std::optional<qint64> id;
    };
    // The two ids treat missing data differently. profilModeleId falls back to -1 for empty text,
    // null and an absent key alike, while id becomes -1 for empty text but stays unset for null or
    // an absent key. Code that tests id for presence must therefore expect -1 as well.
    const Case cases[] = {
            {R"({"libelle": "Chef", "profilModeleId": 3, "id": 8})", 3, 8},
            {R"({"libelle": "Chef", "profilModeleId": "", "id": ""})", -1, -1},
            {R"({"libelle": "Chef", "profilModeleId": null})", -1, {}},
            {R"({"libelle": "Chef"})", -1, {}},
    };
    for (const Case &c : cases) {
        const Role r = Role::fromJson(jsonObject(c.json));
        EXPECT_EQ(r.profilModeleId, c.profilModeleId) << c.json;
        EXPECT_EQ(r.id, c.id) << c.json;
    }
    // Empty text is the one text tolerated as an id: "3" and "8" throw instead of being converted
    // to numbers. The first input fails because libelle is required, the last because it must be
    // text.
    for (const char *text :
         {R"({"profilModeleId": 3})", R"({"libelle": "C", "profilModeleId": "3"})",
          R"({"libelle": "C", "id": "8"})", R"({"libelle": 1})"})
        EXPECT_THROW(Role::fromJson(jsonObject(text)), JsonTypeError) << text;

    // The server knows a role by its profile model id.
    const Role r{-1, "Chef", std::nullopt, 8};
    // The id written is -1, taken from profilModeleId, and the 8 held in r.id does not appear at
    // all. An unset alias keeps its key with an empty Value, so the key set does not depend on the
    // data.
    EXPECT_EQ(r.toJson(), (ValueMap{{"id", -1}, {"name", "Chef"}, {"aliasName", Value()}}));
}

TEST(MenuItemJson, EveryFieldFromItsKey)
{
    const MenuItem m
            = MenuItem::fromJson(jsonObject(R"({"id": 3, "name": "Équipements", "icon": "gear",
        "isDefault": true, "idx": 2, "isMenuItem": false, "parentId": null, "slug": "/mm_equipement"})"));
    EXPECT_EQ(m,
              (MenuItem{3, "Équipements", "gear", true, 2, false, std::nullopt, "/mm_equipement"}));
    // Only the id is required. The other fields keep the defaults of a MenuItem built from the id
    // alone, so a sparse menu entry is still accepted.
    EXPECT_EQ(MenuItem::fromJson(jsonObject(R"({"id": 4})")), (MenuItem{4}));
    // Nothing is converted between kinds: an id given as text, a numeric slug and a boolean
    // written as text all throw.
    for (const char *text : {R"({})", R"({"id": "3"})", R"({"id": 3, "slug": 4})",
                             R"({"id": 3, "isDefault": "true"})"})
        EXPECT_THROW(MenuItem::fromJson(jsonObject(text)), JsonTypeError) << text;
}

TEST(LanguageJson, EmptyListGivesFrench)
{
    // An empty list is replaced by French, whereas a missing list is an error, as the loop at the
    // end of this test shows.
    EXPECT_EQ(Language::fromJson(jsonObject(R"({"languageCodes": []})")).languageCodes,
              QStringList{"fr"});
    const Language l = Language::fromJson(
            jsonObject(R"({"languageCodes": ["en", "ar"], "currentLanguage": "ar"})"));
    EXPECT_EQ(l.languageCodes, (QStringList{"en", "ar"}));
    EXPECT_EQ(l.currentLanguage, "ar");
    // The fallback for the current language is "fr" even though the list holds just "en". A caller
    // cannot assume that currentLanguage is one of languageCodes.
    EXPECT_EQ(
            Language::fromJson(jsonObject(R"({"languageCodes": ["en"], "currentLanguage": null})"))
                    .currentLanguage,
            "fr");
    // One element of the wrong kind fails the whole list: ["en", 2] throws and does not shrink to
    // ["en"].
    for (const char *text :
         {R"({})", R"({"languageCodes": ["en", 2]})", R"({"languageCodes": "en"})"})
        EXPECT_THROW(Language::fromJson(jsonObject(text)), JsonTypeError) << text;
}

TEST(TokenJson, AbsentTextsAreWrittenEmpty)
{
    const Token t{"id.token", std::nullopt, "Bearer", std::nullopt, "a@x.test"};
    // The tenant id is not a member of the token. The caller passes it in, and toJson places it
    // between the refresh token and the email.
    const ValueMap out = t.toJson("0f8fad5b-d9cb-469f-a165-70867728950e");
    // Collecting the keys by iteration checks their order as well as their presence. The expected
    // order is not alphabetical, so the map has to keep the order in which toJson fills it.
    QStringList keys;
    for (const auto &[k, v] : out)
        keys.append(k.toText());
    EXPECT_EQ(keys,
              (QStringList{"accessToken", "idToken", "tokenType", "refreshToken", "tenantId",
                           "email"}));
    EXPECT_EQ(out.value("accessToken"), Value(""));
    EXPECT_EQ(out.value("refreshToken"), Value(""));
    EXPECT_EQ(out.value("tenantId"), Value("0f8fad5b-d9cb-469f-a165-70867728950e"));
}

TEST(PermissionJson, TheGroupsFillBothListsAndTargetsMustBeObjects)
{
    const Permission p = Permission::fromJson(
            jsonObject(R"({"id": 1, "EU": [{"conditions": []}], "menuItem": {"id": 3}})"));
    // Stops the test before the two dereferences below if either list is unset. The single "EU"
    // key must fill both lists with equal content.
    ASSERT_TRUE(p.eu && p.euCopy);
    EXPECT_EQ(*p.eu, *p.euCopy);
    EXPECT_EQ(p.menuItem, (ValueMap{{"id", 3}}));
    // A target that the JSON does not mention stays unset, which is distinct from a target present
    // as an empty object.
    EXPECT_FALSE(p.tableau || p.workflow || p.filter || p.categoryDocument);
    // The id is required and numeric, "EU" must be a list, and a target must be an object. A bare
    // number such as "tableau": 4 is not taken as the id of the target.
    for (const char *text : {R"({"EU": []})", R"({"id": "1"})", R"({"id": 1, "EU": {}})",
                             R"({"id": 1, "tableau": 4})", R"({"id": 1, "filter": [1]})"})
        EXPECT_THROW(Permission::fromJson(jsonObject(text)), JsonTypeError) << text;
}

TEST(AuthorizationSchemaJson, ConditionsAndTheirValues)
{
    // A missing condition list and a null one both read as empty, while an object in its place
    // throws further down.
    EXPECT_TRUE(AuthorizationSchema::fromJson(jsonObject(R"({"key": "k"})")).conditions.isEmpty());
    EXPECT_TRUE(AuthorizationSchema::fromJson(jsonObject(R"({"key": "k", "conditions": null})"))
                        .conditions.isEmpty());
    const AuthorizationSchema s = AuthorizationSchema::fromJson(jsonObject(R"({"key": "ctrl-1",
        "conditions": [{"id": 1, "type": "role", "value": 4, "group": 0},
                       {"id": 2, "type": "user", "value": [1, 2], "group": 1},
                       {"id": 3, "type": "control", "value": {"a": "b"}, "group": 1},
                       {"id": 4, "type": "service", "value": "x", "group": 2},
                       {"id": 5, "type": "validator", "group": 2}]})"));
    // Asserted, not just expected, because the lines below index up to element 4.
    ASSERT_EQ(s.conditions.size(), 5);
    EXPECT_EQ(s.key, "ctrl-1");
    // The value of a condition is kept in whatever kind the JSON gave it: number, list, object or
    // text. A condition without the key gets a null value, and this is not an error.
    EXPECT_EQ(s.conditions[0].value, Value(4));
    EXPECT_EQ(s.conditions[1].value, Value(ValueList{1, 2}));
    EXPECT_EQ(s.conditions[2].value, Value(ValueMap{{"a", "b"}}));
    EXPECT_EQ(s.conditions[3].value, Value("x"));
    EXPECT_TRUE(s.conditions[4].value.isNull());

    // The key must be present and be text, and each condition must be an object with a numeric id,
    // a text type and a numeric group. Unlike value, none of these three may be left out, and
    // group "1" is not converted to 1.
    for (const char *text : {
                 R"({"conditions": []})",
                 R"({"key": 3})",
                 R"({"key": "k", "conditions": {}})",
                 R"({"key": "k", "conditions": [4]})",
                 R"({"key": "k", "conditions": [{"id": 1, "type": "role", "group": "1"}]})",
                 R"({"key": "k", "conditions": [{"id": 1, "type": "role"}]})",
                 R"({"key": "k", "conditions": [{"type": "role", "group": 1}]})",
                 R"({"key": "k", "conditions": [{"id": 1, "type": 2, "group": 1}]})",
         })
        EXPECT_THROW(AuthorizationSchema::fromJson(jsonObject(text)), JsonTypeError) << text;
}

TEST(AccessRecords, RoundTrips)
{
    const TypeCodec codec = peopleCodec();
    const Role r{3, "Chef", "Chef d'équipe", 8};
    EXPECT_EQ(roundTrip(codec, r), r);
    const MenuItem m{3, "Équipements", "gear", true, 2, false, 1, "/mm_equipement"};
    EXPECT_EQ(roundTrip(codec, m), m);
    // Mixes the shapes most easily lost in storage: a null group beside a real one, objects nested
    // inside a condition, and two targets in one entry.
    const Permission p = Permission::fromJson(jsonObject(R"({"id": 1,
        "EU": [null, {"conditions": [{"type": {"name": "Tous"}, "options": {"isLecture": true}}]}],
        "tableau": {"id": 4, "libelle": "Board"}, "workflow": {"id": 9}})"));
    EXPECT_EQ(roundTrip(codec, p), p);

    const AuthorizationSchema s = AuthorizationSchema::fromJson(jsonObject(R"({"key": "ctrl-1",
        "conditions": [{"id": 1, "type": "role", "value": [4, "a"], "group": 0},
                       {"id": 2, "type": "user", "group": 1}]})"));
    const AuthorizationSchema back = roundTrip(codec, s);
    EXPECT_EQ(back, s);
    // The second condition was read without a value, so it must come back as null and not as some
    // default such as 0 or an empty list.
    EXPECT_TRUE(back.conditions[1].value.isNull());
}

TEST(AccessRecords, BytesOfARoleRecord)
{
    const TypeCodec codec = peopleCodec();
    // Pins the stored form byte for byte. A round trip would still pass if the writer and the
    // reader changed together, but records already stored would then no longer be readable. The
    // unset alias still takes an entry, which is why the record announces four fields.
    const QByteArray bytes = encode(codec, Value::fromRecord(Role{3, "C", std::nullopt, -1}));
    const QByteArray expected = QByteArray::fromHex("24" // type 4
                                                    "04" // four fields
                                                    "00"
                                                    "01"
                                                    "0000000000000840" // 3
                                                    "01"
                                                    "04"
                                                    "01000000"
                                                    "43" // "C"
                                                    "02"
                                                    "00" // none
                                                    "03"
                                                    "01"
                                                    "000000000000f0bf"); // -1
    // Both sides are turned to hex so that a failure prints readable text.
    EXPECT_EQ(bytes.toHex(), expected.toHex());
}

TEST(AccessRecords, StrictReading)
{
    const TypeCodec codec = peopleCodec();
    struct Case
    {
        int typeId;
        // Pairs of field index and value. The backing arrays live as long as the table because
        // they are bound while it is initialized. Assigning a fresh list to a Case afterwards
        // would leave it dangling.
        std::initializer_list<std::pair<int, Value>> fields;
    };
    // Each lacks a required field or holds a value of another kind.
    const Case failing[] = {
            {RoleAdapter::kTypeId, {{1, "Chef"}}},
            {RoleAdapter::kTypeId, {{0, 3}, {1, "Chef"}, {3, "8"}}},
            {MenuItemAdapter::kTypeId, {{1, "name"}}},
            {MenuItemAdapter::kTypeId, {{0, 1}, {3, 1}}},
            {PermissionAdapter::kTypeId, {{0, 1}, {3, ValueList{}}}},
            {AuthorizationConditionAdapter::kTypeId, {{0, 1}, {1, "role"}}},
            {AuthorizationSchemaAdapter::kTypeId, {{0, "k"}}},
            {AuthorizationSchemaAdapter::kTypeId, {{0, "k"}, {1, ValueList{Value(3)}}}},
    };
    // The type id is printed with a failure because the table holds two rows for most types and
    // carries no other label.
    for (const Case &c : failing)
        EXPECT_THROW(decode(codec, handRecord(codec, c.typeId, c.fields)), StoreDecodeError)
                << c.typeId;

    // Only the id of a permission entry is required; a record of count 0 holds nothing.
    const Value p = decode(codec, handRecord(codec, PermissionAdapter::kTypeId, {{0, 7}}));
    // Shows that the strictness above concerns required fields: with index 0 alone, the entry
    // decodes and its id is 7.
    EXPECT_EQ(p.record<Permission>()->id, 7);
    EXPECT_THROW(decode(codec, QByteArray::fromHex("27")), StoreDecodeError);
    // Fewer entries than announced.
    EXPECT_THROW(decode(codec, handRecord(codec, RoleAdapter::kTypeId, {{0, 3}, {1, "C"}}, 3)),
                 StoreDecodeError);
    // The later of two entries of one index wins.
    const Value twice
            = decode(codec, handRecord(codec, RoleAdapter::kTypeId, {{0, 3}, {1, "A"}, {1, "B"}}));
    EXPECT_EQ(twice.record<Role>()->libelle, "B");
}

} // namespace
