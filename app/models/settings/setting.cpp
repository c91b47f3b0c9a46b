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

template<>
struct stored::Declared<Software>
{
    static constexpr Fields fields{
            field(0, &Software::id),
            field(1, &Software::name),
            field(2, &Software::code),
            field(3, &Software::isCurrent),
    };
};
template class DeclaredAdapter<Software>;

template<>
struct stored::Declared<Setting>
{
    static constexpr Fields fields{
            field(0, &Setting::isShowCodeRfid),
            orDefault(1, &Setting::workflowsForRond),
            orDefault(2, &Setting::workflowsForRondAutomatique),
            orDefault(3, &Setting::isShowEuEeDocument),
            orDefault(4, &Setting::image1000pxLargeMax),
            orDefault(5, &Setting::isShowEuSupplierDocument),
            field(6, &Setting::isShowQrCode),
            field(7, &Setting::isShowDataMatrix),
            field(8, &Setting::equipmentCustomName),
            field(9, &Setting::isShowCustomProfile),
            field(10, &Setting::equipmentFilter),
            any(11, &Setting::valueDisplay),
            any(12, &Setting::valueHidden),
            field(13, &Setting::isHideAllScanOptions),
            field(14, &Setting::searchArticleCode),
    };
};
template class DeclaredAdapter<Setting>;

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
