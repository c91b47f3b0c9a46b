#include "models/routine/gamme.h"

namespace tarvik {

using asset::get;
using stored::put;

QList<ValueMap> parseRawDataList(const Value &value, const char *key)
{
    return json::convert<QList<ValueMap>>(value, key);
}

EquipmentConcern EquipmentConcern::fromJson(const ValueMap &json)
{
    EquipmentConcern c;
    c.id = json::required<qint64>(json, "id");
    c.equipmentPicker = json::required<qint64>(json, "equipment_picker");
    c.etatPicker = json::maybe<qint64>(json, "etat_picker");
    return c;
}

namespace {

std::optional<Fichier> fileIfObject(const Value &v)
{
    if (!v.isMap())
        return std::nullopt;
    return Fichier::fromJson(v.toMap());
}

} // namespace

GammeType GammeType::fromJson(const ValueMap &json)
{
    GammeType t;
    t.rawData = parseRawDataList(get(json, "rawData"));
    const Value &duplicate = get(json, "gammeDuplicate");
    if (!duplicate.isNull()) {
        if (!duplicate.isMap())
            json::throwType("gammeDuplicate", "Map", duplicate);
        const Value &rows = duplicate["rawData"];
        t.deconsignationRawData = rows.isNull() ? QList<ValueMap>() : parseRawDataList(rows);
    }
    t.id = json::required<qint64>(json, "id");
    t.libelle = json::required<QString>(json, "libelle");
    const ValueMap model = json::required<ValueMap>(json, "gammeModele");
    t.gammeModeleId = json::required<qint64>(model, "id");
    t.isValid = json::optional<bool>(json, "isValid", false);
    t.arrImage = asset::lazyList<Value>(json, "arrImage");
    t.isArticle = json::optional<bool>(model, "isArticle", false);
    t.equipmentConcern = json::optional<TypedList<EquipmentConcern>>(json, "equipmentConcern");
    t.commentCons = json::optional<QString>(json, "comment");
    t.fichierCons = fileIfObject(get(json, "fichier"));
    t.imageCons = fileIfObject(get(json, "image"));
    t.commentDeCons = QString();
    if (duplicate.isMap()) {
        const Value &comment = duplicate["comment"];
        if (comment.isText())
            t.commentDeCons = comment.toText();
        t.fichierDeCons = fileIfObject(duplicate["fichier"]);
        t.imageDeCons = fileIfObject(duplicate["image"]);
    }
    t.isDeconsignation = json::optional<bool>(json, "isDeconsignation", false);
    return t;
}

GammeType GammeType::copyWith(std::optional<QList<ValueMap>> newRawData,
                              std::optional<TypedList<Value>> newArrImage,
                              std::optional<bool> newIsValid) const
{
    GammeType t = *this;
    if (newRawData)
        t.rawData = *newRawData;
    if (newArrImage)
        t.arrImage = *newArrImage;
    if (newIsValid)
        t.isValid = *newIsValid;
    return t;
}

GammeModele GammeModele::fromJson(const ValueMap &json)
{
    GammeModele m;
    m.id = json::required<qint64>(json, "id");
    if (json.contains("client"))
        m.clientId = json::required<qint64>(json::required<ValueMap>(json, "client"), "id");
    else
        m.clientId = json::required<qint64>(json, "clientId");
    m.name = json::required<QString>(json, "name");
    m.isArticle = json::required<bool>(json, "isArticle");
    m.gammeMetrics = json::optional<TypedList<GammeType>>(json, "gammeMetrics");
    return m;
}

GammeMetricConfig GammeMetricConfig::fromJson(const ValueMap &json)
{
    GammeMetricConfig c;
    c.options = json::optional<QStringList>(json, "options");
    c.taille = json::maybe<qint64>(json, "taille");
    c.multipleSelection = json::optional<bool>(json, "multipleSelection", false);
    c.tablette = json::optional<bool>(json, "tablette", false);
    c.mobile = json::optional<bool>(json, "mobile", false);
    c.obligatoire = json::optional<bool>(json, "obligatoire", false);
    c.update = json::optional<bool>(json, "update", false);
    c.library = json::optional<bool>(json, "library", false);
    c.language = json::maybe<ValueMap>(json, "language");
    c.defaultEtat = json::maybe<qint64>(json, "defaultEtat");
    return c;
}

GammeMetric GammeMetric::fromJson(const ValueMap &json)
{
    GammeMetric m;
    m.id = json::required<qint64>(json, "id");
    m.idx = json::maybe<qint64>(json, "idx");
    m.nom = json::maybe<QString>(json, "nom");
    m.dataType = json.contains("dataType") ? json::maybe<QString>(json, "dataType")
                                           : json::maybe<QString>(json, "data_type");
    const char *key = json.contains("propertyValues") ? "propertyValues" : "property_values";
    Value config = get(json, key);
    if (config.isText())
        config = asset::decodeJsonText(config.toText(), key);
    if (!config.isNull())
        m.propertyValues = json::convert<GammeMetricConfig>(config, key);
    return m;
}

GammeModeleMetrique GammeModeleMetrique::fromJson(const ValueMap &json)
{
    GammeModeleMetrique l;
    l.id = json::required<qint64>(json, "id");
    l.idx = json::maybe<qint64>(json, "idx");
    const ValueMap model = json::required<ValueMap>(json, "gammeModele");
    l.gammeModeleId = json::maybe<qint64>(model, "id");
    l.metrique = json::maybe<GammeMetric>(json, "metrique");
    l.isArticle = json::optional<bool>(model, "isArticle", false);
    return l;
}

GammeRelease GammeRelease::fromJson(const ValueMap &json)
{
    GammeRelease r;
    r.id = json::required<QString>(json, "id");
    r.gammeModeleId = json::required<qint64>(json, "gammeModeleId");
    r.libelle = json::required<QString>(json, "libelle");
    r.metriqueId = json::required<qint64>(json, "metriqueId");
    r.processId = json::required<qint64>(json, "processId");
    r.processModeleId = json::required<qint64>(json, "processModeleId");
    r.rawData = json::required<QList<ValueMap>>(json, "rawData");
    return r;
}

void GammeModeleMetriqueAdapter::writeFields(BinaryWriter &out, const GammeModeleMetrique &e,
                                             const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 5);
    w.field(0, put(e.id));
    w.field(1, put(e.idx));
    w.field(2, put(e.gammeModeleId));
    w.field(3, put(e.metrique));
    w.field(4, put(e.isArticle));
}

GammeModeleMetrique GammeModeleMetriqueAdapter::readFields(const RecordReader &f) const
{
    GammeModeleMetrique l;
    l.id = stored::required<qint64>(f, 0);
    l.idx = stored::optional<qint64>(f, 1);
    l.gammeModeleId = stored::optional<qint64>(f, 2);
    l.metrique = stored::optional<GammeMetric>(f, 3);
    l.isArticle = stored::required<bool>(f, 4);
    return l;
}

void GammeMetricAdapter::writeFields(BinaryWriter &out, const GammeMetric &e,
                                     const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 5);
    w.field(0, put(e.id));
    w.field(1, put(e.idx));
    w.field(2, put(e.nom));
    w.field(3, put(e.dataType));
    w.field(4, put(e.propertyValues));
}

GammeMetric GammeMetricAdapter::readFields(const RecordReader &f) const
{
    GammeMetric m;
    m.id = stored::required<qint64>(f, 0);
    m.idx = stored::optional<qint64>(f, 1);
    m.nom = stored::optional<QString>(f, 2);
    m.dataType = stored::optional<QString>(f, 3);
    m.propertyValues = stored::optional<GammeMetricConfig>(f, 4);
    return m;
}

void GammeMetricConfigAdapter::writeFields(BinaryWriter &out, const GammeMetricConfig &e,
                                           const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 10);
    w.field(0, put(e.options));
    w.field(1, put(e.taille));
    w.field(2, put(e.multipleSelection));
    w.field(3, put(e.tablette));
    w.field(4, put(e.mobile));
    w.field(5, put(e.obligatoire));
    w.field(6, put(e.update));
    w.field(7, put(e.library));
    w.field(8, put(e.language));
    w.field(9, put(e.defaultEtat));
}

GammeMetricConfig GammeMetricConfigAdapter::readFields(const RecordReader &f) const
{
    GammeMetricConfig c;
    c.options = stored::optional<QList<QString>>(f, 0);
    c.taille = stored::optional<qint64>(f, 1);
    c.multipleSelection = stored::required<bool>(f, 2);
    c.tablette = stored::required<bool>(f, 3);
    c.mobile = stored::required<bool>(f, 4);
    c.obligatoire = stored::required<bool>(f, 5);
    c.update = stored::required<bool>(f, 6);
    c.library = stored::required<bool>(f, 7);
    c.language = stored::optional<ValueMap>(f, 8);
    c.defaultEtat = stored::optional<qint64>(f, 9);
    return c;
}

void GammeModeleAdapter::writeFields(BinaryWriter &out, const GammeModele &e,
                                     const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 5);
    w.field(1, put(e.id));
    w.field(2, put(e.clientId));
    w.field(3, put(e.name));
    w.field(4, put(e.isArticle));
    w.field(5, put(e.gammeMetrics));
}

GammeModele GammeModeleAdapter::readFields(const RecordReader &f) const
{
    GammeModele m;
    m.id = stored::required<qint64>(f, 1);
    m.clientId = stored::required<qint64>(f, 2);
    m.name = stored::required<QString>(f, 3);
    m.isArticle = stored::required<bool>(f, 4);
    m.gammeMetrics = stored::optional<TypedList<GammeType>>(f, 5);
    return m;
}

void GammeTypeAdapter::writeFields(BinaryWriter &out, const GammeType &e,
                                   const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 15);
    w.field(1, put(e.id));
    w.field(2, put(e.libelle));
    w.field(3, put(e.gammeModeleId));
    w.field(4, put(e.isValid));
    w.field(5, put(e.rawData));
    w.field(6, put(e.arrImage));
    w.field(7, put(e.isArticle));
    w.field(8, put(e.equipmentConcern));
    w.field(9, put(e.commentCons));
    w.field(10, put(e.fichierCons));
    w.field(11, put(e.imageCons));
    w.field(12, put(e.commentDeCons));
    w.field(13, put(e.fichierDeCons));
    w.field(14, put(e.imageDeCons));
    w.field(15, put(e.isDeconsignation));
}

GammeType GammeTypeAdapter::readFields(const RecordReader &f) const
{
    GammeType t;
    t.id = stored::required<qint64>(f, 1);
    t.libelle = stored::required<QString>(f, 2);
    t.gammeModeleId = stored::required<qint64>(f, 3);
    t.isValid = stored::required<bool>(f, 4);
    t.rawData = stored::required<QList<ValueMap>>(f, 5);
    t.arrImage = stored::required<TypedList<Value>>(f, 6);
    t.isArticle = stored::required<bool>(f, 7);
    t.equipmentConcern = stored::required<TypedList<EquipmentConcern>>(f, 8);
    t.commentCons = stored::optional<QString>(f, 9);
    t.fichierCons = stored::optional<Fichier>(f, 10);
    t.imageCons = stored::optional<Fichier>(f, 11);
    t.commentDeCons = stored::optional<QString>(f, 12);
    t.fichierDeCons = stored::optional<Fichier>(f, 13);
    t.imageDeCons = stored::optional<Fichier>(f, 14);
    t.isDeconsignation = stored::optional<bool>(f, 15);
    return t;
}

void EquipmentConcernAdapter::writeFields(BinaryWriter &out, const EquipmentConcern &e,
                                          const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 3);
    w.field(0, put(e.id));
    w.field(1, put(e.equipmentPicker));
    w.field(2, put(e.etatPicker));
}

EquipmentConcern EquipmentConcernAdapter::readFields(const RecordReader &f) const
{
    EquipmentConcern c;
    c.id = stored::required<qint64>(f, 0);
    c.equipmentPicker = stored::required<qint64>(f, 1);
    c.etatPicker = stored::optional<qint64>(f, 2);
    return c;
}

void FichierAdapter::writeFields(BinaryWriter &out, const Fichier &e, const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 14);
    w.field(0, put(e.id));
    w.field(1, put(e.metriqueId));
    w.field(2, put(e.fileId));
    w.field(3, put(e.nom));
    w.field(4, put(e.path));
    w.field(5, put(e.tracks));
    w.field(6, put(e.type));
    w.field(7, put(e.isDocumentStore));
    w.field(8, put(e.miniature));
    w.field(9, put(e.timestamp));
    w.field(10, put(e.pathname));
    w.field(11, put(e.shortPath));
    w.field(12, put(e.description));
    w.field(13, put(e.fileHash));
}

Fichier FichierAdapter::readFields(const RecordReader &f) const
{
    Fichier x;
    x.id = stored::required<qint64>(f, 0);
    x.metriqueId = stored::optional<qint64>(f, 1);
    x.fileId = stored::optional<qint64>(f, 2);
    x.nom = stored::optional<QString>(f, 3);
    x.path = stored::optional<QString>(f, 4);
    x.tracks = stored::optional<QList<ValueMap>>(f, 5).value_or(QList<ValueMap>());
    x.type = stored::optional<QString>(f, 6);
    x.isDocumentStore = stored::required<bool>(f, 7);
    x.miniature = stored::optional<bool>(f, 8);
    x.timestamp = stored::optional<QString>(f, 9);
    x.pathname = stored::optional<QString>(f, 10);
    x.shortPath = stored::optional<QString>(f, 11);
    x.description = stored::optional<QString>(f, 12);
    x.fileHash = stored::optional<QString>(f, 13);
    return x;
}

} // namespace tarvik
