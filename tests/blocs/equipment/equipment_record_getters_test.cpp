// The texts of equipment records that the searches match, custom texts by their configured type.

#include "blocs/equipment/equipment_record_getters.h"

#include "equipment_fixture.h"
#include "models/settings/setting.h"
#include "storages/access_boxes.h"
#include "storages/asset_boxes.h"
#include "storages/organisation_boxes.h"
#include "storages/setting_box.h"

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Checks that the getters turn an equipment record into the text a search compares. The fixture
// opens six boxes on one store and hands them to the getters through records(). Each test fills an
// Equipment in memory, puts whatever it refers to by id or by setting into a box, then asks a
// getter for its string. SetUp has to run before records() or texts(), because both go through the
// boxes pointer.
class RecordGettersTest : public EquipmentTest
{
protected:
    struct RecordBoxes
    {
        explicit RecordBoxes(Store &store)
            : equipment(store), settings(store), suppliers(store), users(store), providers(store),
              services(store)
        { }
        EquipmentBox equipment;
        SettingBox settings;
        SupplierBox suppliers;
        UserBox users;
        ProviderBox providers;
        ServiceBox services;
    };

    void SetUp() override
    {
        EquipmentTest::SetUp();
        // The boxes are built from *store, so this has to come after the base SetUp.
        boxes = std::make_unique<RecordBoxes>(*store);
    }
    EquipmentRecordBoxes records() const
    {
        return {boxes->equipment, boxes->settings,  boxes->suppliers,
                boxes->users,     boxes->providers, boxes->services};
    }
    // The result is a temporary that lasts until the end of the calling expression, and the tests
    // read the getter's string within that expression.
    EquipmentRecordTexts texts() const { return EquipmentRecordTexts(records()); }

    std::unique_ptr<RecordBoxes> boxes;
};

TEST_F(RecordGettersTest, EachRecordKeyGivesItsText)
{
    Equipment e = node(7, "Pompe");
    General g;
    g.number = QStringLiteral("P-1");
    g.unit = QStringLiteral("kg");
    g.articleId = 50;
    Status running;
    running.libelle = QStringLiteral("En service");
    g.currentStatus = running;
    g.gamme = TypedList<GeneralGamme>(
            {GeneralGamme{1, "Graissage", ""}, GeneralGamme{2, "Vidange", ""}});
    e.general = g;
    Geometry geo;
    geo.position = Position{45.0, 4.25};
    geo.iconId = 5;
    e.geometry = geo;
    // The record holds only articleId 50. The text "Boulon" can be found only because an equipment
    // with that name is stored under key 50.
    boxes->equipment.put(MapKey(qint64(50)), node(50, "Boulon"));

    // The position 45.0, 4.25 keeps one decimal on the whole number, and the two gamme names are
    // joined by a comma and a space. A status that is not set and a key that is not known both
    // give an empty text.
    const QList<std::pair<QString, QString>> cases{
            {"nom", "Pompe"},
            {"numero", "P-1"},
            {"unite", "kg"},
            {"article", "Boulon"},
            {"coordonnees", "45.0, 4.25"},
            {"icone", "Pylône"},
            {"associee", "Graissage, Vidange"},
            {"etat_en_cours", "En service"},
            {"etat_initial", ""},
            {"code_rfid", ""},
            {"unknown", ""},
    };
    for (const auto &[key, text] : cases)
        EXPECT_EQ(texts().forKey(key)->getStringOf(e), text) << key.toStdString();
    // A node without a General part gives an empty text too, so the getter has to cope with the
    // missing optional.
    EXPECT_EQ(texts().forKey("numero")->getStringOf(node(1, "x")), "");
    // Without an equipment filter setting, the name.
    EXPECT_EQ(texts().fromSetting()->getStringOf(e), "Pompe");
}

TEST_F(RecordGettersTest, CustomTextsFollowTheirConfiguredType)
{
    // The stored setting is read, changed and put back, so only equipmentCustomName differs
    // afterwards.
    Setting setting = boxes->settings.get();
    EquipmentCustomNameSetting names;
    names.typeText1 = TypeTextConfig{"personal", Value()};
    names.typeText2 = TypeTextConfig{"text", Value()};
    names.typeText3 = TypeTextConfig{"supplier", Value()};
    setting.equipmentCustomName = names;
    boxes->settings.put(setting);
    User a;
    a.id = 1;
    a.nom = QStringLiteral("Martin");
    a.prenom = QStringLiteral("Léa");
    User b = a;
    b.id = 2;
    b.nom = QStringLiteral("Roux");
    b.prenom = QStringLiteral("Paul");
    boxes->users.addAll({a, b});

    Equipment e = node(7, "Pompe");
    General g;
    // Id 9 belongs to no stored user. Its place stays in the joined text as an empty item, hence
    // "Martin Léa, , Roux Paul", and the names follow the order of this list.
    const Value ids(ValueList{Value(qint64(1)), Value(qint64(9)), Value(qint64(2))});
    g.customText1 = EquipmentCustomText{"Qui", "personal", ids};
    // Stored as a select, configured as text now: no text.
    g.customText2
            = EquipmentCustomText{"Lot", "select", Value(ValueList{Value(QStringLiteral("A"))})};
    // Stored and configured type agree here, but the value is the string "x" and not a list of
    // ids, so the expected text is empty.
    g.customText3 = EquipmentCustomText{"Fournisseur", "supplier", Value(QStringLiteral("x"))};
    e.general = g;
    EXPECT_EQ(CustomTextGetter("text1", records()).getStringOf(e), "Martin Léa, , Roux Paul");
    EXPECT_EQ(CustomTextGetter("text2", records()).getStringOf(e), "");
    EXPECT_EQ(CustomTextGetter("text3", records()).getStringOf(e), "");
    // text4 is neither configured nor present on the record.
    EXPECT_EQ(CustomTextGetter("text4", records()).getStringOf(e), "");
}

} // namespace
