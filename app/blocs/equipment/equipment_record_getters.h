#pragma once

// The text of one equipment record ("nom", "numero", "text1", ...) for any equipment: what the
// equipment searches match their query against. The company setting names the record. The
// texts are read from the boxes handed in (the articles, the settings, the suppliers, the users,
// the providers and the services), through EquipmentRecordTexts.

#include "models/equipment/equipment.h"

#include <memory>

namespace tarvik {

class EquipmentBox;
class ProviderBox;
class ServiceBox;
class SettingBox;
class SupplierBox;
class UserBox;

class IRecordGetter
{
public:
    virtual ~IRecordGetter() = default;
    virtual QString getStringOf(const Equipment &equipment) const = 0;
};

using RecordGetterPtr = std::shared_ptr<const IRecordGetter>;

// The boxes the record texts are read from; each must outlive what is made of them.
struct EquipmentRecordBoxes
{
    const EquipmentBox &equipment; // the articles an equipment links to
    const SettingBox &settings;
    const SupplierBox &suppliers;
    const UserBox &users;
    const ProviderBox &providers;
    const ServiceBox &services;
};

class EquipmentRecordTexts
{
public:
    explicit EquipmentRecordTexts(EquipmentRecordBoxes boxes) : m_boxes(boxes) { }

    // The getter of a record key; a key outside the known ones gives the empty text.
    RecordGetterPtr forKey(const QString &recordKey) const;
    // The getter of the record the company's equipment filter names ("nom" without one).
    RecordGetterPtr fromSetting() const;
    // The company's configuration of a custom text ("text1" to "text4"): its data type ("text"
    // when none is set) and its display name ("" when none).
    TypeTextConfig customTextSetting(const QString &key) const;
    QString customTextName(const QString &key) const;

private:
    EquipmentRecordBoxes m_boxes;
};

// The text of a custom text field ("text1" to "text4"), by its configured data type; "" when
// the stored type no longer matches the configured one.
class CustomTextGetter final : public IRecordGetter
{
public:
    CustomTextGetter(QString key, EquipmentRecordBoxes boxes)
        : m_key(std::move(key)), m_boxes(boxes)
    { }
    QString getStringOf(const Equipment &equipment) const override;

private:
    QString m_key;
    EquipmentRecordBoxes m_boxes;
};

// Whether a custom text of that data type has a field view in the equipment record element.
bool isKnownCustomTextType(const QString &dataType);

// The custom text of a key ("text1" to "text4") of the general data, or none.
const OutOfLine<EquipmentCustomText> *customTextOf(const General &general, const QString &key);

} // namespace tarvik
