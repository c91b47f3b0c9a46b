/*
 * Decodes locations, their map and plan data and the pins of a plan from JSON, and lists the
 * members their adapters handle. The formats differ in strictness: map coordinates must be
 * doubles, plan sizes may be numbers or text, and the position and icon of a pin are JSON texts
 * nested inside the JSON. Location::fromJson builds the MapInfo, and LocationPin::fromJson
 * converts a list of PlanPin. The copyWith methods return changed copies and leave the source as
 * it was, but they treat an unset argument differently from type to type.
 */
#include "models/location/location.h"

namespace tarvik {

namespace {

// An absent value gives none, a number its decimal, anything else its text form parsed.
std::optional<double> looseDecimal(const Value &v)
{
    if (v.isNull())
        return std::nullopt;
    // Numbers are taken directly, so only other kinds of value go through their text form and the
    // parser.
    if (v.isNumber())
        return v.toDouble();
    return asset::parseDecimalText(v.textForm());
}

// A JSON text that must decode to an object, or to null (then empty).
ValueMap decodedObject(const ValueMap &json, const char *key, bool listIsEmpty)
{
    const Value &raw = asset::get(json, key);
    if (raw.isNull())
        return {};
    const Value decoded = asset::decodeJsonText(json::convert<QString>(raw, key), key);
    // With listIsEmpty a list counts as empty whatever it holds, so "[1]" gives an empty map just
    // as "[]" does. Without it, a list goes on to the map conversion below.
    if (decoded.isNull() || (listIsEmpty && decoded.isList()))
        return {};
    return json::convert<ValueMap>(decoded, key);
}

} // namespace

MapInfo MapInfo::fromJson(const ValueMap &json)
{
    MapInfo m;
    const ValueMap center = asset::objectOrEmpty(json, "center");
    const Value &lat = asset::get(center, "lat");
    const Value &lng = asset::get(center, "lng");
    // Coordinates are not read loosely like the plan sizes: a value that is present but not a
    // double is an error, even if its text would parse. Null is allowed and leaves the coordinate
    // unset. Both are checked before either is assigned.
    if (!lat.isNull() && !lat.isDouble())
        json::throwType("lat", "double", lat);
    if (!lng.isNull() && !lng.isDouble())
        json::throwType("lng", "double", lng);
    if (lat.isDouble())
        m.lat = lat.toDouble();
    if (lng.isDouble())
        m.lng = lng.toDouble();
    m.zoom = asset::decimal(json, "zoom");
    return m;
}

LocationPathInfo LocationPathInfo::fromJson(const ValueMap &json)
{
    LocationPathInfo p;
    p.pngPath = json::maybe<QString>(json, "pngPath");
    p.pngWidth = looseDecimal(asset::get(json, "pngWidth"));
    p.pngHeight = looseDecimal(asset::get(json, "pngHeight"));
    p.svgWidth = looseDecimal(asset::get(json, "svgWidth"));
    p.svgHeight = looseDecimal(asset::get(json, "svgHeight"));
    p.convertPath = json::maybe<QString>(json, "convertPath");
    return p;
}

// Writes the same six keys that fromJson reads, whether or not the members are set.
ValueMap LocationPathInfo::toJson() const
{
    return ValueMap{
            {"pngPath", stored::put(pngPath)},     {"pngWidth", stored::put(pngWidth)},
            {"pngHeight", stored::put(pngHeight)}, {"svgWidth", stored::put(svgWidth)},
            {"svgHeight", stored::put(svgHeight)}, {"convertPath", stored::put(convertPath)},
    };
}

// An unset argument keeps the current convertPath, so this method can replace the path but not
// clear it.
LocationPathInfo LocationPathInfo::copyWith(std::optional<QString> newConvertPath) const
{
    LocationPathInfo p = *this;
    if (newConvertPath)
        p.convertPath = std::move(newConvertPath);
    return p;
}

// The members convertPath, isSVG and locationPathInfo are not read here. They keep their defaults
// until copyWith fills them in after a conversion.
Location Location::fromJson(const ValueMap &json)
{
    Location l;
    const Value &geo = asset::get(json, "geoData");
    // A list in place of the object becomes an empty map and its items are dropped. The result is
    // still a set optional, unlike the unset one that json::maybe can give.
    if (geo.isList())
        l.geoData = ValueMap();
    else
        l.geoData = json::maybe<ValueMap>(json, "geoData");
    l.id = json::required<qint64>(json, "id");
    l.nom = json::required<QString>(json, "nom");
    l.idx = json::maybe<qint64>(json, "idx");
    l.imageUrl = json::maybe<QString>(json, "imageUrl");
    l.layer = json::maybe<QString>(json, "layer");
    l.equipmentId = json::maybe<qint64>(json, "equipmentId");
    l.imageBase64Decrypted = json::maybe<QString>(json, "imageBase64Decrypted");
    l.path = json::maybe<QString>(json, "path");
    const Value &mapInfo = asset::get(json, "mapInfo");
    // Any value other than an object, a list for instance, leaves the map unset and raises no
    // error.
    if (mapInfo.isMap())
        l.map = MapInfo::fromJson(mapInfo.toMap());
    return l;
}

// Unset arguments keep the current values, but isSVG becomes true in every case, even when both
// are unset. Use it only for a plan that comes from an SVG.
Location Location::copyWith(std::optional<QString> newConvertPath,
                            std::optional<LocationPathInfo> newPathInfo) const
{
    Location l = *this;
    if (newConvertPath)
        l.convertPath = std::move(newConvertPath);
    // The member is a plain Value, so the typed info is wrapped as a record.
    if (newPathInfo)
        l.locationPathInfo = Value::fromRecord(*newPathInfo);
    l.isSVG = true;
    return l;
}

// The colour is the first usable one of color in the icon object, etatColor in the icon object,
// and etat_color in the outer JSON. For an icon object with color "" and etatColor "#f00", the
// first is skipped and the pin gets "#f00".
PlanPin PlanPin::fromJson(const ValueMap &json)
{
    // Only the icon may be given as a list and count as empty; for the position a list is left to
    // the map conversion.
    const ValueMap position = decodedObject(json, "pins", false);
    const ValueMap iconObject = decodedObject(json, "icon", true);

    PlanPin p;
    // Empty text counts as no colour, but text made of spaces is still usable, since nothing is
    // trimmed.
    const auto usable = [](const Value &v) {
        return !v.isNull() && !v.textForm().isEmpty();
    };
    const Value &color = asset::get(iconObject, "color");
    const Value &etat = asset::get(iconObject, "etatColor");
    if (usable(color))
        p.color = json::convert<QString>(color, "color");
    else if (usable(etat))
        p.color = json::convert<QString>(etat, "etatColor");
    else
        p.color = json::maybe<QString>(json, "etat_color");

    // A pin without equipment gets id 0, the same value as the member's default.
    p.equipmentId = json::optional<qint64>(json, "equipement_id", 0);
    p.icon = json::optional<QString>(iconObject, "icon");
    p.etatColor = json::optional<QString>(iconObject, "etatColor");
    p.layer = json::optional<QString>(json, "layer");
    p.x = asset::parseDecimalText(json::optional<QString>(position, "x"));
    p.y = asset::parseDecimalText(json::optional<QString>(position, "y"));
    // Scales go through their text form and fall back to 1.0 when it does not parse, so a pin has
    // a scale at all times. The coordinates above have no such fallback and can stay unset.
    const auto scale = [&](const char *key) {
        const Value &v = asset::get(position, key);
        return asset::parseDecimalText(v.isNull() ? QString() : v.textForm()).value_or(1.0);
    };
    p.scaleHeight = scale("scaleHeight");
    p.scaleWidth = scale("scaleWidth");
    return p;
}

// Both colours are overwritten without a test, so an unset argument clears the colour. This
// differs from the copyWith methods of Location and LocationPathInfo, where unset means keep.
PlanPin PlanPin::copyWith(std::optional<QString> newColor, std::optional<QString> newEtat) const
{
    PlanPin p = *this;
    p.color = std::move(newColor);
    p.etatColor = std::move(newEtat);
    return p;
}

LocationPin LocationPin::fromJson(const ValueMap &json)
{
    LocationPin l;
    const Value &pins = asset::get(json, "pins");
    // Anything but a list leaves the pins empty.
    if (pins.isList())
        l.pins = json::convert<QList<PlanPin>>(pins, "pins");
    // Layers are kept by their text form, so a layer given as the number 3 becomes "3".
    for (const Value &layer : json::optional<ValueList>(json, "layers"))
        l.layers.append(layer.textForm());
    return l;
}

template<>
struct stored::Declared<MapInfo>
{
    static constexpr Fields fields{
            field(0, &MapInfo::lat),
            field(1, &MapInfo::lng),
            field(2, &MapInfo::zoom),
    };
};
template class DeclaredAdapter<MapInfo>;

template<>
struct stored::Declared<Location>
{
    // The numbers follow the order of the struct, not the order in which fromJson reads the keys:
    // imageUrl is 2 and idx is 3.
    static constexpr Fields fields{
            field(0, &Location::id),
            field(1, &Location::nom),
            field(2, &Location::imageUrl),
            field(3, &Location::idx),
            field(4, &Location::layer),
            field(5, &Location::map),
            field(6, &Location::equipmentId),
            field(7, &Location::geoData),
            field(8, &Location::imageBase64Decrypted),
            field(9, &Location::path),
            field(10, &Location::convertPath),
            field(11, &Location::isSVG),
            any(12, &Location::locationPathInfo),
    };
};
template class DeclaredAdapter<Location>;

template<>
struct stored::Declared<LocationPathInfo>
{
    static constexpr Fields fields{
            field(0, &LocationPathInfo::pngPath),   field(1, &LocationPathInfo::pngWidth),
            field(2, &LocationPathInfo::pngHeight), field(3, &LocationPathInfo::svgWidth),
            field(4, &LocationPathInfo::svgHeight), field(5, &LocationPathInfo::convertPath),
    };
};
template class DeclaredAdapter<LocationPathInfo>;

template<>
struct stored::Declared<PlanPin>
{
    static constexpr Fields fields{
            field(0, &PlanPin::equipmentId), field(1, &PlanPin::icon),
            field(2, &PlanPin::color),       field(3, &PlanPin::etatColor),
            field(4, &PlanPin::layer),       field(5, &PlanPin::x),
            field(6, &PlanPin::y),           field(7, &PlanPin::scaleHeight),
            field(8, &PlanPin::scaleWidth),
    };
};
template class DeclaredAdapter<PlanPin>;

template<>
struct stored::Declared<LocationPin>
{
    static constexpr Fields fields{
            field(0, &LocationPin::pins),
            field(1, &LocationPin::layers),
    };
};
template class DeclaredAdapter<LocationPin>;

} // namespace tarvik
