#pragma once

// The text of one equipment record ("nom", "numero", "text1", ...) for any equipment: what the
// equipment searches match their query against. The company setting names the record.

#include "models/equipment/equipment.h"

#include <memory>

namespace tarvik {

class IRecordGetter
{
public:
    virtual ~IRecordGetter() = default;
    virtual QString getStringOf(const Equipment &equipment) const = 0;
};

using RecordGetterPtr = std::shared_ptr<const IRecordGetter>;

class EquipmentRecordGetter
{
public:
    // The getter of a record key; a key outside the known ones gives the empty text.
    static RecordGetterPtr forKey(const QString &recordKey);
    // The getter of the record the company's equipment filter names ("nom" without one).
    static RecordGetterPtr fromSetting();
};

// The text of a custom text field ("text1" to "text4"), by its configured data type; "" when
// the stored type no longer matches the configured one.
class CustomTextGetter final : public IRecordGetter
{
public:
    explicit CustomTextGetter(QString key) : m_key(std::move(key)) { }
    QString getStringOf(const Equipment &equipment) const override;

private:
    QString m_key;
};

// The company's configuration of a custom text ("text1" to "text4"): its data type ("text" when
// none is set) and its display name ("" when none).
TypeTextConfig customTextSetting(const QString &key);
QString customTextName(const QString &key);
// Whether a custom text of that data type has a field view in the equipment record element.
bool isKnownCustomTextType(const QString &dataType);

// The custom text of a key ("text1" to "text4") of the general data, or none.
const OutOfLine<EquipmentCustomText> *customTextOf(const General &general, const QString &key);

} // namespace tarvik
