/*
 * Turns JSON into the naming settings of equipment and lists the members their declared adapters
 * handle. Decoding nests: an ArticleFamilyConfig may hold an EquipmentCustomNameSetting, which in
 * turn reads four TypeTextConfig objects. A SettingOfEquipment sends its slug through recordOfSlug
 * and keeps only the record name that comes back. Each Declared specialization ties numbers to
 * member pointers, and the explicit instantiation right after it builds the adapter from that
 * table.
 */
#include "models/equipment/naming_settings.h"

#include <QHash>

namespace tarvik {

TypeTextConfig TypeTextConfig::fromJson(const ValueMap &json)
{
    TypeTextConfig c;
    c.dataType = json::required<QString>(json, "dataType");
    c.config = asset::get(json, "config");
    return c;
}

// All nine keys are read with json::required, so this object is taken as a whole. The optional
// step is one level up, where ArticleFamilyConfig reads the entire setting with json::maybe.
EquipmentCustomNameSetting EquipmentCustomNameSetting::fromJson(const ValueMap &json)
{
    EquipmentCustomNameSetting s;
    s.text1 = json::required<QString>(json, "text1");
    s.text2 = json::required<QString>(json, "text2");
    s.text3 = json::required<QString>(json, "text3");
    s.text4 = json::required<QString>(json, "text4");
    s.textConfig = json::required<ValueMap>(json, "textConfig");
    s.typeText1 = json::required<TypeTextConfig>(json, "typeText1");
    s.typeText2 = json::required<TypeTextConfig>(json, "typeText2");
    s.typeText3 = json::required<TypeTextConfig>(json, "typeText3");
    s.typeText4 = json::required<TypeTextConfig>(json, "typeText4");
    return s;
}

// The whole path is the key, with no trimming or prefix match: "/mm_equipement/general/units"
// gives "unite", while the same path with a trailing slash gives nullopt. The table cannot be
// inverted, since both the image and the icon path give "icone".
std::optional<QString> recordOfSlug(const QString &path)
{
    // Built on the first call and shared by later ones; it is const, so concurrent lookups need no
    // lock.
    static const QHash<QString, QString> slugs = {
            {QStringLiteral("/mm_equipement"), QStringLiteral("nom")},
            {QStringLiteral("/mm_equipement/general/image"), QStringLiteral("icone")},
            {QStringLiteral("/mm_equipement/general/number"), QStringLiteral("numero")},
            {QStringLiteral("/mm_equipement/general/code-rfid"), QStringLiteral("code_rfid")},
            {QStringLiteral("/mm_equipement/general/code-article"), QStringLiteral("article")},
            {QStringLiteral("/mm_equipement/general/batch-size"), QStringLiteral("quantiteMin")},
            {QStringLiteral("/mm_equipement/general/units"), QStringLiteral("unite")},
            {QStringLiteral("/mm_equipement/general/reorder-time"),
             QStringLiteral("delaisReappro")},
            {QStringLiteral("/mm_equipement/general/unit-cost"), QStringLiteral("coutUnitaire")},
            {QStringLiteral("/mm_equipement/general/contact-detail"),
             QStringLiteral("coordonnees")},
            {QStringLiteral("/mm_equipement/general/icon"), QStringLiteral("icone")},
            {QStringLiteral("/mm_equipement/general/gamme-associate"), QStringLiteral("associee")},
            {QStringLiteral("/mm_equipement/general/comment"), QStringLiteral("commentaires")},
            {QStringLiteral("/mm_equipement/general/etat-initial"), QStringLiteral("etat_initial")},
            {QStringLiteral("/mm_equipement/general/etat-current"),
             QStringLiteral("etat_en_cours")},
            {QStringLiteral("/mm_equipement/general/text1"), QStringLiteral("text1")},
            {QStringLiteral("/mm_equipement/general/text2"), QStringLiteral("text2")},
            {QStringLiteral("/mm_equipement/general/text3"), QStringLiteral("text3")},
            {QStringLiteral("/mm_equipement/general/text4"), QStringLiteral("text4")},
    };
    // One lookup serves both the presence test and the value, which keeps an unknown path distinct
    // from a known one.
    const auto it = slugs.constFind(path);
    if (it == slugs.constEnd())
        return std::nullopt;
    return *it;
}

SettingOfEquipment SettingOfEquipment::fromJson(const ValueMap &json)
{
    SettingOfEquipment s;
    // An unknown slug falls back to "nom", the same record as the member's default, so the two
    // must change together. The slug itself is not kept, so a fallback cannot be told from a real
    // "nom" later.
    s.displayedRecord
            = recordOfSlug(json::required<QString>(json, "slug")).value_or(QStringLiteral("nom"));
    return s;
}

ArticleFamilyConfig ArticleFamilyConfig::fromJson(const ValueMap &json)
{
    ArticleFamilyConfig c;
    c.equipmentCustomField = json::maybe<EquipmentCustomNameSetting>(json, "equipmentCustomField");
    return c;
}

template<>
struct stored::Declared<EquipmentCustomNameSetting>
{
    // The numbers follow the order of the members in the struct, 0 to 8. A new member takes a
    // number that is not yet in this table.
    static constexpr Fields fields{
            field(0, &EquipmentCustomNameSetting::text1),
            field(1, &EquipmentCustomNameSetting::text2),
            field(2, &EquipmentCustomNameSetting::text3),
            field(3, &EquipmentCustomNameSetting::text4),
            field(4, &EquipmentCustomNameSetting::textConfig),
            field(5, &EquipmentCustomNameSetting::typeText1),
            field(6, &EquipmentCustomNameSetting::typeText2),
            field(7, &EquipmentCustomNameSetting::typeText3),
            field(8, &EquipmentCustomNameSetting::typeText4),
    };
};
// Stays below the specialization: a template has to be specialized before the first use that would
// instantiate it.
template class DeclaredAdapter<EquipmentCustomNameSetting>;

template<>
struct stored::Declared<TypeTextConfig>
{
    // The member config is a bare Value that can hold any kind of data, so it is listed with any()
    // instead of field().
    static constexpr Fields fields{
            field(0, &TypeTextConfig::dataType),
            any(1, &TypeTextConfig::config),
    };
};
template class DeclaredAdapter<TypeTextConfig>;

template<>
struct stored::Declared<ArticleFamilyConfig>
{
    static constexpr Fields fields{
            field(0, &ArticleFamilyConfig::equipmentCustomField),
    };
};
template class DeclaredAdapter<ArticleFamilyConfig>;

template<>
struct stored::Declared<SettingOfEquipment>
{
    // What is listed here is the resolved record name, for example "unite", not the permission
    // path it came from.
    static constexpr Fields fields{
            field(0, &SettingOfEquipment::displayedRecord),
    };
};
template class DeclaredAdapter<SettingOfEquipment>;

template<>
struct stored::Declared<EquipmentGeneralTab>
{
    static constexpr Fields fields{
            field(0, &EquipmentGeneralTab::selectedTab),
    };
};
template class DeclaredAdapter<EquipmentGeneralTab>;

} // namespace tarvik
