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

std::optional<QString> recordOfSlug(const QString &path)
{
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
    const auto it = slugs.constFind(path);
    if (it == slugs.constEnd())
        return std::nullopt;
    return *it;
}

SettingOfEquipment SettingOfEquipment::fromJson(const ValueMap &json)
{
    SettingOfEquipment s;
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

using stored::put;

void EquipmentCustomNameSettingAdapter::writeFields(BinaryWriter &out,
                                                    const EquipmentCustomNameSetting &e,
                                                    const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 9);
    w.field(0, put(e.text1));
    w.field(1, put(e.text2));
    w.field(2, put(e.text3));
    w.field(3, put(e.text4));
    w.field(4, put(e.textConfig));
    w.field(5, put(e.typeText1));
    w.field(6, put(e.typeText2));
    w.field(7, put(e.typeText3));
    w.field(8, put(e.typeText4));
}

EquipmentCustomNameSetting
EquipmentCustomNameSettingAdapter::readFields(const RecordReader &f) const
{
    EquipmentCustomNameSetting s;
    s.text1 = stored::required<QString>(f, 0);
    s.text2 = stored::required<QString>(f, 1);
    s.text3 = stored::required<QString>(f, 2);
    s.text4 = stored::required<QString>(f, 3);
    s.textConfig = stored::required<ValueMap>(f, 4);
    s.typeText1 = stored::required<TypeTextConfig>(f, 5);
    s.typeText2 = stored::required<TypeTextConfig>(f, 6);
    s.typeText3 = stored::required<TypeTextConfig>(f, 7);
    s.typeText4 = stored::required<TypeTextConfig>(f, 8);
    return s;
}

void TypeTextConfigAdapter::writeFields(BinaryWriter &out, const TypeTextConfig &e,
                                        const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 2);
    w.field(0, put(e.dataType));
    w.field(1, e.config);
}

TypeTextConfig TypeTextConfigAdapter::readFields(const RecordReader &f) const
{
    TypeTextConfig c;
    c.dataType = stored::required<QString>(f, 0);
    c.config = stored::any(f, 1);
    return c;
}

void ArticleFamilyConfigAdapter::writeFields(BinaryWriter &out, const ArticleFamilyConfig &e,
                                             const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 1);
    w.field(0, put(e.equipmentCustomField));
}

ArticleFamilyConfig ArticleFamilyConfigAdapter::readFields(const RecordReader &f) const
{
    ArticleFamilyConfig c;
    c.equipmentCustomField = stored::optional<EquipmentCustomNameSetting>(f, 0);
    return c;
}

void SettingOfEquipmentAdapter::writeFields(BinaryWriter &out, const SettingOfEquipment &e,
                                            const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 1);
    w.field(0, put(e.displayedRecord));
}

SettingOfEquipment SettingOfEquipmentAdapter::readFields(const RecordReader &f) const
{
    SettingOfEquipment s;
    s.displayedRecord = stored::required<QString>(f, 0);
    return s;
}

void EquipmentGeneralTabAdapter::writeFields(BinaryWriter &out, const EquipmentGeneralTab &e,
                                             const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 1);
    w.field(0, put(e.selectedTab));
}

EquipmentGeneralTab EquipmentGeneralTabAdapter::readFields(const RecordReader &f) const
{
    EquipmentGeneralTab t;
    t.selectedTab = stored::optional<qint64>(f, 0);
    return t;
}

} // namespace tarvik
