#include "models/equipment/equipment.h"

namespace tarvik {

using asset::get;
using stored::put;

namespace {

// A number kept in the kind it came in.
Value numberAt(const ValueMap &json, const char *key)
{
    const Value &v = get(json, key);
    if (!v.isNull() && !v.isNumber())
        json::throwType(key, "num", v);
    return v;
}

bool isEmptyStyle(const Value &s)
{
    return s.isNull() || (s.isMap() && s.toMap().isEmpty()) || (s.isList() && s.toList().isEmpty())
            || (s.isText() && s.toText().isEmpty());
}

Value statusValue(const std::optional<Status> &s)
{
    return s ? Value::fromRecord(*s) : Value();
}

} // namespace

Position Position::fromJson(const ValueMap &json)
{
    Position p;
    p.lat = asset::decimal(json, "lat");
    p.lng = asset::decimal(json, "lng");
    return p;
}

Geometry Geometry::fromJson(const ValueMap &json)
{
    Geometry g;
    const Value &s = get(json, "style");
    const Value &data = get(json, "geo_data");
    const bool emptyStyle = isEmptyStyle(s);
    if (data.isList()) {
        g.positions = json::convert<TypedList<Position>>(data, "geo_data");
        if (!emptyStyle) {
            const ValueMap style = json::convert<ValueMap>(s, "style");
            g.iconId = json::maybe<qint64>(style, "id");
            g.icon = json::maybe<QString>(style, "icon");
        }
    } else {
        if (s.isMap() && s["icon"].isText())
            g.icon = s["icon"].toText();
        g.position = data.isNull() ? Position() : json::convert<Position>(data, "geo_data");
        if (!emptyStyle)
            g.iconId = json::maybe<qint64>(json::convert<ValueMap>(s, "style"), "id");
    }
    g.type = json::maybe<QString>(json, "type");
    return g;
}

Geometry Geometry::copyWith(std::optional<Position> newPosition, std::optional<QString> newIcon,
                            std::optional<qint64> newIconId) const
{
    Geometry g = *this;
    if (newPosition)
        g.position = newPosition;
    if (newIcon)
        g.icon = newIcon;
    if (newIconId)
        g.iconId = newIconId;
    return g;
}

GeneralGamme GeneralGamme::fromJson(const ValueMap &json)
{
    return {json::required<qint64>(json, "id"), json::required<QString>(json, "name"),
            json::required<QString>(json, "gammeType")};
}

ValueMap GeneralGamme::toJson() const
{
    return ValueMap{{"id", id}, {"name", name}, {"gammeType", gammeType}};
}

General General::fromJson(const ValueMap &json)
{
    General g;
    const Value &gamme = get(json, "gamme");
    if (gamme.isMap())
        g.gamme = TypedList<GeneralGamme>({GeneralGamme::fromJson(gamme.toMap())});
    else if (!gamme.isNull())
        g.gamme = json::convert<TypedList<GeneralGamme>>(gamme, "gamme");
    g.currentStatus = json::maybe<Status>(json, "currentStatus");
    g.initStatus = json::maybe<Status>(json, "initialStatus");
    const Value &imageContent = get(json, "imageContent");
    if (!imageContent.isNull())
        g.imageUrl = asset::apiHost() + u'/' + imageContent.textForm();
    if (const auto color = json::maybe<QString>(json, "etatColor"))
        g.etatColor = color;
    else if (g.currentStatus)
        g.etatColor = g.currentStatus->color;
    const Value &icon = get(json, "icon");
    if (icon.isMap()) {
        g.icon = json::maybe<QString>(icon.toMap(), "icon");
        g.iconColor = json::maybe<QString>(icon.toMap(), "color");
    }
    g.customText1 = EquipmentCustomText::serializerCustomText(get(json, "customText1"));
    g.customText2 = EquipmentCustomText::serializerCustomText(get(json, "customText2"));
    g.customText3 = EquipmentCustomText::serializerCustomText(get(json, "customText3"));
    g.customText4 = EquipmentCustomText::serializerCustomText(get(json, "customText4"));
    g.currentStatusPadlock = json::maybe<CurrentStatusPadlock>(json, "currentStatusPadlock");

    g.id = json::required<qint64>(json, "id");
    g.articleId = json::maybe<qint64>(json, "articleId");
    g.number = json::maybe<QString>(json, "numero");
    g.serial = json::maybe<QString>(json, "serie");
    g.unit = json::maybe<QString>(json, "unite");
    g.image = json::maybe<QString>(json, "image");
    g.approvalTime = json::maybe<QString>(json, "delaisReappro");
    g.batchSize = json::maybe<QString>(json, "tailleLots");
    g.comment = json::maybe<QString>(json, "commentaires");
    g.codeRfid = json::maybe<QString>(json, "codeRfid");
    g.unitCost = json::maybe<QString>(json, "unitCost");
    g.location = json::maybe<QString>(json, "location");
    g.quantityInStock = numberAt(json, "quantityInStock");
    g.quantityAvailable = numberAt(json, "quantityAvailable");
    g.equipmentId = json::maybe<qint64>(json, "equipementId");
    g.quantityMin = numberAt(json, "quantityMin");
    g.supplierId = numberAt(json, "fournisseurId");
    g.articleFamilyId = numberAt(json, "articleFamilyId");
    g.linkConfig = get(json, "linkConfig");
    g.nom = json::maybe<QString>(json, "nom");
    return g;
}

ValueMap General::toJson() const
{
    const auto text = [](const std::optional<EquipmentCustomText> &t) {
        return t ? Value(t->toJson()) : Value();
    };
    return ValueMap{{"id", id},
                    {"articleId", put(articleId)},
                    {"numero", put(number)},
                    {"serie", put(serial)},
                    {"unite", put(unit)},
                    {"image", put(image)},
                    {"delaisReappro", put(approvalTime)},
                    {"tailleLots", put(batchSize)},
                    {"commentaires", put(comment)},
                    {"codeRfid", put(codeRfid)},
                    {"initStatus", statusValue(initStatus)},
                    {"currentStatus", statusValue(currentStatus)},
                    {"imageUrl", put(imageUrl)},
                    {"unitCost", put(unitCost)},
                    {"location", put(location)},
                    {"quantityInStock", quantityInStock},
                    {"quantityAvailable", quantityAvailable},
                    {"quantityMin", quantityMin},
                    {"equipmentId", put(equipmentId)},
                    {"linkConfig", linkConfig},
                    {"customText1", text(customText1)},
                    {"customText2", text(customText2)},
                    {"customText3", text(customText3)},
                    {"customText4", text(customText4)},
                    {"currentStatusPadLock",
                     currentStatusPadlock ? Value(currentStatusPadlock->toJson()) : Value()},
                    {"nom", put(nom)}};
}

General General::copyWith(const Changes &c) const
{
    General g = *this;
#define TARVIK_TAKE(field) \
    if (c.field) \
        g.field = c.field;
    TARVIK_TAKE(number)
    TARVIK_TAKE(codeRfid)
    TARVIK_TAKE(articleId)
    TARVIK_TAKE(comment)
    TARVIK_TAKE(initStatus)
    TARVIK_TAKE(currentStatus)
    TARVIK_TAKE(unit)
    TARVIK_TAKE(image)
    TARVIK_TAKE(unitCost)
    TARVIK_TAKE(imageUrl)
    TARVIK_TAKE(batchSize)
    TARVIK_TAKE(approvalTime)
    TARVIK_TAKE(customText1)
    TARVIK_TAKE(customText2)
    TARVIK_TAKE(customText3)
    TARVIK_TAKE(customText4)
#undef TARVIK_TAKE
    if (c.gamme)
        g.gamme = *c.gamme;
    if (!c.articleFamilyId.isNull())
        g.articleFamilyId = c.articleFamilyId;
    return g;
}

Equipment Equipment::fromJson(const ValueMap &json)
{
    Equipment e;
    const Value &general = get(json, "general");
    if (!general.isNull() && !general.isMap())
        json::throwType("general", "Map", general);
    if (!general["id"].isNull())
        e.general = json::convert<General>(general, "general");
    const Value &geoData = get(json, "geoData");
    const bool shapeA = geoData.isList();
    if (shapeA) {
        const QList<Geometry> geometries = json::convert<QList<Geometry>>(geoData, "geoData");
        if (!geometries.isEmpty()) {
            e.geometries = TypedList<Geometry>(geometries);
            e.geometry = geometries.first();
        }
        e.id = json::required<qint64>(json, "id");
        e.name = json::required<QString>(json, "nom");
    } else {
        Value g = geoData.isNull() ? Value(ValueMap()) : geoData;
        if (g.isText())
            g = asset::decodeJsonText(g.toText(), "geoData");
        const Value d = g["geo_data"].isNull() ? Value(ValueMap()) : g["geo_data"];
        if (d.isMap() && !d["lat"].isNull() && !d["lng"].isNull())
            e.geometry = json::convert<Geometry>(g, "geoData");
        e.id = json::required<qint64>(json, "id");
        e.name = json::optional<QString>(json, {"nom", "name"});
        e.activiteId = json::maybe<qint64>(json, "activiteId");
        e.permission = json::maybe<ValueMap>(json, "permission");
    }
    e.idx = json::optional<qint64>(json, "idx", 0);
    e.path = json::maybe<QString>(json, "path");
    e.type = json::maybe<QString>(json, "type");
    e.parentId = json::maybe<qint64>(json, "parentId");
    e.equipmentId = json::maybe<qint64>(json, "equipementId");
    e.validated = json::optional<bool>(json, "validated", false);
    e.isHideRisquesParent = json::optional<bool>(json, "isHideRisquesParent", false);
    e.completed = json::optional<bool>(json, "completed", false);
    e.isDisplayPrevious = json::optional<bool>(json, "isDisplayPrevious", false);
    e.typeCode = json::maybe<QString>(json, "typeCode");
    return e;
}

ValueMap Equipment::toJson() const
{
    return ValueMap{{"id", id}, {"nom", name}, {"idx", put(idx)}, {"parentId", put(parentId)}};
}

Equipment Equipment::copyWith(const Changes &c) const
{
    Equipment e = *this;
    if (c.name)
        e.name = *c.name;
    if (c.idx)
        e.idx = c.idx;
    if (c.level)
        e.level = c.level;
    if (c.expanded)
        e.expanded = c.expanded;
    if (c.general)
        e.general = c.general;
    if (c.geometry)
        e.geometry = c.geometry;
    if (c.validated)
        e.validated = c.validated;
    if (c.parentId || c.isForceUpdate)
        e.parentId = c.parentId;
    if (c.completed)
        e.completed = c.completed;
    if (c.actions)
        e.actions = c.actions;
    return e;
}

void EquipmentAdapter::writeFields(BinaryWriter &out, const Equipment &e,
                                   const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 20);
    w.field(0, put(e.id));
    w.field(1, put(e.name));
    w.field(2, put(e.idx));
    w.field(3, put(e.parentId));
    w.field(4, put(e.path));
    w.field(5, put(e.level));
    w.field(6, put(e.expanded));
    w.field(7, put(e.general));
    w.field(8, put(e.geometry));
    w.field(9, put(e.geometries));
    w.field(10, put(e.type));
    w.field(11, put(e.validated));
    w.field(12, put(e.isHideRisquesParent));
    w.field(13, put(e.activiteId));
    w.field(14, put(e.equipmentId));
    w.field(15, put(e.completed));
    w.field(16, put(e.isDisplayPrevious));
    w.field(17, put(e.actions));
    w.field(18, put(e.permission));
    w.field(19, put(e.typeCode));
}

Equipment EquipmentAdapter::readFields(const RecordReader &f) const
{
    Equipment e;
    e.id = stored::required<qint64>(f, 0);
    e.name = stored::required<QString>(f, 1);
    e.idx = stored::optional<qint64>(f, 2);
    e.parentId = stored::optional<qint64>(f, 3);
    e.path = stored::optional<QString>(f, 4);
    e.level = stored::optional<qint64>(f, 5);
    e.expanded = stored::optional<bool>(f, 6);
    e.general = stored::optional<General>(f, 7);
    e.geometry = stored::optional<Geometry>(f, 8);
    e.geometries = stored::optional<TypedList<Geometry>>(f, 9);
    e.type = stored::optional<QString>(f, 10);
    e.validated = stored::optional<bool>(f, 11);
    e.isHideRisquesParent = stored::optional<bool>(f, 12);
    e.activiteId = stored::optional<qint64>(f, 13);
    e.equipmentId = stored::optional<qint64>(f, 14);
    e.completed = stored::optional<bool>(f, 15);
    e.isDisplayPrevious = stored::optional<bool>(f, 16);
    e.actions = stored::optional<TypedList<Value>>(f, 17);
    e.permission = stored::optional<ValueMap>(f, 18);
    e.typeCode = stored::optional<QString>(f, 19);
    return e;
}

void GeneralAdapter::writeFields(BinaryWriter &out, const General &e, const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 31);
    w.field(0, put(e.id));
    w.field(1, put(e.articleId));
    w.field(2, put(e.number));
    w.field(3, put(e.serial));
    w.field(4, put(e.unit));
    w.field(5, put(e.image));
    w.field(6, put(e.approvalTime));
    w.field(7, put(e.batchSize));
    w.field(8, put(e.comment));
    w.field(9, put(e.codeRfid));
    w.field(10, put(e.initStatus));
    w.field(11, put(e.currentStatus));
    w.field(12, put(e.imageUrl));
    w.field(13, put(e.unitCost));
    w.field(14, put(e.location));
    w.field(15, e.quantityInStock);
    w.field(16, e.quantityAvailable);
    w.field(17, put(e.equipmentId));
    w.field(18, e.quantityMin);
    w.field(19, e.supplierId);
    w.field(20, e.articleFamilyId);
    w.field(21, e.linkConfig);
    w.field(22, put(e.gamme));
    w.field(23, put(e.customText1));
    w.field(24, put(e.customText2));
    w.field(25, put(e.customText3));
    w.field(26, put(e.customText4));
    w.field(27, put(e.etatColor));
    w.field(28, put(e.icon));
    w.field(29, put(e.iconColor));
    w.field(30, put(e.currentStatusPadlock));
}

namespace {
// A number field holds none as a null Value.
Value storedNumber(const RecordReader &f, int index)
{
    return stored::optional<stored::Number>(f, index).value_or(Value());
}
} // namespace

General GeneralAdapter::readFields(const RecordReader &f) const
{
    General g;
    g.id = stored::required<qint64>(f, 0);
    g.articleId = stored::optional<qint64>(f, 1);
    g.number = stored::optional<QString>(f, 2);
    g.serial = stored::optional<QString>(f, 3);
    g.unit = stored::optional<QString>(f, 4);
    g.image = stored::optional<QString>(f, 5);
    g.approvalTime = stored::optional<QString>(f, 6);
    g.batchSize = stored::optional<QString>(f, 7);
    g.comment = stored::optional<QString>(f, 8);
    g.codeRfid = stored::optional<QString>(f, 9);
    g.initStatus = stored::optional<Status>(f, 10);
    g.currentStatus = stored::optional<Status>(f, 11);
    g.imageUrl = stored::optional<QString>(f, 12);
    g.unitCost = stored::optional<QString>(f, 13);
    g.location = stored::optional<QString>(f, 14);
    g.quantityInStock = storedNumber(f, 15);
    g.quantityAvailable = storedNumber(f, 16);
    g.equipmentId = stored::optional<qint64>(f, 17);
    g.quantityMin = storedNumber(f, 18);
    g.supplierId = storedNumber(f, 19);
    g.articleFamilyId = storedNumber(f, 20);
    g.linkConfig = stored::any(f, 21);
    g.gamme = stored::required<TypedList<GeneralGamme>>(f, 22);
    g.customText1 = stored::optional<EquipmentCustomText>(f, 23);
    g.customText2 = stored::optional<EquipmentCustomText>(f, 24);
    g.customText3 = stored::optional<EquipmentCustomText>(f, 25);
    g.customText4 = stored::optional<EquipmentCustomText>(f, 26);
    g.etatColor = stored::optional<QString>(f, 27);
    g.icon = stored::optional<QString>(f, 28);
    g.iconColor = stored::optional<QString>(f, 29);
    g.currentStatusPadlock = stored::optional<CurrentStatusPadlock>(f, 30);
    return g;
}

void GeometryAdapter::writeFields(BinaryWriter &out, const Geometry &e,
                                  const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 5);
    w.field(0, put(e.position));
    w.field(1, put(e.positions));
    w.field(2, put(e.iconId));
    w.field(3, put(e.icon));
    w.field(4, put(e.type));
}

Geometry GeometryAdapter::readFields(const RecordReader &f) const
{
    Geometry g;
    g.position = stored::optional<Position>(f, 0);
    g.positions = stored::optional<TypedList<Position>>(f, 1);
    g.iconId = stored::optional<qint64>(f, 2);
    g.icon = stored::optional<QString>(f, 3);
    g.type = stored::optional<QString>(f, 4);
    return g;
}

void PositionAdapter::writeFields(BinaryWriter &out, const Position &e,
                                  const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 2);
    w.field(0, put(e.lat));
    w.field(1, put(e.lng));
}

Position PositionAdapter::readFields(const RecordReader &f) const
{
    return {stored::optional<double>(f, 0), stored::optional<double>(f, 1)};
}

void GeneralGammeAdapter::writeFields(BinaryWriter &out, const GeneralGamme &e,
                                      const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 3);
    w.field(0, put(e.id));
    w.field(1, put(e.name));
    w.field(2, put(e.gammeType));
}

GeneralGamme GeneralGammeAdapter::readFields(const RecordReader &f) const
{
    return {stored::required<qint64>(f, 0), stored::required<QString>(f, 1),
            stored::required<QString>(f, 2)};
}

} // namespace tarvik
