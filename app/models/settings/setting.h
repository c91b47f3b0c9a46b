#pragma once

// The company-wide display and behaviour settings, and the software modules of the company.

#include "database/declared_fields.h"
#include "models/equipment/naming_settings.h"

#include <functional>

namespace tarvik {

struct Setting
{
    bool isShowCodeRfid = false;
    TypedList<Value> workflowsForRond;
    bool workflowsForRondAutomatique = false;
    bool isShowEuEeDocument = false;
    bool image1000pxLargeMax = false;
    bool isShowEuSupplierDocument = false;
    bool isShowQrCode = false;
    bool isShowDataMatrix = false;
    std::optional<EquipmentCustomNameSetting> equipmentCustomName;
    bool isShowCustomProfile = false;
    std::optional<SettingOfEquipment> equipmentFilter = SettingOfEquipment{};
    Value valueDisplay;
    Value valueHidden;
    bool isHideAllScanOptions = false;
    QString searchArticleCode = QStringLiteral("aucun");

    // The whole settings answer, or the content of a settings event.
    static Setting fromJson(const ValueMap &json);
    // What is used when no settings are stored.
    static Setting defaults();

    // Every field counts: a change of any of them must reach the screens.
    friend bool operator==(const Setting &, const Setting &) = default;
};

struct Software
{
    qint64 id = 0;
    QString name;
    QString code;
    bool isCurrent = false;

    friend bool operator==(const Software &, const Software &) = default;
};

TARVIK_DECLARED_ADAPTER(Software, 5);
TARVIK_DECLARED_ADAPTER(Setting, 32);

// Resolves the configured name, data type and editing control of one custom text field ("text1"
// to "text4"). It keeps no copy of the settings: each call reads them afresh from `settings`,
// which gives the stored settings or the defaults.
class EquipmentCustomNameSettingGetter
{
public:
    using SettingSource = std::function<Setting()>;
    EquipmentCustomNameSettingGetter(QString recordKey, SettingSource settings);

    TypeTextConfig getRecordSetting() const;
    QString getRecordName() const;
    QString getMappedDataType() const;

    const QString &recordKey() const { return m_recordKey; }

private:
    std::optional<TypeTextConfig> getRecordSettingOrNull() const;

    QString m_recordKey;
    SettingSource m_settings;
};

} // namespace tarvik
