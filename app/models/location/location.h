/*
 * Declares plain value types that copy whole and compare member by member. A Location holds its
 * MapInfo directly but its LocationPathInfo only inside a Value, while a LocationPin owns the pins
 * of a plan together with the layer names. The fromJson functions build the objects, and the
 * macros at the end declare an adapter for each of the five types.
 */
#pragma once

// Locations (a plan image or a geographic map) and the pins of a plan.

#include "database/declared_fields.h"
#include "models/equipment/asset_fields.h"

namespace tarvik {

struct MapInfo
{
    std::optional<double> lat;
    std::optional<double> lng;
    std::optional<double> zoom;

    static MapInfo fromJson(const ValueMap &json);
    // Coordinates compare as exact doubles, with no tolerance.
    friend bool operator==(const MapInfo &, const MapInfo &) = default;
};

// The result of converting an SVG plan to PNG.
struct LocationPathInfo
{
    std::optional<QString> pngPath;
    std::optional<double> pngWidth;
    std::optional<double> pngHeight;
    std::optional<double> svgWidth;
    std::optional<double> svgHeight;
    std::optional<QString> convertPath;

    static LocationPathInfo fromJson(const ValueMap &json);
    ValueMap toJson() const;
    // Unset keeps the current path.
    LocationPathInfo copyWith(std::optional<QString> convertPath) const;
    friend bool operator==(const LocationPathInfo &, const LocationPathInfo &) = default;
};

struct Location
{
    // Read as a required key, so the 0 here is only the value before decoding.
    qint64 id = 0;
    QString nom;
    std::optional<QString> imageUrl;
    std::optional<qint64> idx;
    std::optional<QString> layer;
    // Set only when the JSON holds an object under mapInfo.
    std::optional<MapInfo> map;
    std::optional<qint64> equipmentId;
    std::optional<ValueMap> geoData;
    std::optional<QString> imageBase64Decrypted;
    std::optional<QString> path;
    std::optional<QString> convertPath;
    // Has three states: fromJson leaves it unset, and copyWith sets it to true.
    std::optional<bool> isSVG;
    Value locationPathInfo; // a LocationPathInfo record once the plan was converted

    static Location fromJson(const ValueMap &json);
    // Marks the plan as converted from SVG.
    Location copyWith(std::optional<QString> convertPath,
                      std::optional<LocationPathInfo> locationPathInfo) const;
    friend bool operator==(const Location &, const Location &) = default;
};

struct PlanPin
{
    qint64 equipmentId = 0;
    std::optional<QString> icon;
    // Holds the resolved colour, which may come from the icon's color, its etatColor or the outer
    // etat_color, whereas etatColor below holds the icon's own value.
    std::optional<QString> color;
    std::optional<QString> etatColor;
    std::optional<QString> layer;
    // Unset when the position gives no readable number, so test x and y before placing the pin.
    std::optional<double> x;
    std::optional<double> y;
    // A factor of 1 leaves the size unchanged, and is also what an unreadable scale becomes.
    double scaleHeight = 1;
    double scaleWidth = 1;

    static PlanPin fromJson(const ValueMap &json);
    // Replaces both colours; unset clears them.
    PlanPin copyWith(std::optional<QString> color, std::optional<QString> etatColor) const;
    friend bool operator==(const PlanPin &, const PlanPin &) = default;
};

struct LocationPin
{
    QList<PlanPin> pins;
    QStringList layers;

    static LocationPin fromJson(const ValueMap &json);
    friend bool operator==(const LocationPin &, const LocationPin &) = default;
};

TARVIK_DECLARED_ADAPTER(MapInfo, 26);
TARVIK_DECLARED_ADAPTER(Location, 27);
TARVIK_DECLARED_ADAPTER(LocationPathInfo, 94);
// Kept so that a plan shows its pins offline.
TARVIK_DECLARED_ADAPTER(PlanPin, 200);
TARVIK_DECLARED_ADAPTER(LocationPin, 201);

} // namespace tarvik
