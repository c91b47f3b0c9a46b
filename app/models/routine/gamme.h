#pragma once

// Maintenance routines: routine models, their routine types (tables of rows), their columns and
// the routines completed in a process.

#include "database/declared_fields.h"
#include "models/equipment/asset_fields.h"
#include "models/process/fichier.h"

namespace tarvik {

// An equipment or article that a routine type concerns.
struct EquipmentConcern
{
    qint64 id = 0;
    qint64 equipmentPicker = 0;
    std::optional<qint64> etatPicker;

    static EquipmentConcern fromJson(const ValueMap &json);
    // No chosen state counts as state 0.
    friend bool operator==(const EquipmentConcern &a, const EquipmentConcern &b)
    {
        return a.id == b.id && a.equipmentPicker == b.equipmentPicker
                && a.etatPicker.value_or(0) == b.etatPicker.value_or(0);
    }
};

struct GammeType
{
    qint64 id = 0;
    QString libelle;
    qint64 gammeModeleId = 0;
    bool isValid = false;
    QList<ValueMap> rawData;
    TypedList<Value> arrImage;
    bool isArticle = false;
    TypedList<EquipmentConcern> equipmentConcern;
    std::optional<QString> commentCons;
    std::optional<Fichier> fichierCons;
    std::optional<Fichier> imageCons;
    std::optional<QString> commentDeCons;
    std::optional<Fichier> fichierDeCons;
    std::optional<Fichier> imageDeCons;
    std::optional<bool> isDeconsignation;
    QList<ValueMap> deconsignationRawData; // rows of the unlocking duplicate, not stored

    static GammeType fromJson(const ValueMap &json);
    GammeType copyWith(std::optional<QList<ValueMap>> rawData = std::nullopt,
                       std::optional<TypedList<Value>> arrImage = std::nullopt,
                       std::optional<bool> isValid = std::nullopt) const;
    friend bool operator==(const GammeType &, const GammeType &) = default;
};

struct GammeModele
{
    qint64 id = 0;
    qint64 clientId = 0;
    QString name;
    bool isArticle = false;
    std::optional<TypedList<GammeType>> gammeMetrics;

    static GammeModele fromJson(const ValueMap &json);
    friend bool operator==(const GammeModele &, const GammeModele &) = default;
};

struct GammeMetricConfig
{
    std::optional<QStringList> options;
    std::optional<qint64> taille;
    bool multipleSelection = false;
    bool tablette = false;
    bool mobile = false;
    bool obligatoire = false;
    bool update = false;
    bool library = false;
    std::optional<ValueMap> language;
    std::optional<qint64> defaultEtat;

    static GammeMetricConfig fromJson(const ValueMap &json);
    friend bool operator==(const GammeMetricConfig &, const GammeMetricConfig &) = default;
};

// A column of a routine model.
struct GammeMetric
{
    qint64 id = 0;
    std::optional<qint64> idx;
    std::optional<QString> nom;
    std::optional<QString> dataType;
    std::optional<GammeMetricConfig> propertyValues;

    static GammeMetric fromJson(const ValueMap &json);
    friend bool operator==(const GammeMetric &, const GammeMetric &) = default;
};

// The link of a routine model to one of its columns.
struct GammeModeleMetrique
{
    qint64 id = 0;
    std::optional<qint64> idx;
    std::optional<qint64> gammeModeleId;
    std::optional<GammeMetric> metrique;
    bool isArticle = false;

    static GammeModeleMetrique fromJson(const ValueMap &json);
    friend bool operator==(const GammeModeleMetrique &, const GammeModeleMetrique &) = default;
};

// A routine completed in a process. Not stored.
struct GammeRelease
{
    QString id;
    qint64 gammeModeleId = 0;
    QString libelle;
    qint64 metriqueId = 0;
    qint64 processId = 0;
    qint64 processModeleId = 0;
    QList<ValueMap> rawData;

    static GammeRelease fromJson(const ValueMap &json);
    friend bool operator==(const GammeRelease &, const GammeRelease &) = default;
};

// The rows of a routine table: a list whose every element is an object.
QList<ValueMap> parseRawDataList(const Value &value, const char *key = "rawData");

TARVIK_DECLARED_ADAPTER(GammeModeleMetrique, 53);
TARVIK_DECLARED_ADAPTER(GammeMetric, 54);
TARVIK_DECLARED_ADAPTER(GammeMetricConfig, 55);
TARVIK_DECLARED_ADAPTER(GammeModele, 56);
TARVIK_DECLARED_ADAPTER(GammeType, 57);
// Concerned equipment and files have no number in the shared table; these two let a routine type
// that holds them be stored.
TARVIK_DECLARED_ADAPTER(EquipmentConcern, 110);
TARVIK_DECLARED_ADAPTER(Fichier, 112);

} // namespace tarvik
