#include "models/settings/setting.h"

namespace tarvik {

namespace {

// The value at a path of keys: none as soon as one step is none; a present step that is not an
// object fails.
Value at(const ValueMap &root, std::initializer_list<const char *> keys)
{
    const ValueMap *m = &root;
    Value v;
    qsizetype i = 0;
    for (const char *key : keys) {
        v = m->value(MapKey(key));
        if (v.isNull())
            return Value();
        if (++i < qsizetype(keys.size())) {
            if (!v.isMap())
                json::throwType(key, "Map", v);
            m = &v.toMap();
        }
    }
    return v;
}

ValueMap objectAt(const ValueMap &root, std::initializer_list<const char *> keys)
{
    const Value v = at(root, keys);
    if (v.isNull())
        return {};
    if (!v.isMap())
        json::throwType(*(keys.end() - 1), "Map", v);
    return v.toMap();
}

bool flagAt(const ValueMap &root, std::initializer_list<const char *> keys)
{
    const Value v = at(root, keys);
    if (v.isNull())
        return false;
    return json::convert<bool>(v, *(keys.end() - 1));
}

} // namespace

Setting Setting::fromJson(const ValueMap &json)
{
    const ValueMap display = objectAt(json, {"entrepriseLogiciel", "setting", "display"});
    const ValueMap process = objectAt(display, {"process"});
    const ValueMap mobile = objectAt(display, {"mobile"});
    const Value searchCode = asset::get(mobile, "searchCode");
    const Value roundWorkflows = asset::get(process, "workflowsForRond");

    Setting s;
    const QString code = searchCode.isText() ? searchCode.toText() : QString();
    s.isShowQrCode = searchCode.isText() && code == u"qr_code";
    s.isShowDataMatrix = searchCode.isText() && code == u"data_matrix";
    s.isShowCodeRfid = searchCode.isText() && code == u"code_rfid";
    s.isHideAllScanOptions = searchCode.isText() && code == u"aucun";

    ValueList ids;
    if (!roundWorkflows.isNull()) {
        for (const ValueMap &w : json::convert<QList<ValueMap>>(roundWorkflows, "workflowsForRond"))
            ids.append(w.value("id"));
    }
    s.workflowsForRond = TypedList<Value>::fromValues(ids);

    s.workflowsForRondAutomatique = flagAt(process, {"workflowsForRondAutomatique"});
    s.isShowEuEeDocument = flagAt(display, {"provider", "isShowEuEeDocument"});
    s.image1000pxLargeMax = flagAt(display, {"dpiImage", "image1000pxLargeMax"});
    s.isShowEuSupplierDocument = flagAt(display, {"provider", "isShowEuSupplierDocument"});
    s.isShowCustomProfile = flagAt(display, {"personal", "isShowCustomProfile"});
    s.equipmentCustomName = json::maybe<EquipmentCustomNameSetting>(display, "equipmentCustomName");
    s.equipmentFilter
            = json::optional<SettingOfEquipment>(display, "equipmentFilter", SettingOfEquipment{});
    s.valueDisplay = at(display, {"equipment", "valueDisplay"});
    s.valueHidden = at(display, {"equipment", "valueHidden"});
    s.searchArticleCode
            = json::optional<QString>(mobile, "searchArticleCode", QStringLiteral("aucun"));
    return s;
}

Setting Setting::defaults()
{
    Setting s;
    s.isHideAllScanOptions = true;
    return s;
}

using stored::put;

void SoftwareAdapter::writeFields(BinaryWriter &out, const Software &e,
                                  const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 4);
    w.field(0, put(e.id));
    w.field(1, put(e.name));
    w.field(2, put(e.code));
    w.field(3, put(e.isCurrent));
}

Software SoftwareAdapter::readFields(const RecordReader &f) const
{
    Software s;
    s.id = stored::required<qint64>(f, 0);
    s.name = stored::required<QString>(f, 1);
    s.code = stored::required<QString>(f, 2);
    s.isCurrent = stored::required<bool>(f, 3);
    return s;
}

void SettingAdapter::writeFields(BinaryWriter &out, const Setting &e, const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 15);
    w.field(0, put(e.isShowCodeRfid));
    w.field(1, put(e.workflowsForRond));
    w.field(2, put(e.workflowsForRondAutomatique));
    w.field(3, put(e.isShowEuEeDocument));
    w.field(4, put(e.image1000pxLargeMax));
    w.field(5, put(e.isShowEuSupplierDocument));
    w.field(6, put(e.isShowQrCode));
    w.field(7, put(e.isShowDataMatrix));
    w.field(8, put(e.equipmentCustomName));
    w.field(9, put(e.isShowCustomProfile));
    w.field(10, put(e.equipmentFilter));
    w.field(11, e.valueDisplay);
    w.field(12, e.valueHidden);
    w.field(13, put(e.isHideAllScanOptions));
    w.field(14, put(e.searchArticleCode));
}

Setting SettingAdapter::readFields(const RecordReader &f) const
{
    Setting s;
    s.isShowCodeRfid = stored::required<bool>(f, 0);
    s.workflowsForRond = stored::optional<TypedList<Value>>(f, 1).value_or(TypedList<Value>());
    s.workflowsForRondAutomatique = stored::optional<bool>(f, 2).value_or(false);
    s.isShowEuEeDocument = stored::optional<bool>(f, 3).value_or(false);
    s.image1000pxLargeMax = stored::optional<bool>(f, 4).value_or(false);
    s.isShowEuSupplierDocument = stored::optional<bool>(f, 5).value_or(false);
    s.isShowQrCode = stored::required<bool>(f, 6);
    s.isShowDataMatrix = stored::required<bool>(f, 7);
    s.equipmentCustomName = stored::optional<EquipmentCustomNameSetting>(f, 8);
    s.isShowCustomProfile = stored::required<bool>(f, 9);
    s.equipmentFilter = stored::optional<SettingOfEquipment>(f, 10);
    s.valueDisplay = stored::any(f, 11);
    s.valueHidden = stored::any(f, 12);
    s.isHideAllScanOptions = stored::required<bool>(f, 13);
    s.searchArticleCode = stored::required<QString>(f, 14);
    return s;
}

EquipmentCustomNameSettingGetter::EquipmentCustomNameSettingGetter(QString recordKey,
                                                                   SettingSource settings)
    : m_recordKey(std::move(recordKey)), m_settings(std::move(settings))
{ }

std::optional<TypeTextConfig> EquipmentCustomNameSettingGetter::getRecordSettingOrNull() const
{
    const Setting s = m_settings ? m_settings() : Setting::defaults();
    if (!s.equipmentCustomName)
        return std::nullopt;
    const EquipmentCustomNameSetting &n = *s.equipmentCustomName;
    if (m_recordKey == u"text1")
        return n.typeText1;
    if (m_recordKey == u"text2")
        return n.typeText2;
    if (m_recordKey == u"text3")
        return n.typeText3;
    if (m_recordKey == u"text4")
        return n.typeText4;
    return std::nullopt;
}

TypeTextConfig EquipmentCustomNameSettingGetter::getRecordSetting() const
{
    if (auto c = getRecordSettingOrNull())
        return *c;
    return TypeTextConfig{QStringLiteral("text"), ValueMap()};
}

QString EquipmentCustomNameSettingGetter::getRecordName() const
{
    const Setting s = m_settings ? m_settings() : Setting::defaults();
    if (!s.equipmentCustomName)
        return {};
    const EquipmentCustomNameSetting &n = *s.equipmentCustomName;
    if (m_recordKey == u"text1")
        return n.text1;
    if (m_recordKey == u"text2")
        return n.text2;
    if (m_recordKey == u"text3")
        return n.text3;
    if (m_recordKey == u"text4")
        return n.text4;
    return {};
}

QString EquipmentCustomNameSettingGetter::getMappedDataType() const
{
    const QString t = getRecordSetting().dataType;
    if (t == u"supplier")
        return QStringLiteral("fournisseur_picker");
    if (t == u"date")
        return QStringLiteral("date_field");
    if (t == u"select")
        return QStringLiteral("select_field");
    if (t == u"personal")
        return QStringLiteral("my_company_employee_simple_picker");
    if (t == u"company_service" || t == u"company" || t == u"service")
        return QStringLiteral("prestataire_simple_picker");
    return QStringLiteral("short_text");
}

} // namespace tarvik
