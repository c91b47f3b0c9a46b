#include "models/location/location.h"

namespace tarvik {

namespace {

// An absent value gives none, a number its decimal, anything else its text form parsed.
std::optional<double> looseDecimal(const Value &v)
{
    if (v.isNull())
        return std::nullopt;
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

ValueMap LocationPathInfo::toJson() const
{
    return ValueMap{
            {"pngPath", stored::put(pngPath)},     {"pngWidth", stored::put(pngWidth)},
            {"pngHeight", stored::put(pngHeight)}, {"svgWidth", stored::put(svgWidth)},
            {"svgHeight", stored::put(svgHeight)}, {"convertPath", stored::put(convertPath)},
    };
}

LocationPathInfo LocationPathInfo::copyWith(std::optional<QString> newConvertPath) const
{
    LocationPathInfo p = *this;
    if (newConvertPath)
        p.convertPath = std::move(newConvertPath);
    return p;
}

Location Location::fromJson(const ValueMap &json)
{
    Location l;
    const Value &geo = asset::get(json, "geoData");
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
    if (mapInfo.isMap())
        l.map = MapInfo::fromJson(mapInfo.toMap());
    return l;
}

Location Location::copyWith(std::optional<QString> newConvertPath,
                            std::optional<LocationPathInfo> newPathInfo) const
{
    Location l = *this;
    if (newConvertPath)
        l.convertPath = std::move(newConvertPath);
    if (newPathInfo)
        l.locationPathInfo = Value::fromRecord(*newPathInfo);
    l.isSVG = true;
    return l;
}

PlanPin PlanPin::fromJson(const ValueMap &json)
{
    const ValueMap position = decodedObject(json, "pins", false);
    const ValueMap iconObject = decodedObject(json, "icon", true);

    PlanPin p;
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

    p.equipmentId = json::optional<qint64>(json, "equipement_id", 0);
    p.icon = json::optional<QString>(iconObject, "icon");
    p.etatColor = json::optional<QString>(iconObject, "etatColor");
    p.layer = json::optional<QString>(json, "layer");
    p.x = asset::parseDecimalText(json::optional<QString>(position, "x"));
    p.y = asset::parseDecimalText(json::optional<QString>(position, "y"));
    const auto scale = [&](const char *key) {
        const Value &v = asset::get(position, key);
        return asset::parseDecimalText(v.isNull() ? QString() : v.textForm()).value_or(1.0);
    };
    p.scaleHeight = scale("scaleHeight");
    p.scaleWidth = scale("scaleWidth");
    return p;
}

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
    if (pins.isList())
        l.pins = json::convert<QList<PlanPin>>(pins, "pins");
    for (const Value &layer : json::optional<ValueList>(json, "layers"))
        l.layers.append(layer.textForm());
    return l;
}

using stored::put;

void MapInfoAdapter::writeFields(BinaryWriter &out, const MapInfo &e, const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 3);
    w.field(0, put(e.lat));
    w.field(1, put(e.lng));
    w.field(2, put(e.zoom));
}

MapInfo MapInfoAdapter::readFields(const RecordReader &f) const
{
    MapInfo m;
    m.lat = stored::optional<double>(f, 0);
    m.lng = stored::optional<double>(f, 1);
    m.zoom = stored::optional<double>(f, 2);
    return m;
}

void LocationAdapter::writeFields(BinaryWriter &out, const Location &e,
                                  const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 13);
    w.field(0, put(e.id));
    w.field(1, put(e.nom));
    w.field(2, put(e.imageUrl));
    w.field(3, put(e.idx));
    w.field(4, put(e.layer));
    w.field(5, put(e.map));
    w.field(6, put(e.equipmentId));
    w.field(7, put(e.geoData));
    w.field(8, put(e.imageBase64Decrypted));
    w.field(9, put(e.path));
    w.field(10, put(e.convertPath));
    w.field(11, put(e.isSVG));
    w.field(12, e.locationPathInfo);
}

Location LocationAdapter::readFields(const RecordReader &f) const
{
    Location l;
    l.id = stored::required<qint64>(f, 0);
    l.nom = stored::required<QString>(f, 1);
    l.imageUrl = stored::optional<QString>(f, 2);
    l.idx = stored::optional<qint64>(f, 3);
    l.layer = stored::optional<QString>(f, 4);
    l.map = stored::optional<MapInfo>(f, 5);
    l.equipmentId = stored::optional<qint64>(f, 6);
    l.geoData = stored::optional<ValueMap>(f, 7);
    l.imageBase64Decrypted = stored::optional<QString>(f, 8);
    l.path = stored::optional<QString>(f, 9);
    l.convertPath = stored::optional<QString>(f, 10);
    l.isSVG = stored::optional<bool>(f, 11);
    l.locationPathInfo = stored::any(f, 12);
    return l;
}

void LocationPathInfoAdapter::writeFields(BinaryWriter &out, const LocationPathInfo &e,
                                          const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 6);
    w.field(0, put(e.pngPath));
    w.field(1, put(e.pngWidth));
    w.field(2, put(e.pngHeight));
    w.field(3, put(e.svgWidth));
    w.field(4, put(e.svgHeight));
    w.field(5, put(e.convertPath));
}

LocationPathInfo LocationPathInfoAdapter::readFields(const RecordReader &f) const
{
    LocationPathInfo p;
    p.pngPath = stored::optional<QString>(f, 0);
    p.pngWidth = stored::optional<double>(f, 1);
    p.pngHeight = stored::optional<double>(f, 2);
    p.svgWidth = stored::optional<double>(f, 3);
    p.svgHeight = stored::optional<double>(f, 4);
    p.convertPath = stored::optional<QString>(f, 5);
    return p;
}

} // namespace tarvik
