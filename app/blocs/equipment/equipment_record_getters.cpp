/*
 * Turns an equipment into the single text that a record key stands for, such as its name, a status
 * label or a custom text. fromSetting takes the key from the settings and passes it to forKey,
 * which picks a getter; the getter then reads its text from each equipment it is given. Simple
 * keys are served by small functions wrapped in one getter class, while the four custom texts go
 * through CustomTextGetter, which resolves ids in the boxes according to the text's type. Missing
 * data gives an empty text, so callers need no special case for it.
 */
#include "blocs/equipment/equipment_record_getters.h"

#include "blocs/equipment/equipment_actions.h"
#include "models/settings/setting.h"
#include "storages/access_boxes.h"
#include "storages/asset_boxes.h"
#include "storages/organisation_boxes.h"
#include "storages/setting_box.h"

#include <functional>

namespace tarvik {

namespace {

using Reader = std::function<QString(const Equipment &)>;

// Adapts a plain function to IRecordGetter, so that a new key needs only a lambda passed to make
// and no class of its own.
class FunctionGetter final : public IRecordGetter
{
public:
    explicit FunctionGetter(Reader read) : m_read(std::move(read)) { }
    QString getStringOf(const Equipment &equipment) const override { return m_read(equipment); }

private:
    Reader m_read;
};

RecordGetterPtr make(Reader read)
{
    return std::make_shared<FunctionGetter>(std::move(read));
}

// A getter of one optional text of the general data.
RecordGetterPtr generalText(std::optional<QString> General::*field)
{
    return make([field](const Equipment &e) {
        return e.general ? (*e.general.*field).value_or(QString()) : QString();
    });
}

// The label is empty both when the equipment has no general data and when that status is not set.
RecordGetterPtr statusLabel(OutOfLine<Status> General::*field)
{
    return make([field](const Equipment &e) {
        return e.general && (*e.general.*field) ? (*e.general.*field)->libelle : QString();
    });
}

// A decimal in its standard text form: a whole number keeps one decimal zero.
QString decimalText(double d)
{
    // 17 significant digits are enough to read the same double back. 45 comes out as "45" and
    // becomes "45.0", while 48.5 is left alone. The tests for e, n and i keep the suffix off
    // exponents such as "1e+17" and off "nan" and "inf".
    QString text = QString::number(d, 'g', 17);
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n')
        && !text.contains(u'i'))
        text += QStringLiteral(".0");
    return text;
}

QList<qint64> idsOf(const Value &ids)
{
    QList<qint64> out;
    for (const Value &v : ids.toList())
        out.append(v.toInt());
    return out;
}

} // namespace

// Null means the key is not one of the four. A pointer that is not null may still lead to an unset
// text, so callers have to test both. It points into the given general data and is valid only as
// long as that is.
const OutOfLine<EquipmentCustomText> *customTextOf(const General &general, const QString &key)
{
    if (key == u"text1")
        return &general.customText1;
    if (key == u"text2")
        return &general.customText2;
    if (key == u"text3")
        return &general.customText3;
    if (key == u"text4")
        return &general.customText4;
    return nullptr;
}

// The settings are passed as a function that reads the box when called, so each call of this
// method works from the box and keeps no copy of its own.
TypeTextConfig EquipmentRecordTexts::customTextSetting(const QString &key) const
{
    const SettingBox &settings = m_boxes.settings;
    return EquipmentCustomNameSettingGetter(key, [&settings] { return settings.get(); })
            .getRecordSetting();
}

QString EquipmentRecordTexts::customTextName(const QString &key) const
{
    const SettingBox &settings = m_boxes.settings;
    return EquipmentCustomNameSettingGetter(key, [&settings] { return settings.get(); })
            .getRecordName();
}

// Knowing a type is not the same as having a text for it: "company" and "service" are accepted
// here, yet CustomTextGetter gives them an empty text.
bool isKnownCustomTextType(const QString &dataType)
{
    static const QStringList known{"text",     "date",    "supplier",        "select",
                                   "personal", "company", "company_service", "service"};
    return known.contains(dataType);
}

QString CustomTextGetter::getStringOf(const Equipment &equipment) const
{
    if (!equipment.general)
        return QString();
    const OutOfLine<EquipmentCustomText> *text = customTextOf(*equipment.general, m_key);
    if (!text || !*text)
        return QString();
    // The configuration is looked up on every call, through the settings box, before the stored
    // text is turned into a value.
    const TypeTextConfig config = EquipmentRecordTexts(m_boxes).customTextSetting(m_key);
    const std::shared_ptr<const IValue> object = (*text)->getValueObject(config);
    // The branches below follow the type held by the text itself, not the one in the
    // configuration.
    const QString &type = (*text)->type;
    const Value value = object->value();
    if (value.isNull())
        return QString();
    if (type == u"text" || type == u"date")
        return value.isText() ? value.toText() : QString();
    if (type == u"supplier") {
        // The value is an id; a supplier absent from the box gives an empty text.
        const auto supplier = m_boxes.suppliers.get(MapKey(value.toInt()));
        return supplier ? supplier->libelle : QString();
    }
    if (type == u"select") {
        QStringList options;
        for (const Value &v : value.toList())
            options.append(v.textForm());
        return options.join(QStringLiteral(", "));
    }
    if (type == u"personal") {
        QStringList names;
        for (qint64 id : idsOf(value)) {
            const auto user = m_boxes.users.get(MapKey(id));
            // A user absent from the box still takes a place in the list, so two ids of which the
            // second is unknown give one name followed by a comma and a space.
            names.append(user ? user->nom + u' ' + user->prenom : QString());
        }
        return names.join(QStringLiteral(", "));
    }
    if (type == u"company_service") {
        // Providers and services are reachable only through this class, so another kind of value
        // object gives an empty text.
        const auto *both = dynamic_cast<const ProviderAndServiceValue *>(object.get());
        if (!both)
            return QString();
        QStringList labels;
        const ProviderBox &providers = m_boxes.providers;
        const ServiceBox &services = m_boxes.services;
        // Providers come before services in the joined text, each looked up in its own box by the
        // functions passed in.
        for (const Provider &p :
             both->getProviders([&providers](qint64 id) { return providers.get(MapKey(id)); }))
            labels.append(p.libelle);
        for (const Service &s :
             both->getServices([&services](qint64 id) { return services.get(MapKey(id)); }))
            labels.append(s.libelle);
        return labels.join(QStringLiteral(", "));
    }
    // "company" and "service" give no text, so a search never matches them.
    return QString();
}

// Chooses the getter once per key, so reading many equipments repeats no key comparison except for
// the custom texts, which look up their key on each read.
RecordGetterPtr EquipmentRecordTexts::forKey(const QString &key) const
{
    if (key == u"nom")
        return make([](const Equipment &e) { return e.name; });
    if (key == u"numero")
        return generalText(&General::number);
    if (key == u"unite")
        return generalText(&General::unit);
    if (key == u"commentaires")
        return generalText(&General::comment);
    if (key == u"code_rfid")
        return generalText(&General::codeRfid);
    if (key == u"etat_initial")
        return statusLabel(&General::initStatus);
    if (key == u"etat_en_cours")
        return statusLabel(&General::currentStatus);
    if (key == u"article") {
        // The getter keeps a reference to this box and searches it on each call, so it must not be
        // used after the box is gone.
        const EquipmentBox &articles = m_boxes.equipment;
        return make([&articles](const Equipment &e) {
            if (!e.general || !e.general->articleId)
                return QString();
            const auto article = articles.get(MapKey(*e.general->articleId));
            return article ? article->name : QString();
        });
    }
    if (key == u"coordonnees") {
        return make([](const Equipment &e) {
            // Both coordinates are required. For a latitude of 45 and a longitude of 5.25 the text
            // is "45.0, 5.25".
            if (!e.geometry || !e.geometry->position || !e.geometry->position->lat
                || !e.geometry->position->lng)
                return QString();
            return decimalText(*e.geometry->position->lat) + QStringLiteral(", ")
                    + decimalText(*e.geometry->position->lng);
        });
    }
    if (key == u"icone") {
        return make([](const Equipment &e) {
            if (!e.geometry || !e.geometry->iconId)
                return QString();
            // An icon id that matches no known pin gives null, and so an empty text.
            const PinIcon *pin = pinIconById(*e.geometry->iconId);
            return pin ? pin->name : QString();
        });
    }
    if (key == u"associee") {
        return make([](const Equipment &e) {
            QStringList names;
            if (e.general) {
                for (const GeneralGamme &g : e.general->gamme.toList())
                    names.append(g.name);
            }
            return names.join(QStringLiteral(", "));
        });
    }
    if (key == u"text1" || key == u"text2" || key == u"text3" || key == u"text4")
        return std::make_shared<CustomTextGetter>(key, m_boxes);
    // Matches no query but the empty one.
    return make([](const Equipment &) { return QString(); });
}

RecordGetterPtr EquipmentRecordTexts::fromSetting() const
{
    const Setting setting = m_boxes.settings.get();
    // The name is used both when no filter is set and when the filter's record is empty. The key
    // is read once here, so a getter already handed out does not follow a later change of the
    // filter.
    const QString key = setting.equipmentFilter ? setting.equipmentFilter->displayedRecord
                                                : QStringLiteral("nom");
    return forKey(key.isEmpty() ? QStringLiteral("nom") : key);
}

} // namespace tarvik
