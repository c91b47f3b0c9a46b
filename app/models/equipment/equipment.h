/*
 * Declares the equipment tree node and the data hanging from it. An Equipment may own a General
 * with its routines, statuses and custom texts, and a Geometry with one or more positions;
 * parentId links it to the node above. Nodes are read with fromJson and changed by copy: the
 * caller fills a Changes struct and copyWith returns a new value. The equality operators of
 * Geometry, General and Equipment each skip some fields, so equal does not mean identical.
 */
#pragma once

// Equipment and articles of the registry: the tree node, its general data, its associated
// routines and its map geometry.

#include "core/out_of_line.h"
#include "models/equipment/custom_text.h"
#include "models/process/status.h"

namespace tarvik {

struct Position
{
    std::optional<double> lat;
    std::optional<double> lng;

    static Position fromJson(const ValueMap &json);
    friend bool operator==(const Position &, const Position &) = default;
};

// Holds either one position or a list, depending on the layout it was read from. Code that uses
// one must be ready to find it unset.
struct Geometry
{
    std::optional<Position> position;
    std::optional<TypedList<Position>> positions;
    std::optional<qint64> iconId;
    std::optional<QString> icon;
    std::optional<QString> type;

    static Geometry fromJson(const ValueMap &json);
    Geometry copyWith(std::optional<Position> position = std::nullopt,
                      std::optional<QString> icon = std::nullopt,
                      std::optional<qint64> iconId = std::nullopt) const;
    // Two geometries of the same icon and type are equal wherever they are.
    friend bool operator==(const Geometry &a, const Geometry &b)
    {
        // The iconId is left out as well. Since Equipment compares its geometry with this
        // operator, a node whose pin only moved still equals its old self.
        return a.icon == b.icon && a.type == b.type;
    }
};

// One maintenance routine associated with an equipment or article.
struct GeneralGamme
{
    qint64 id = 0;
    QString name;
    QString gammeType;

    static GeneralGamme fromJson(const ValueMap &json);
    ValueMap toJson() const;
    friend bool operator==(const GeneralGamme &, const GeneralGamme &) = default;
};

// The descriptive data of a node. Its id is separate from the id of the Equipment that owns it,
// and both are read from their own JSON objects.
struct General
{
    qint64 id = 0;
    std::optional<qint64> articleId;
    std::optional<QString> number;
    std::optional<QString> serial;
    std::optional<QString> unit;
    std::optional<QString> image;
    std::optional<QString> approvalTime;
    std::optional<QString> batchSize;
    std::optional<QString> comment;
    std::optional<QString> codeRfid;
    // Large and rarely set, or one of a few statuses that an opening shares between all the
    // equipment holding it: out of line, an equipment is 700 bytes smaller to build and keep.
    OutOfLine<Status> initStatus;
    // Its colour becomes etatColor when the JSON gives no colour of its own.
    OutOfLine<Status> currentStatus;
    // Made from the JSON's imageContent when read, whereas image above is kept as received.
    std::optional<QString> imageUrl;
    std::optional<QString> unitCost;
    std::optional<QString> location;
    Value quantityInStock; // a number in the kind it came, or null
    Value quantityAvailable;
    std::optional<qint64> equipmentId;
    // Follows the same rule as quantityInStock, as do the supplier and family ids below: a number
    // in its own kind, or null.
    Value quantityMin;
    Value supplierId;
    Value articleFamilyId;
    // Kept exactly as received, with no check on its kind.
    Value linkConfig;
    // Not optional: a node without routines has an empty list.
    TypedList<GeneralGamme> gamme;
    OutOfLine<EquipmentCustomText> customText1;
    OutOfLine<EquipmentCustomText> customText2;
    OutOfLine<EquipmentCustomText> customText3;
    OutOfLine<EquipmentCustomText> customText4;
    std::optional<QString> etatColor;
    std::optional<QString> icon;
    std::optional<QString> iconColor;
    OutOfLine<CurrentStatusPadlock> currentStatusPadlock;
    std::optional<QString> nom; // not stored

    // The image's address is made with `context`.
    static General fromJson(const ValueMap &json, const ReadContext &context);
    ValueMap toJson() const;

    // A set of edits for copyWith, where an unset member means keep. There is no member for the
    // icon, the quantities or etatColor, so those pass to the copy unchanged.
    struct Changes
    {
        std::optional<QString> number{};
        std::optional<QString> codeRfid{};
        // Null means no change here, so the family cannot be reset to null through copyWith.
        Value articleFamilyId{};
        std::optional<qint64> articleId{};
        std::optional<QString> comment{};
        std::optional<Status> initStatus{};
        std::optional<Status> currentStatus{};
        std::optional<QString> unit{};
        std::optional<QString> image{};
        std::optional<QString> unitCost{};
        std::optional<QString> imageUrl{};
        std::optional<QString> batchSize{};
        std::optional<QString> approvalTime{};
        std::optional<EquipmentCustomText> customText1{};
        std::optional<EquipmentCustomText> customText2{};
        std::optional<EquipmentCustomText> customText3{};
        std::optional<EquipmentCustomText> customText4{};
        std::optional<TypedList<GeneralGamme>> gamme{};
    };
    General copyWith(const Changes &changes) const;

    // Every field but the routine list.
    friend bool operator==(const General &a, const General &b)
    {
        // Comparing nom matters after storage: it is not saved, so a General that had one does not
        // equal the same record read back.
        return a.id == b.id && a.articleId == b.articleId && a.number == b.number
                && a.serial == b.serial && a.unit == b.unit && a.image == b.image
                && a.approvalTime == b.approvalTime && a.batchSize == b.batchSize
                && a.comment == b.comment && a.codeRfid == b.codeRfid
                && a.initStatus == b.initStatus && a.currentStatus == b.currentStatus
                && a.imageUrl == b.imageUrl && a.unitCost == b.unitCost && a.location == b.location
                && a.quantityInStock == b.quantityInStock
                && a.quantityAvailable == b.quantityAvailable && a.quantityMin == b.quantityMin
                && a.equipmentId == b.equipmentId && a.supplierId == b.supplierId
                && a.articleFamilyId == b.articleFamilyId && a.linkConfig == b.linkConfig
                && a.customText1 == b.customText1 && a.customText2 == b.customText2
                && a.customText3 == b.customText3 && a.customText4 == b.customText4
                && a.etatColor == b.etatColor && a.icon == b.icon && a.iconColor == b.iconColor
                && a.currentStatusPadlock == b.currentStatusPadlock && a.nom == b.nom;
    }
};

// A node of the equipment tree. Links go upward by parentId alone, and the node holds no list of
// children.
struct Equipment
{
    qint64 id = 0;
    QString name;
    std::optional<qint64> idx;
    std::optional<qint64> parentId;
    std::optional<QString> path;
    std::optional<qint64> level = 0;
    std::optional<bool> expanded = false;
    // Unset when the JSON has no general data or when that data has no id.
    std::optional<General> general;
    // With several geometries this is a copy of the first. Changing it through copyWith leaves the
    // geometries list as it was.
    std::optional<Geometry> geometry;
    std::optional<TypedList<Geometry>> geometries;
    std::optional<QString> type;
    std::optional<bool> validated = false;
    // Unset on a node built in code, but false after fromJson when the key is missing. The two
    // states do not compare equal.
    std::optional<bool> isHideRisquesParent;
    std::optional<qint64> activiteId;
    std::optional<qint64> equipmentId;
    std::optional<bool> completed = false;
    std::optional<bool> isDisplayPrevious = false;
    std::optional<TypedList<Value>> actions = TypedList<Value>(); // queued edit actions
    std::optional<ValueMap> permission;
    std::optional<QString> typeCode;

    // The general data's image address is made with `context`.
    static Equipment fromJson(const ValueMap &json, const ReadContext &context);
    ValueMap toJson() const;

    // Edits for copyWith, where unset means keep. The id, path, type and geometries have no member
    // here and so always carry over.
    struct Changes
    {
        std::optional<QString> name{};
        std::optional<qint64> idx{};
        std::optional<qint64> level{};
        std::optional<bool> expanded{};
        std::optional<General> general{};
        std::optional<Geometry> geometry{};
        std::optional<bool> validated{};
        std::optional<qint64> parentId{};
        std::optional<bool> completed{};
        std::optional<TypedList<Value>> actions{};
        // Takes `parentId` even when none, making the node a root.
        bool isForceUpdate = false;
    };
    Equipment copyWith(const Changes &changes) const;

    // Depth, open state, path and queued actions take no part.
    friend bool operator==(const Equipment &a, const Equipment &b)
    {
        // General and Geometry are compared by their own operators, so a change to the routines
        // alone or to a position alone goes unnoticed here. Code that must detect those has to
        // compare the fields directly.
        return a.id == b.id && a.name == b.name && a.idx == b.idx && a.parentId == b.parentId
                && a.general == b.general && a.geometry == b.geometry
                && a.geometries == b.geometries && a.equipmentId == b.equipmentId
                && a.type == b.type && a.validated == b.validated
                && a.isHideRisquesParent == b.isHideRisquesParent && a.activiteId == b.activiteId
                && a.completed == b.completed && a.isDisplayPrevious == b.isDisplayPrevious
                && a.permission == b.permission && a.typeCode == b.typeCode;
    }
};

// Each number belongs to one record type, and the field numbers inside each record are listed in
// equipment.cpp.
TARVIK_DECLARED_ADAPTER(Equipment, 15);
TARVIK_DECLARED_ADAPTER(General, 16);
TARVIK_DECLARED_ADAPTER(Geometry, 17);
TARVIK_DECLARED_ADAPTER(Position, 18);
TARVIK_DECLARED_ADAPTER(GeneralGamme, 59);

} // namespace tarvik
