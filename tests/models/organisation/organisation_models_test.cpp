/*
 * Checks the models for services, providers, suppliers and provider tabs, from JSON reading and
 * writing to equality, copying and binary records. JSON tests start from literal objects and
 * expect JsonTypeError on malformed ones. Record tests take a codec from peopleCodec, then either
 * round-trip a model, compare exact bytes, or decode a record built by hand with handRecord.
 * Several models leave fields out of equality, so a passing EXPECT_EQ on two of them does not
 * prove that those fields match.
 */
#include "core/json_reader.h"
#include "models/organisation/provider.h"
#include "models/organisation/provider_service.h"
#include "models/organisation/service.h"
#include "models/organisation/supplier.h"
#include "models/people/people_model_adapters.h"
#include "models/people/people_test_helpers.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Adapters must be registered before a codec can encode or decode these models, so each record
// test starts from a codec prepared here. The unnamed namespace keeps this helper local, which
// lets another test file define one of the same name.
TypeCodec peopleCodec()
{
    TypeCodec codec;
    registerPeopleModelAdapters(codec);
    return codec;
}

TEST(ServiceJson, LabelComesFromLibelleElseName)
{
    struct Case
    {
        const char *json;
        const char *label;
    };
    // When both keys are present libelle wins, and an explicit null counts as absent: the third
    // row falls through to name and gives Atelier.
    const Case cases[] = {
            {R"({"id": 1, "libelle": "Maintenance", "name": "other"})", "Maintenance"},
            {R"({"id": 1, "name": "Atelier"})", "Atelier"},
            {R"({"id": 1, "libelle": null, "name": "Atelier"})", "Atelier"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Service::fromJson(jsonObject(c.json)).libelle, QString::fromUtf8(c.label))
                << c.json;
}

TEST(ServiceJson, MalformedAnswersFail)
{
    // The first row has neither libelle nor name, so there is no label to fall back on. A null id
    // fails just like a missing one, and optional integers still reject quoted numbers such as
    // "2".
    for (const char *text :
         {R"({"id": 1})", R"({"libelle": "x"})", R"({"id": null, "libelle": "x"})",
          R"({"id": 1, "libelle": "x", "idx": "2"})",
          R"({"id": 1, "libelle": "x", "parentId": "4"})",
          R"({"id": 1, "libelle": "x", "created_for_ee_by_client": "4"})",
          R"({"id": 1, "libelle": 5})"})
        EXPECT_THROW(Service::fromJson(jsonObject(text)), JsonTypeError) << text;
}

TEST(ServiceJson, TreeFieldsStartClosedAndTakeNoPartInEquality)
{
    // The input carries level 4 and expanded true on purpose: both are local tree state, so
    // reading ignores them and starts at 0 and false.
    const Service s = Service::fromJson(jsonObject(
            R"({"id": 3, "libelle": "A", "color": "#fff", "idx": 2, "parentId": 1,
                "created_for_ee_by_client": 9, "level": 4, "expanded": true})"));
    EXPECT_EQ(s.level, 0);
    EXPECT_EQ(s.expanded, false);
    EXPECT_EQ(s.idx, 2);
    EXPECT_EQ(s.parentId, 1);
    EXPECT_EQ(s.createdForEeByClient, 9);

    // Changing both tree fields keeps the services equal, while clearing createdForEeByClient does
    // not.
    Service other = s;
    other.level = 3;
    other.expanded = true;
    EXPECT_EQ(s, other);
    other.createdForEeByClient = std::nullopt;
    EXPECT_NE(s, other);

    // The argument is stored as given, so a copy without one clears expanded to none instead of
    // keeping the current false. Callers that want to keep the state must pass it.
    EXPECT_EQ(s.copyWith(true).expanded, true);
    EXPECT_EQ(s.copyWith().expanded, std::nullopt);
}

TEST(ProviderJson, OneAddressFillsBothFieldsAndIsWrittenOnce)
{
    const Provider p = Provider::fromJson(jsonObject(
            R"({"id": 4, "libelle": "Acme", "mail": "a@acme.test", "represenPar": 12,
                "responsableHse": 13, "siret": "123", "laborCost": "40"})"));
    EXPECT_EQ(p.mail, QStringLiteral("a@acme.test"));
    EXPECT_EQ(p.email, QStringLiteral("a@acme.test"));

    const ValueMap out = p.toJson();
    // This comparison depends on order, so it fixes the sequence of written keys as well as their
    // names. There is no email key, since the address goes out under mail alone.
    const QStringList keys{"id",          "libelle",
                           "mail",        "adresse",
                           "siret",       "tel",
                           "represenPar", "raisonSociale",
                           "observation", "responsableHse",
                           "logo",        "medecinTravail",
                           "laborCost",   "consignesDeSecurity"};
    QStringList written;
    for (const auto &[k, v] : out)
        written.append(k.toText());
    EXPECT_EQ(written, keys);
    EXPECT_EQ(out.value("mail"), Value("a@acme.test"));
    EXPECT_EQ(out.value("represenPar"), Value(12));
    // A field with no value, such as adresse here, is still written, with null as its value.
    EXPECT_TRUE(out.value("adresse").isNull());
}

// Both id and libelle are required, and a present optional field must have the right type: a
// quoted 12 or a numeric tel throws instead of being dropped.
TEST(ProviderJson, MalformedAnswersFail)
{
    for (const char *text : {R"({"libelle": "x"})", R"({"id": 1})",
                             R"({"id": 1, "libelle": "x", "represenPar": "12"})",
                             R"({"id": 1, "libelle": "x", "responsableHse": "13"})",
                             R"({"id": 1, "libelle": "x", "tel": 600})"})
        EXPECT_THROW(Provider::fromJson(jsonObject(text)), JsonTypeError) << text;
}

TEST(SupplierModel, EqualityLeavesTheAddressOut)
{
    const Supplier a{1, "Outils", "a@x.test"};
    const Supplier b{1, "Outils", "b@x.test"};
    EXPECT_EQ(a, b);
    EXPECT_NE(a, (Supplier{1, "Autre", "a@x.test"}));
    // A supplier without an address still writes the mail key, holding null.
    EXPECT_EQ(Supplier({1, "Outils", std::nullopt}).toJson(),
              (ValueMap{{"id", 1}, {"libelle", "Outils"}, {"mail", Value()}}));
}

TEST(ProviderServiceModel, WritesIdTargetAndTypeOnly)
{
    ProviderService tab{"5", "Acme", false, Value(5), "provider", false};
    // Six values go in but three entries come out, in this order; the name and both flags are not
    // written.
    const ValueMap out = tab.toJson();
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out.entries()[0].first.toText(), "id");
    EXPECT_EQ(out.entries()[1].first.toText(), "targetId");
    EXPECT_EQ(out.entries()[2].first.toText(), "type");
    EXPECT_EQ(out.value("targetId"), Value(5));

    // Equality ignores targetId and type, so a tab pointing at 6 as a service still equals the one
    // pointing at 5 as a provider. The validity flag does count, as the copy below shows.
    ProviderService otherTarget = tab;
    otherTarget.targetId = 6;
    otherTarget.type = "service";
    EXPECT_EQ(tab, otherTarget);

    const ProviderService valid = tab.copyWith({.isValid = true});
    EXPECT_TRUE(valid.isValid);
    EXPECT_EQ(valid.name, tab.name);
    EXPECT_NE(valid, tab);
    EXPECT_EQ(providerServiceTypeText(ProviderServiceType::provider),
              "ProviderServiceType.provider");
}

TEST(OrganisationRecords, RoundTripKeepsEveryField)
{
    const TypeCodec codec = peopleCodec();
    Service s = Service::fromJson(
            jsonObject(R"({"id": 3, "libelle": "A", "color": "#fff", "idx": 2, "parentId": 1})"));
    // The JSON reader resets level to 0, so a nonzero value is set by hand to prove that the
    // record stores it. Equality skips level and expanded, hence the separate checks after the
    // round trip.
    s.level = 2;
    const Service sBack = roundTrip(codec, s);
    EXPECT_EQ(sBack, s);
    EXPECT_EQ(sBack.level, 2);
    EXPECT_EQ(sBack.expanded, false);

    const Provider p = Provider::fromJson(jsonObject(
            R"({"id": 4, "libelle": "Acme", "mail": "a@acme.test", "represenPar": 12,
                "observation": "ok", "consignesDeSecurity": "casque"})"));
    EXPECT_EQ(roundTrip(codec, p), p);

    const Supplier sup{9, "Outils", "o@x.test"};
    // Comparing whole suppliers would not notice a lost address, so mail is compared directly.
    EXPECT_EQ(roundTrip(codec, sup).mail, sup.mail);
}

TEST(OrganisationRecords, SupplierBytesFollowTheFormat)
{
    const TypeCodec codec = peopleCodec();
    const QByteArray bytes = encode(codec, Value::fromRecord(Supplier{7, "Ab", std::nullopt}));
    // The first byte is 32 plus the type id: 32 + 50 = 82, or hex 52. Each field is then its
    // index, a value tag and the payload. The integer 7 is stored as a little-endian double
    // (0x401c000000000000), and the text as a four-byte little-endian length of 2 followed by its
    // bytes. A missing value is a lone tag, yet it still counts among the three fields.
    const QByteArray expected = QByteArray::fromHex("52" // record of type 50
                                                    "03" // three fields
                                                    "00"
                                                    "01"
                                                    "0000000000001c40" // 0: integer 7
                                                    "01"
                                                    "04"
                                                    "02000000"
                                                    "4162" // 1: text "Ab"
                                                    "02"
                                                    "00"); // 2: none
    EXPECT_EQ(bytes.toHex(), expected.toHex());
}

TEST(OrganisationRecords, StrictReading)
{
    const TypeCodec codec = peopleCodec();
    // id and libelle are required; a text where an integer is declared fails.
    EXPECT_THROW(decode(codec, handRecord(codec, ServiceAdapter::kTypeId, {{1, "x"}})),
                 StoreDecodeError);
    // Both required fields are present here, so the failure comes from the text "2" at index 3.
    EXPECT_THROW(
            decode(codec, handRecord(codec, ServiceAdapter::kTypeId, {{0, 1}, {1, "x"}, {3, "2"}})),
            StoreDecodeError);
    // Unknown indexes are ignored.
    const Value v = decode(
            codec, handRecord(codec, SupplierAdapter::kTypeId, {{0, 1}, {1, "x"}, {200, "extra"}}));
    // The assertion stops the test on a null record, which the next line would otherwise
    // dereference.
    ASSERT_NE(v.record<Supplier>(), nullptr);
    EXPECT_EQ(v.record<Supplier>()->libelle, "x");
}

} // namespace
