#pragma once

// How the company names and types the four custom text fields of equipment, and which equipment
// record labels an equipment item in lists.

#include "database/declared_fields.h"
#include "models/equipment/asset_fields.h"

#include <optional>

namespace tarvik {

struct TypeTextConfig
{
    QString dataType;
    Value config; // any JSON value; null when absent

    static TypeTextConfig fromJson(const ValueMap &json);
    friend bool operator==(const TypeTextConfig &, const TypeTextConfig &) = default;
};

struct EquipmentCustomNameSetting
{
    QString text1;
    QString text2;
    QString text3;
    QString text4;
    ValueMap textConfig;
    TypeTextConfig typeText1;
    TypeTextConfig typeText2;
    TypeTextConfig typeText3;
    TypeTextConfig typeText4;

    static EquipmentCustomNameSetting fromJson(const ValueMap &json);
    friend bool operator==(const EquipmentCustomNameSetting &, const EquipmentCustomNameSetting &)
            = default;
};

struct SettingOfEquipment
{
    QString displayedRecord = QStringLiteral("nom");

    static SettingOfEquipment fromJson(const ValueMap &json);
    friend bool operator==(const SettingOfEquipment &, const SettingOfEquipment &) = default;
};

struct ArticleFamilyConfig
{
    std::optional<EquipmentCustomNameSetting> equipmentCustomField;

    static ArticleFamilyConfig fromJson(const ValueMap &json);
    friend bool operator==(const ArticleFamilyConfig &, const ArticleFamilyConfig &) = default;
};

// The tab of the equipment detail selected last; never read from JSON.
struct EquipmentGeneralTab
{
    std::optional<qint64> selectedTab;

    friend bool operator==(const EquipmentGeneralTab &, const EquipmentGeneralTab &) = default;
};

// The record slug of an equipment permission path, by exact comparison.
std::optional<QString> recordOfSlug(const QString &permissionPath);

TARVIK_DECLARED_ADAPTER(EquipmentCustomNameSetting, 65);
TARVIK_DECLARED_ADAPTER(TypeTextConfig, 66);
TARVIK_DECLARED_ADAPTER(ArticleFamilyConfig, 70);
TARVIK_DECLARED_ADAPTER(SettingOfEquipment, 72);
TARVIK_DECLARED_ADAPTER(EquipmentGeneralTab, 93);

} // namespace tarvik
