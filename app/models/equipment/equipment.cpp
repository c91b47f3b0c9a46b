/*
 * Builds equipment nodes and their general data and geometry from server JSON, writes them back to
 * maps, makes changed copies and lists their stored fields. Equipment::fromJson is the entry
 * point: it reads the nested General with the ReadContext and picks one of two layouts by whether
 * geoData is a list. General in turn reads its routines, statuses and custom texts, and Geometry
 * reads its positions. The copyWith methods leave the source untouched and take over the changes
 * that are set. The Declared blocks at the end give each field its stored number.
 */
#include "models/equipment/equipment.h"

#include "database/out_of_line_field.h"

namespace tarvik {

using asset::get;
using stored::put;

namespace {

// A number kept in the kind it came in.
Value numberAt(const ValueMap &json, const char *key)
{
    const Value &v = get(json, key);
    // Null passes, and 12 and 12.5 keep their own kinds, but the text "12" is rejected with the
    // key in the error.
    if (!v.isNull() && !v.isNumber())
        json::throwType(key, "num", v);
    return v;
}

// An unset style can arrive as null, {}, [] or "". Testing for these first keeps them away from
// the map conversion in Geometry::fromJson, which is meant for a style with content.
bool isEmptyStyle(const Value &s)
{
    return s.isNull() || (s.isMap() && s.toMap().isEmpty()) || (s.isList() && s.toList().isEmpty())
            || (s.isText() && s.toText().isEmpty());
}

// Wraps the status as a record, not as a JSON map, so the resulting Value still holds a typed
// Status. An absent status gives null.
Value statusValue(const OutOfLine<Status> &s)
{
    return s ? Value::fromRecord(*s) : Value();
}

} // namespace

// Either coordinate may be missing on its own. Equipment::fromJson does its own check that both
// are there before it keeps a single geometry.
Position Position::fromJson(const ValueMap &json)
{
    Position p;
    p.lat = asset::decimal(json, "lat");
    p.lng = asset::decimal(json, "lng");
    return p;
}

// Reads two layouts. A list under geo_data fills positions and leaves position unset; anything
// else fills position and leaves positions unset. For example, geo_data {"lat": 48.5, "lng": 2.25}
// with style {"id": 4, "icon": "pump"} gives that position, iconId 4 and icon "pump".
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
        // In this layout an icon that is not text is passed over, and the test works whatever kind
        // the style has.
        if (s.isMap() && s["icon"].isText())
            g.icon = s["icon"].toText();
        // Null data gives a Position that is present but has no coordinates, so a set position
        // does not prove that lat and lng exist.
        g.position = data.isNull() ? Position() : json::convert<Position>(data, "geo_data");
        if (!emptyStyle)
            g.iconId = json::maybe<qint64>(json::convert<ValueMap>(s, "style"), "id");
    }
    g.type = json::maybe<QString>(json, "type");
    return g;
}

// An argument left out keeps the old value, so this cannot clear a field. The positions list and
// the type are carried over unchanged.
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

// The braces fill the members in declaration order, so reordering GeneralGamme's fields means
// reordering these reads too.
GeneralGamme GeneralGamme::fromJson(const ValueMap &json)
{
    return {json::required<qint64>(json, "id"), json::required<QString>(json, "name"),
            json::required<QString>(json, "gammeType")};
}

ValueMap GeneralGamme::toJson() const
{
    return ValueMap{{"id", id}, {"name", name}, {"gammeType", gammeType}};
}

// Reads the general data of one equipment or article. The keys are the server's own and often
// differ from the member names, as with "numero" for number and "serie" for serial. The id is the
// one plain field that must be present.
General General::fromJson(const ValueMap &json, const ReadContext &context)
{
    General g;
    const Value &gamme = get(json, "gamme");
    // A single routine may come as a bare object instead of a list, and is wrapped into a list of
    // one so that readers handle one form. Null leaves the list empty.
    if (gamme.isMap())
        g.gamme = TypedList<GeneralGamme>({GeneralGamme::fromJson(gamme.toMap())});
    else if (!gamme.isNull())
        g.gamme = json::convert<TypedList<GeneralGamme>>(gamme, "gamme");
    g.currentStatus = json::maybe<Status>(json, "currentStatus");
    g.initStatus = json::maybe<Status>(json, "initialStatus");
    const Value &imageContent = get(json, "imageContent");
    // The address is made from imageContent, while the separate "image" key is kept as it came.
    if (!imageContent.isNull())
        g.imageUrl = context.fileUrl(imageContent);
    // An explicit colour wins, and the colour of the current status is the fallback. This step
    // must come after currentStatus has been read, or the fallback would find nothing.
    if (const auto color = json::maybe<QString>(json, "etatColor"))
        g.etatColor = color;
    else if (g.currentStatus)
        g.etatColor = g.currentStatus->color;
    const Value &icon = get(json, "icon");
    // Both the icon and its colour come from one object. If "icon" holds anything else, the two
    // stay unset.
    if (icon.isMap()) {
        g.icon = json::maybe<QString>(icon.toMap(), "icon");
        g.iconColor = json::maybe<QString>(icon.toMap(), "color");
    }
    // Going through serializerCustomText lets an empty list count as no text.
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
    // Quantities, supplier and family stay as Values so that whole and decimal numbers keep the
    // kind they came in. numberAt still rejects text.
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

// The result is not a mirror of the input: it writes initStatus, imageUrl and equipmentId where
// fromJson reads initialStatus, imageContent and equipementId. The routines, supplier, article
// family, colour and icon are left out.
ValueMap General::toJson() const
{
    // An absent custom text is written as null, so its key is still in the map.
    const auto text = [](const OutOfLine<EquipmentCustomText> &t) {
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

// A new currentStatus does not touch etatColor, which keeps the colour worked out when the data
// was read.
General General::copyWith(const Changes &c) const
{
    General g = *this;
// Copies a field when the change holds one, and needs the same member name in Changes and General.
// An unset change means keep, so a field cannot be cleared this way.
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
    // This change is a plain Value instead of an optional, so null plays the part of unset.
    if (!c.articleFamilyId.isNull())
        g.articleFamilyId = c.articleFamilyId;
    return g;
}

// Reads a node in either of two layouts, told apart by geoData. A list marks the first, with
// several geometries and a required "nom". Anything else marks the second, with at most one
// geometry and looser naming. The level, open state and queued actions are not read and keep their
// member defaults.
Equipment Equipment::fromJson(const ValueMap &json, const ReadContext &context)
{
    Equipment e;
    const Value &general = get(json, "general");
    if (!general.isNull() && !general.isMap())
        json::throwType("general", "Map", general);
    // General::fromJson requires an id, so general data without one is skipped here and the node
    // stays without it, instead of the whole read failing.
    if (!general["id"].isNull())
        e.general = General::fromJson(general.toMap(), context);
    const Value &geoData = get(json, "geoData");
    const bool shapeA = geoData.isList();
    if (shapeA) {
        const QList<Geometry> geometries = json::convert<QList<Geometry>>(geoData, "geoData");
        // The first geometry also serves as the single one, so code that knows only geometry still
        // finds it. An empty list leaves both unset.
        if (!geometries.isEmpty()) {
            e.geometries = TypedList<Geometry>(geometries);
            e.geometry = geometries.first();
        }
        e.id = json::required<qint64>(json, "id");
        e.name = json::required<QString>(json, "nom");
    } else {
        Value g = geoData.isNull() ? Value(ValueMap()) : geoData;
        // The geometry may arrive as JSON inside a text and is decoded before its keys are looked
        // up.
        if (g.isText())
            g = asset::decodeJsonText(g.toText(), "geoData");
        const Value d = g["geo_data"].isNull() ? Value(ValueMap()) : g["geo_data"];
        // A geometry is kept only if both coordinates are there: {"lat": 48.5} alone leaves it
        // unset. Null geoData has become an empty map above, so it ends here without an error.
        if (d.isMap() && !d["lat"].isNull() && !d["lng"].isNull())
            e.geometry = json::convert<Geometry>(g, "geoData");
        e.id = json::required<qint64>(json, "id");
        // The name may be under "nom" or "name" in this layout. The activity id and permission
        // below are read here only and stay unset in the list layout.
        e.name = json::optional<QString>(json, {"nom", "name"});
        e.activiteId = json::maybe<qint64>(json, "activiteId");
        e.permission = json::maybe<ValueMap>(json, "permission");
    }
    // A missing idx becomes 0 and missing flags become false, so after reading these optionals
    // hold a value.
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

// Writes just the identity, name, order and parent of the node. General data and geometry are not
// part of it.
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
    // A node under parent 12 stays there when a change has no parentId, but moves to the top if
    // isForceUpdate is set as well. A forced change that should keep the parent must therefore
    // pass 12 again.
    if (c.parentId || c.isForceUpdate)
        e.parentId = c.parentId;
    if (c.completed)
        e.completed = c.completed;
    if (c.actions)
        e.actions = c.actions;
    return e;
}

// Covers every member of Equipment, including the level, open state and actions that its equality
// ignores. A new member needs a number of its own, since reusing one would read old records into
// the wrong field.
template<>
struct stored::Declared<Equipment>
{
    static constexpr Fields fields{
            field(0, &Equipment::id),
            field(1, &Equipment::name),
            field(2, &Equipment::idx),
            field(3, &Equipment::parentId),
            field(4, &Equipment::path),
            field(5, &Equipment::level),
            field(6, &Equipment::expanded),
            field(7, &Equipment::general),
            field(8, &Equipment::geometry),
            field(9, &Equipment::geometries),
            field(10, &Equipment::type),
            field(11, &Equipment::validated),
            field(12, &Equipment::isHideRisquesParent),
            field(13, &Equipment::activiteId),
            field(14, &Equipment::equipmentId),
            field(15, &Equipment::completed),
            field(16, &Equipment::isDisplayPrevious),
            field(17, &Equipment::actions),
            field(18, &Equipment::permission),
            field(19, &Equipment::typeCode),
    };
};
template class DeclaredAdapter<Equipment>;

// The numbers follow the order of the members up to 30. The Value members that hold numbers are
// declared with stored::Number, and linkConfig with any because its kind is open.
template<>
struct stored::Declared<General>
{
    static constexpr Fields fields{
            field(0, &General::id),
            field(1, &General::articleId),
            field(2, &General::number),
            field(3, &General::serial),
            field(4, &General::unit),
            field(5, &General::image),
            field(6, &General::approvalTime),
            field(7, &General::batchSize),
            field(8, &General::comment),
            field(9, &General::codeRfid),
            field(10, &General::initStatus),
            field(11, &General::currentStatus),
            field(12, &General::imageUrl),
            field(13, &General::unitCost),
            field(14, &General::location),
            orDefault<stored::Number>(15, &General::quantityInStock),
            orDefault<stored::Number>(16, &General::quantityAvailable),
            field(17, &General::equipmentId),
            orDefault<stored::Number>(18, &General::quantityMin),
            orDefault<stored::Number>(19, &General::supplierId),
            orDefault<stored::Number>(20, &General::articleFamilyId),
            any(21, &General::linkConfig),
            field(22, &General::gamme),
            field(23, &General::customText1),
            field(24, &General::customText2),
            field(25, &General::customText3),
            field(26, &General::customText4),
            field(27, &General::etatColor),
            field(28, &General::icon),
            field(29, &General::iconColor),
            field(30, &General::currentStatusPadlock),
    };
};
template class DeclaredAdapter<General>;

// Both position and positions are stored, so either layout read by Geometry::fromJson is kept.
template<>
struct stored::Declared<Geometry>
{
    static constexpr Fields fields{
            field(0, &Geometry::position), field(1, &Geometry::positions),
            field(2, &Geometry::iconId),   field(3, &Geometry::icon),
            field(4, &Geometry::type),
    };
};
template class DeclaredAdapter<Geometry>;

template<>
struct stored::Declared<Position>
{
    static constexpr Fields fields{
            field(0, &Position::lat),
            field(1, &Position::lng),
    };
};
template class DeclaredAdapter<Position>;

template<>
struct stored::Declared<GeneralGamme>
{
    static constexpr Fields fields{
            field(0, &GeneralGamme::id),
            field(1, &GeneralGamme::name),
            field(2, &GeneralGamme::gammeType),
    };
};
template class DeclaredAdapter<GeneralGamme>;

} // namespace tarvik
