/*
 * Checks how document, category, article family, stock and related entities are read from JSON and
 * survive storage as binary records. The tests parse a JSON literal, compare the fields, and send
 * the entity through roundTrip, which writes and reads it with the codec shared by the helpers.
 * The two inputs fail differently: bad JSON throws JsonTypeError, while a record lacking a
 * required field throws StoreDecodeError. Such records are assembled by hand with handRecord.
 */
#include "asset_test_support.h"

#include "models/document/document.h"
#include "models/stock/stock.h"

using namespace tarvik;
using namespace tarvik::test;

TEST(Document, IdKeysFileAndWrongKinds)
{
    // fichier_id wins over id: 12 beats 5. A null fichier_id falls back to 5, and with neither key
    // the id is -1.
    EXPECT_EQ(Document::fromJson(jsonObject(R"({"fichier_id":12,"id":5})")).id, 12);
    EXPECT_EQ(Document::fromJson(jsonObject(R"({"fichier_id":null,"id":5})")).id, 5);
    EXPECT_EQ(Document::fromJson(jsonObject("{}")).id, -1);
    EXPECT_FALSE(Document::fromJson(jsonObject("{}")).file);
    const Document d = Document::fromJson(
            jsonObject(R"({"id":1,"nom":"a.pdf","file":{"id":9,"path":"/f"},"equipmentId":4})"));
    ASSERT_TRUE(d.file);
    EXPECT_EQ(d.file->id, 9);
    // JSON may leave isLocal out and gets false, whereas a stored record must hold it, as the next
    // test shows.
    EXPECT_FALSE(d.file->isLocal);
    EXPECT_EQ(d.equipmentId, 4);
    for (const char *bad :
         {R"({"fichier_id":"12"})", R"({"nom":3})", R"({"file":[1]})", R"({"file":{"nom":"x"}})"})
        EXPECT_THROW(Document::fromJson(jsonObject(bad)), JsonTypeError) << bad;
}

TEST(Document, RecordsRoundTripAndRequireTheirIds)
{
    const Document d = Document::fromJson(jsonObject(
            R"({"id":1,"nom":"a","type":"t","file":{"id":9,"isLocal":true},"pdf":"p"})"));
    EXPECT_EQ(roundTrip(d), d);
    const Category c{3, "Plans", std::nullopt, 2};
    EXPECT_EQ(roundTrip(c), c);
    // The absent third member still gets its entry, so a record always lists all four indexes.
    EXPECT_EQ(indexesOf(recordBytes(c)), (QList<int>{0, 1, 2, 3}));
    EXPECT_THROW(decode(handRecord(19, {})), StoreDecodeError);
    EXPECT_THROW(decode(handRecord(37, {{0, 1}, {1, "a"}})), StoreDecodeError);
    EXPECT_THROW(decode(handRecord(14, {{0, 1}})), StoreDecodeError); // isLocal required
}

TEST(ArticleFamily, ParentIdxConfigAndTreeState)
{
    const auto f
            = ArticleFamily::fromJson(jsonObject(R"({"id":1,"name":"Pumps","parent":{"id":4}})"));
    EXPECT_EQ(f.parentId, 4);
    EXPECT_EQ(f.idx, 0);
    EXPECT_FALSE(ArticleFamily::fromJson(jsonObject(R"({"id":1,"parent":null})")).parentId);
    // The parent may be null or an object with an id; a bare id is an error.
    EXPECT_THROW(ArticleFamily::fromJson(jsonObject(R"({"id":1,"parent":4})")), JsonTypeError);

    // An std::nullopt argument keeps the current value, so the second copy sets expanded without
    // losing level 2.
    const auto deep = f.copyWith(std::nullopt, 2).copyWith(true);
    EXPECT_EQ(deep.level, 2);
    EXPECT_TRUE(deep.expanded);
    EXPECT_EQ(deep.copyWith(std::nullopt, 3).expanded, true);
    // Tree state isn't stored, so the family read back equals f, the one before both copies.
    const auto back = roundTrip(deep);
    EXPECT_FALSE(back.level);
    EXPECT_FALSE(back.expanded);
    EXPECT_EQ(back, f);
}

TEST(Stock, DefaultsAndRoundTrip)
{
    const auto s = Stock::fromJson(jsonObject(R"({"id":2,"minimumQuantity":null,"libelle":"A"})"));
    EXPECT_EQ(s.quantityStock, 0);
    EXPECT_FALSE(s.minimumQuantity);
    EXPECT_EQ(roundTrip(s), s);
    // A fractional quantity is refused, not cut down to 1.
    EXPECT_THROW(Stock::fromJson(jsonObject(R"({"id":2,"quantityStock":1.5})")), JsonTypeError);
}

TEST(Saisie, NestedKeysAndRequiredUser)
{
    const auto s = Saisie::fromJson(jsonObject(
            R"({"id":1,"de":{"libelle":"In"},"quantity":3,"utilisateur":{"fullName":"Ana"},"du":"2024-01-01","articleID":7})"));
    EXPECT_EQ(s.libelle, "In");
    EXPECT_EQ(s.fullName, "Ana");
    EXPECT_EQ(roundTrip(s), s);
    EXPECT_FALSE(
            Saisie::fromJson(
                    jsonObject(R"({"id":1,"de":null,"quantity":3,"utilisateur":{"fullName":"A"}})"))
                    .libelle);
    // In turn: no user, a full name that isn't text, no quantity.
    for (const char *bad :
         {R"({"id":1,"quantity":3})", R"({"id":1,"quantity":3,"utilisateur":{"fullName":2}})",
          R"({"id":1,"utilisateur":{"fullName":"A"}})"})
        EXPECT_THROW(Saisie::fromJson(jsonObject(bad)), JsonTypeError) << bad;
}

TEST(Associated, ConcernedEquipmentIds)
{
    // Only elements holding an integer equipment_picker count. The text "5", the bare 6 and the
    // empty object are skipped without an error, leaving just 4.
    const auto a = Associated::fromJson(jsonObject(
            R"({"id":1,"libelle":"L","gammeType":"G","equipmentConcern":[{"equipment_picker":4},{"equipment_picker":"5"},6,{}]})"));
    EXPECT_EQ(a.equipmentConcern.toList(), (QList<qint64>{4}));
    EXPECT_FALSE(a.isValid);
    EXPECT_TRUE(
            Associated::fromJson(
                    jsonObject(R"({"id":1,"libelle":"L","gammeType":"G","equipmentConcern":{}})"))
                    .equipmentConcern.isEmpty());
    const auto back = roundTrip(a);
    EXPECT_EQ(back.id, 1);
    EXPECT_EQ(back.gammeType, "G");
    EXPECT_EQ(back.equipmentConcern, a.equipmentConcern);
    EXPECT_THROW(Associated::fromJson(jsonObject(R"({"id":1,"libelle":"L"})")), JsonTypeError);
    EXPECT_THROW(decode(handRecord(71, {{0, 1}, {1, "L"}, {2, "G"}, {3, true}})), StoreDecodeError);
}
