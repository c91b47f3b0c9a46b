/*
 * Checks how equipment, its general data, geometries, custom texts and log entries are read from
 * JSON, copied, compared and stored as records. Entities are parsed from literals, with kServer
 * supplying the host for file addresses where one is needed, and then go through the shared codec.
 * Hand-built records pin down what the record reader accepts and refuses. The status adapters must
 * be in the codec before a test stores an entity that holds a status.
 */
#include "asset_test_support.h"

#include "models/document/log.h"
#include "models/equipment/equipment.h"

using namespace tarvik;
using namespace tarvik::test;

namespace {
// The variable exists for its initialiser, which runs before main starts the tests. Without it,
// the round trip of an equipment with a currentStatus would find no adapter for that status.
const bool equipmentAdaptersRegistered = registerStatusAdapters();
} // namespace

TEST(Equipment, ShapeAListOfGeometries)
{
    // A list in geoData selects this shape, even an empty one. activiteId and permission are then
    // ignored although the JSON holds them.
    const auto none = Equipment::fromJson(
            jsonObject(R"({"id":1,"nom":"P","geoData":[],"activiteId":4,"permission":{"a":1}})"),
            kServer);
    EXPECT_FALSE(none.geometry || none.geometries || none.activiteId || none.permission);
    const auto two = Equipment::fromJson(
            jsonObject(
                    R"({"id":1,"nom":"P","geoData":[{"type":"a","geo_data":{"lat":1.5,"lng":2}},{"type":"b","geo_data":[{"lat":1,"lng":2}]}]})"),
            kServer);
    ASSERT_TRUE(two.geometries);
    EXPECT_EQ(two.geometries->size(), 2);
    // geometry is the first element of geometries. There geo_data is one object and fills
    // position, while the second element has a list of points.
    EXPECT_EQ(two.geometry->type, "a");
    EXPECT_EQ(two.geometry->position->lng, 2.0);
    // This shape insists on "nom"; "name" doesn't stand in for it.
    EXPECT_THROW(Equipment::fromJson(jsonObject(R"({"id":1,"name":"P","geoData":[]})"), kServer),
                 JsonTypeError);
}

TEST(Equipment, ShapeBOneGeometry)
{
    // Without a geoData list, activiteId is read and a missing name becomes an empty text instead
    // of an error.
    const auto b = Equipment::fromJson(
            jsonObject(R"({"id":1,"activiteId":4,"permission":{"remanence":true}})"), kServer);
    EXPECT_EQ(b.name, "");
    EXPECT_EQ(b.activiteId, 4);
    EXPECT_FALSE(b.geometry);
    EXPECT_EQ(b.idx, 0);
    EXPECT_EQ(Equipment::fromJson(jsonObject(R"({"id":1,"name":"N"})"), kServer).name, "N");
    // geoData may also be JSON text holding the object, which is parsed a second time. The whole
    // number 48 must still end up as a double.
    const auto text = Equipment::fromJson(
            jsonObject(
                    R"({"id":1,"geoData":"{\"geo_data\":{\"lat\":48,\"lng\":2},\"type\":\"pin\"}"})"),
            kServer);
    ASSERT_TRUE(text.geometry);
    EXPECT_EQ(text.geometry->position->lat, 48.0);
    EXPECT_TRUE(Value(*text.geometry->position->lat).isDouble());
    EXPECT_FALSE(
            Equipment::fromJson(jsonObject(R"({"id":1,"geoData":{"geo_data":{"lat":1}}})"), kServer)
                    .geometry);
    // Broken JSON inside the text must fail, but the test leaves the exception type open.
    EXPECT_ANY_THROW(Equipment::fromJson(jsonObject(R"({"id":1,"geoData":"{"})"), kServer));
    // A general object with a null id counts as absent, while a value of the wrong kind throws.
    EXPECT_FALSE(
            Equipment::fromJson(jsonObject(R"({"id":1,"general":{"id":null}})"), kServer).general);
    EXPECT_THROW(Equipment::fromJson(jsonObject(R"({"id":1,"general":[1]})"), kServer),
                 JsonTypeError);
    EXPECT_THROW(Equipment::fromJson(jsonObject(R"({"nom":"x"})"), kServer), JsonTypeError);
}

TEST(Geometry, StyleRules)
{
    // An icon that isn't text is ignored when geo_data is an object, but is an error when geo_data
    // is a list.
    EXPECT_FALSE(
            Geometry::fromJson(jsonObject(R"({"geo_data":{"lat":1.0},"style":{"icon":5}})")).icon);
    EXPECT_THROW(Geometry::fromJson(jsonObject(R"({"geo_data":[],"style":{"icon":5}})")),
                 JsonTypeError);
    const auto g = Geometry::fromJson(jsonObject(R"({"style":{"id":3,"icon":"i"}})"));
    EXPECT_EQ(g.iconId, 3);
    EXPECT_EQ(g.icon, "i");
    // position is set even without geo_data; only its coordinates are missing.
    EXPECT_FALSE(g.position->lat);
    EXPECT_THROW(Geometry::fromJson(jsonObject(R"({"geo_data":3})")), JsonTypeError);
    EXPECT_THROW(Position::fromJson(jsonObject(R"({"lat":"1"})")), JsonTypeError);
    const auto moved = g.copyWith(Position{1.0, 2.0});
    EXPECT_EQ(moved.position->lat, 1.0);
    EXPECT_EQ(moved, g); // place takes no part
}

TEST(Equipment, CopyWithAndEquality)
{
    const auto e = Equipment::fromJson(jsonObject(R"({"id":1,"nom":"P","parentId":3})"), kServer);
    // An empty parentId together with isForceUpdate clears the parent. Empty options keep 3, and a
    // given 5 replaces it.
    EXPECT_EQ(e.copyWith({.parentId = std::nullopt, .isForceUpdate = true}).parentId, std::nullopt);
    EXPECT_EQ(e.copyWith({}).parentId, 3);
    EXPECT_EQ(e.copyWith({.parentId = 5}).parentId, 5);
    const auto moved = e.copyWith({.level = 2,
                                   .expanded = true,
                                   .actions = TypedList<Value>::fromValues({ValueMap{{"a", 1}}})});
    // level, expanded and actions take no part in equality, whereas the name does.
    EXPECT_EQ(moved, e);
    EXPECT_NE(e.copyWith({.name = QString("Q")}), e);
    // The name is written under "nom", and idx appears with its default 0 although the input had
    // none. Unset optional fields leave no key.
    EXPECT_EQ(e.toJson().keys(), (QList<MapKey>{"id", "nom", "idx", "parentId"}));
}

TEST(General, ReadsStatusesTextsAndRoutines)
{
    const auto g = [] {
        return General::fromJson(jsonObject(R"({"id":1,"imageContent":"img/a.png",
        "currentStatus":{"id":2,"libelle":"On","color":"#0f0"},"quantityInStock":2.5,
        "quantityMin":3,"icon":{"icon":"pump","color":"#f00"},"gamme":{"id":1,"name":"G","gammeType":"T"},
        "customText1":[],"customText2":{},"customText3":{"name":"N","type":"select","value":"x"},
        "currentStatusPadlock":{"count":2},"nom":"Gen"})"),
                                 kServer);
    }();
    EXPECT_EQ(g.imageUrl, "https://h/img/a.png");
    // The colour comes from currentStatus because the JSON has no etatColor of its own; when both
    // exist, etatColor wins, as the "#123" case shows.
    EXPECT_EQ(g.etatColor, "#0f0");
    EXPECT_EQ(g.icon, "pump");
    EXPECT_EQ(g.iconColor, "#f00");
    // A single gamme object becomes a list of one.
    EXPECT_EQ(g.gamme.size(), 1);
    // Quantities keep the kind of number they arrived with: 2.5 is a double and 3 an integer.
    EXPECT_TRUE(g.quantityInStock.isDouble());
    EXPECT_TRUE(g.quantityMin.isInt());
    // An empty list means no custom text, while an empty object gives one with an empty name and a
    // null value. A list with content is an error, as the bad cases below show.
    EXPECT_FALSE(g.customText1);
    EXPECT_EQ(g.customText2->name, "");
    EXPECT_TRUE(g.customText2->value.isNull());
    EXPECT_EQ(g.currentStatusPadlock->count, 2);

    EXPECT_EQ(
            General::fromJson(
                    jsonObject(
                            R"({"id":1,"etatColor":"#123","currentStatus":{"id":2,"color":"#0f0"}})"),
                    kServer)
                    .etatColor,
            "#123");
    // Only an icon object sets icon and iconColor; an icon given as text sets neither.
    const auto plain = General::fromJson(jsonObject(R"({"id":1,"icon":"text"})"), kServer);
    EXPECT_FALSE(plain.icon || plain.iconColor);
    EXPECT_TRUE(plain.gamme.isEmpty());
    for (const char *bad : {R"({"id":1,"customText1":["x"]})", R"({"id":1,"gamme":3})",
                            R"({"id":1,"gamme":[{"id":1,"name":"G"}]})", R"({"id":1,"numero":3})",
                            R"({"id":1,"quantityMin":"3"})", R"({"id":1,"currentStatus":[]})"})
        EXPECT_THROW(General::fromJson(jsonObject(bad), kServer), JsonTypeError) << bad;

    const ValueMap json = g.toJson();
    EXPECT_EQ(json.size(), 26);
    EXPECT_EQ(json.keys().last(), MapKey("nom"));
    // The status stays a Status record inside the map and isn't turned into a nested map.
    EXPECT_NE(json.value("currentStatus").record<Status>(), nullptr);
    // The output key has a capital L, unlike the currentStatusPadlock key that is read.
    EXPECT_TRUE(json.contains("currentStatusPadLock"));
    EXPECT_EQ(json.value("customText3")["type"], Value("select"));
    EXPECT_EQ(g.copyWith({.number = QString("N1")}).number, "N1");
    EXPECT_EQ(g.copyWith({}).number, g.number);
}

TEST(Equipment, RecordRoundTrip)
{
    const auto e
            = Equipment::fromJson(jsonObject(R"({"id":1,"nom":"P","path":"/a","typeCode":"ACTIVITY",
        "geoData":[{"type":"a","style":{"id":2,"icon":"i"},"geo_data":[{"lat":1.5,"lng":2.5}]}],
        "general":{"id":9,"currentStatus":{"id":2,"libelle":"On"},"gamme":[{"id":1,"name":"G","gammeType":"T"}],
                   "customText1":{"name":"N","type":"text","value":"v"},"quantityInStock":2,"nom":"Gen"}})"),
                                  kServer);
    const auto moved = e.copyWith({.level = 3, .expanded = true});
    const Equipment back = roundTrip(moved);
    // Equipment stores its tree state, unlike ArticleFamily, so level and expanded must come back.
    EXPECT_EQ(back.level, 3);
    EXPECT_EQ(back.expanded, true);
    EXPECT_EQ(back.path, "/a");
    EXPECT_EQ(back.actions, moved.actions);
    EXPECT_FALSE(back.general->nom); // not stored
    // The lost general nom alone makes the two differ: once it is put back in the copy, they are
    // equal.
    EXPECT_NE(back, e);
    Equipment fixed = back;
    fixed.general->nom = "Gen";
    EXPECT_EQ(fixed, e);
    EXPECT_EQ(back.general->gamme, e.general->gamme);
    EXPECT_EQ(back.geometries->at(0).positions->at(0), (Position{1.5, 2.5}));

    // All twenty fields are written in index order, including those this equipment leaves unset.
    QList<int> all;
    for (int i = 0; i < 20; ++i)
        all.append(i);
    EXPECT_EQ(indexesOf(recordBytes(e)), all);
    EXPECT_EQ(indexesOf(recordBytes(*e.general)).size(), 31);
}

TEST(RecordFormat, ReaderRules)
{
    // A record opens with 32 plus its type number, here 15, and nothing follows that byte.
    EXPECT_THROW(decode(QByteArray(1, char(32 + 15))), StoreDecodeError); // no entry count
    // The count promises three entries but only two follow, so the reader runs out of bytes.
    EXPECT_THROW(decode(handRecord(18, {{0, 1.0}, {1, 2.0}}, 3)), StoreDecodeError);
    // Both coordinates are optional, so a record without entries is valid here; type 15 has
    // required fields and refuses the same input.
    const Position empty = *decode(handRecord(18, {})).record<Position>();
    EXPECT_FALSE(empty.lat || empty.lng);
    EXPECT_THROW(decode(handRecord(15, {})), StoreDecodeError);
    // The value under unknown index 200 has to be read and dropped. If it were left in place,
    // field 1 after it would be misread.
    EXPECT_EQ(decode(handRecord(18, {{0, 1.0}, {200, "x"}, {1, 2.0}})).record<Position>()->lng,
              2.0);
    // When an index occurs twice, the later entry wins.
    EXPECT_EQ(decode(handRecord(18, {{1, 1.0}, {1, 4.0}})).record<Position>()->lng, 4.0);
    // Records don't widen an integer to a double, although JSON input does.
    EXPECT_THROW(decode(handRecord(18, {{0, 48}})), StoreDecodeError);
    const Geometry g
            = *decode(handRecord(17, {{1, ValueList{Value::fromRecord(Position{1.0, 2.0}), "x"}}}))
                       .record<Geometry>();
    EXPECT_EQ(g.positions->at(0).lat, 1.0);
    // List elements are checked on access: decoding succeeds and element 0 is usable, and the text
    // "x" fails only when it is reached.
    EXPECT_THROW(g.positions->at(1), JsonTypeError);
}

TEST(CustomText, ValueObjects)
{
    const auto make = [](const char *type, const Value &value) {
        return EquipmentCustomText{"N", type, value};
    };
    const TypeTextConfig select{"select", Value()};
    // The stored type and the configured type must agree. A select value read under a "text"
    // config gives null.
    EXPECT_EQ(
            make("select", ValueList{"a"}).getValueObject(TypeTextConfig{"text", Value()})->value(),
            Value());
    EXPECT_EQ(make("select", ValueList{"a"}).getValueObject(select)->value(),
              Value(ValueList{"a"}));
    // A value of the wrong kind falls back by type: an empty list for select, null for supplier,
    // an empty text for text.
    EXPECT_EQ(make("select", "a").getValueObject(select)->value(), Value(ValueList()));
    EXPECT_TRUE(make("supplier", "12").getValueObject({"supplier", Value()})->value().isNull());
    EXPECT_EQ(make("supplier", 12).getValueObject({"supplier", Value()})->value(), Value(12));
    EXPECT_EQ(make("text", 3).getValueObject({"text", Value()})->value(), Value(""));
    EXPECT_EQ(make("date", "2024").getValueObject({"date", Value()})->value(), Value("2024"));
    // Type names are case-sensitive, so "Text" matches no known type and gives null.
    EXPECT_TRUE(make("Text", "x").getValueObject({"Text", Value()})->value().isNull());
    EXPECT_EQ(make("service", ValueList{ValueMap{{"id", 1}}})
                      .getValueObject({"service", Value()})
                      ->value(),
              Value(ValueList{ValueMap{{"id", 1}}}));
    // Service elements are checked while the value object is built, whereas ArrayIdValue below
    // fails only when the bad element is read.
    EXPECT_THROW(make("service", ValueList{1}).getValueObject({"service", Value()}), JsonTypeError);
    const auto ids = ArrayIdValue::from(ValueList{1, "x"});
    EXPECT_EQ(ids.ids().at(0), 1);
    EXPECT_THROW(ids.ids().at(1), JsonTypeError);

    // Providers keep only integers, here 1 and 2. Services take an integer or an object with an
    // integer id, so 3 and 4 stay, and the object with id "5" and the text "t" are dropped.
    const auto both = ProviderAndServiceValue::from(
            jsonObject(R"({"companyId":[1,"x",2],"serviceId":[3,{"id":4},{"id":"5"},"t"]})"));
    EXPECT_EQ(both.providerIds(), (QList<qint64>{1, 2}));
    EXPECT_EQ(both.serviceIds(), (QList<qint64>{3, 4}));
    // value() writes the filtered ids back as flat lists, so the object around service 4 is gone.
    EXPECT_EQ(both.value(), Value(jsonObject(R"({"companyId":[1,2],"serviceId":[3,4]})")));
    EXPECT_TRUE(ProviderAndServiceValue::from(ValueList{1}).serviceIds().isEmpty());
    // The callback resolves ids. It knows only 4, and service 3, for which it returns nothing, is
    // left out of the result.
    const auto services = both.getServices([](qint64 id) -> std::optional<Service> {
        if (id != 4)
            return std::nullopt;
        Service s;
        s.id = 4;
        return s;
    });
    ASSERT_EQ(services.size(), 1);
    EXPECT_EQ(services.first().id, 4);

    const auto stored = make("company", ValueList{1, 2});
    EXPECT_EQ(roundTrip(stored), stored);
    EXPECT_EQ(stored.toJson().keys(), (QList<MapKey>{"name", "type", "value"}));
    EXPECT_THROW(EquipmentCustomText::fromJson(jsonObject(R"({"name":1})")), JsonTypeError);
}

TEST(Log, NumberScaledOnTheDecimalText)
{
    // Expected values are the number times 100, cut toward zero: 1.005 gives 100.5 and then 100,
    // and -0.019 gives -1.9 and then -1. In binary floating point, 0.29 times 100 falls just below
    // 29 and would be cut to 28, hence the work on decimal text.
    const struct
    {
        const char *number;
        std::optional<qint64> hundredths;
    } cases[] = {
            {R"("12.5")", 1250}, {"3", 300},          {R"("0.5")", 50},      {R"("-1.5")", -150},
            {R"("0.29")", 29},   {"0.29", 29},        {"1.005", 100},        {R"(" 2e1 ")", 2000},
            {R"("0.001")", 0},   {R"("-0.019")", -1}, {"null", std::nullopt}};
    for (const auto &c : cases) {
        // Quotes are part of each case, so the same field is tried both as JSON text and as a bare
        // number.
        const QByteArray json = QByteArray(R"({"id":1,"number":)") + c.number + "}";
        EXPECT_EQ(Log::fromJson(jsonObject(json.constData())).number, c.hundredths) << c.number;
    }
    // "1e30" is a valid number, but its hundredths don't fit in a qint64. The others aren't
    // decimal numbers at all.
    for (const char *bad : {R"("abc")", R"("1e30")", R"("")", R"("0x10")"}) {
        const QByteArray json = QByteArray(R"({"id":1,"number":)") + bad + "}";
        EXPECT_THROW(Log::fromJson(jsonObject(json.constData())), ValueFormatError) << bad;
    }
}

TEST(Log, FieldsCopyAndRecords)
{
    const auto l = Log::fromJson(jsonObject(
            R"({"id":1,"nom":"","date":"","status":null,"equipment_etat":{"id":3,"libelle":"S"},"process_id":4})"));
    // Empty texts count as absent, while a null status becomes an empty map.
    EXPECT_FALSE(l.nom || l.date || l.isTemporary);
    EXPECT_EQ(l.status, ValueMap());
    EXPECT_EQ(l.equipmentEtat->id, 3);
    // The date is kept as given and never parsed, so any non-empty text passes.
    EXPECT_EQ(Log::fromJson(jsonObject(R"({"id":1,"date":"hier"})")).date, "hier");
    EXPECT_THROW(Log::fromJson(jsonObject(R"({"id":1,"status":[]})")), JsonTypeError);
    EXPECT_THROW(Log::fromJson(jsonObject(R"({"id":"1"})")), JsonTypeError);
    Log temp = l;
    temp.isTemporary = true;
    // copyWidth with nothing keeps every compared field, and with 7 it replaces equipmentId while
    // isTemporary survives.
    EXPECT_EQ(temp.copyWidth(std::nullopt), temp);
    EXPECT_EQ(temp.copyWidth(7).equipmentId, 7);
    EXPECT_EQ(temp.copyWidth(7).isTemporary, true);
    EXPECT_EQ(roundTrip(temp), temp);
    // The record lacks field 0, which is required.
    EXPECT_THROW(decode(handRecord(21, {{1, "x"}})), StoreDecodeError);
}

TEST(ReadContext, TheServersAddressWithoutItsTrailingSlashPrefixesFilePaths)
{
    // Both spellings must give the same host. fileUrl puts its own slash before the path, so one
    // left at the end of the host would be doubled.
    for (const char *base : {"https://h:8443", "https://h:8443/"}) {
        const ReadContext context = ReadContext::forServer(QUrl(QString::fromLatin1(base)));
        EXPECT_EQ(context.apiHost, "https://h:8443") << base;
        EXPECT_EQ(context.fileUrl(Value(QStringLiteral("a/b.png"))), "https://h:8443/a/b.png");
    }
}
