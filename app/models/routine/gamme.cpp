/*
 * Reads routines, their models, metrics and releases from JSON, and declares the members that the
 * storage adapters handle. The readers nest: a GammeModele holds GammeType entries, and a
 * GammeModeleMetrique holds a GammeMetric with its GammeMetricConfig. GammeType::fromJson does the
 * most, since it merges a routine and its optional gammeDuplicate into one object, with the
 * duplicate filling the members named after deconsignation. Some readers accept two spellings of a
 * key or a nested object in place of a plain id.
 */
#include "models/routine/gamme.h"

namespace tarvik {

using asset::get;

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

// A missing file or a value of another type counts as no file and raises no error; only a map
// reaches Fichier::fromJson.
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
    // A null or absent duplicate is accepted, but any other non-map value is an error. A duplicate
    // without rawData gives an empty list, so the null test must come before the parse.
    if (!duplicate.isNull()) {
        if (!duplicate.isMap())
            json::throwType("gammeDuplicate", "Map", duplicate);
        const Value &rows = duplicate["rawData"];
        t.deconsignationRawData = rows.isNull() ? QList<ValueMap>() : parseRawDataList(rows);
    }
    t.id = json::required<qint64>(json, "id");
    t.libelle = json::required<QString>(json, "libelle");
    // The model's id and its isArticle flag come from this nested object, not from the routine's
    // own keys, so a routine without gammeModele cannot be read.
    const ValueMap model = json::required<ValueMap>(json, "gammeModele");
    t.gammeModeleId = json::required<qint64>(model, "id");
    t.isValid = json::optional<bool>(json, "isValid", false);
    t.arrImage = asset::lazyList<Value>(json, "arrImage");
    t.isArticle = json::optional<bool>(model, "isArticle", false);
    t.equipmentConcern = json::optional<TypedList<EquipmentConcern>>(json, "equipmentConcern");
    t.commentCons = json::optional<QString>(json, "comment");
    t.fichierCons = fileIfObject(get(json, "fichier"));
    t.imageCons = fileIfObject(get(json, "image"));
    // Starts as an empty text, so a routine without a duplicate, or with a comment that is not
    // text, still has a defined value.
    t.commentDeCons = QString();
    // Here the duplicate is either a map or null, as other types were rejected above. Its file and
    // image follow the same rule as those of the routine itself: anything but an object means
    // none.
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

// Only the raw data, the images and the validity can change; everything else, the id and the
// duplicate's data included, is carried over. An empty list or false is a real value and replaces
// the old one, while an omitted argument keeps it.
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
    // The presence of the key decides, not its value: {"client": {"id": 4}} gives 4 and clientId
    // is not looked at. A "client" that is null does not fall back to clientId either, because the
    // nested object is then required.
    if (json.contains("client"))
        m.clientId = json::required<qint64>(json::required<ValueMap>(json, "client"), "id");
    else
        m.clientId = json::required<qint64>(json, "clientId");
    m.name = json::required<QString>(json, "name");
    // Required here, whereas GammeType and GammeModeleMetrique take a missing flag as false.
    m.isArticle = json::required<bool>(json, "isArticle");
    m.gammeMetrics = json::optional<TypedList<GammeType>>(json, "gammeMetrics");
    return m;
}

// Nothing is required, so an empty object gives a valid configuration: flags that are absent read
// as false, while taille, language and defaultEtat stay unset.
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
    // Both spellings are accepted, and the camel-case key wins whenever it exists, even if its
    // value is null and data_type has one.
    m.dataType = json.contains("dataType") ? json::maybe<QString>(json, "dataType")
                                           : json::maybe<QString>(json, "data_type");
    const char *key = json.contains("propertyValues") ? "propertyValues" : "property_values";
    // Held as a copy because decoding may replace it. The configuration can arrive as an object or
    // as JSON text; for example, the text {"mobile": true} is decoded first and then read like an
    // object.
    Value config = get(json, key);
    if (config.isText())
        config = asset::decodeJsonText(config.toText(), key);
    // Tested after decoding, so that a null found in the text also leaves the configuration unset.
    if (!config.isNull())
        m.propertyValues = json::convert<GammeMetricConfig>(config, key);
    return m;
}

GammeModeleMetrique GammeModeleMetrique::fromJson(const ValueMap &json)
{
    GammeModeleMetrique l;
    l.id = json::required<qint64>(json, "id");
    l.idx = json::maybe<qint64>(json, "idx");
    // The model object must be there, but its id may be missing; in GammeType the same id is
    // required.
    const ValueMap model = json::required<ValueMap>(json, "gammeModele");
    l.gammeModeleId = json::maybe<qint64>(model, "id");
    l.metrique = json::maybe<GammeMetric>(json, "metrique");
    l.isArticle = json::optional<bool>(model, "isArticle", false);
    return l;
}

// Every key is required, so a release is read in full or not at all. Its id is a text, unlike the
// numeric ids of the other types here.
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

template<>
struct stored::Declared<GammeModeleMetrique>
{
    static constexpr Fields fields{
            field(0, &GammeModeleMetrique::id),
            field(1, &GammeModeleMetrique::idx),
            field(2, &GammeModeleMetrique::gammeModeleId),
            field(3, &GammeModeleMetrique::metrique),
            field(4, &GammeModeleMetrique::isArticle),
    };
};
template class DeclaredAdapter<GammeModeleMetrique>;

template<>
struct stored::Declared<GammeMetric>
{
    static constexpr Fields fields{
            field(0, &GammeMetric::id),
            field(1, &GammeMetric::idx),
            field(2, &GammeMetric::nom),
            field(3, &GammeMetric::dataType),
            field(4, &GammeMetric::propertyValues),
    };
};
template class DeclaredAdapter<GammeMetric>;

template<>
struct stored::Declared<GammeMetricConfig>
{
    static constexpr Fields fields{
            field(0, &GammeMetricConfig::options),
            field(1, &GammeMetricConfig::taille),
            field(2, &GammeMetricConfig::multipleSelection),
            field(3, &GammeMetricConfig::tablette),
            field(4, &GammeMetricConfig::mobile),
            field(5, &GammeMetricConfig::obligatoire),
            field(6, &GammeMetricConfig::update),
            field(7, &GammeMetricConfig::library),
            field(8, &GammeMetricConfig::language),
            field(9, &GammeMetricConfig::defaultEtat),
    };
};
template class DeclaredAdapter<GammeMetricConfig>;

template<>
struct stored::Declared<GammeModele>
{
    // Numbering starts at 1 here and in GammeType, but at 0 in the other declarations of these
    // types, so a number cannot be taken from a member's position in the list.
    static constexpr Fields fields{
            field(1, &GammeModele::id),           field(2, &GammeModele::clientId),
            field(3, &GammeModele::name),         field(4, &GammeModele::isArticle),
            field(5, &GammeModele::gammeMetrics),
    };
};
template class DeclaredAdapter<GammeModele>;

template<>
struct stored::Declared<GammeType>
{
    static constexpr Fields fields{
            field(1, &GammeType::id),
            field(2, &GammeType::libelle),
            field(3, &GammeType::gammeModeleId),
            field(4, &GammeType::isValid),
            field(5, &GammeType::rawData),
            field(6, &GammeType::arrImage),
            field(7, &GammeType::isArticle),
            field(8, &GammeType::equipmentConcern),
            field(9, &GammeType::commentCons),
            field(10, &GammeType::fichierCons),
            field(11, &GammeType::imageCons),
            field(12, &GammeType::commentDeCons),
            field(13, &GammeType::fichierDeCons),
            field(14, &GammeType::imageDeCons),
            field(15, &GammeType::isDeconsignation),
    };
};
template class DeclaredAdapter<GammeType>;

template<>
struct stored::Declared<EquipmentConcern>
{
    static constexpr Fields fields{
            field(0, &EquipmentConcern::id),
            field(1, &EquipmentConcern::equipmentPicker),
            field(2, &EquipmentConcern::etatPicker),
    };
};
template class DeclaredAdapter<EquipmentConcern>;

template<>
struct stored::Declared<Fichier>
{
    // The tracks member is declared with orDefault, while the others use field; keep that
    // distinction when adding or moving entries.
    static constexpr Fields fields{
            field(0, &Fichier::id),           field(1, &Fichier::metriqueId),
            field(2, &Fichier::fileId),       field(3, &Fichier::nom),
            field(4, &Fichier::path),         orDefault(5, &Fichier::tracks),
            field(6, &Fichier::type),         field(7, &Fichier::isDocumentStore),
            field(8, &Fichier::miniature),    field(9, &Fichier::timestamp),
            field(10, &Fichier::pathname),    field(11, &Fichier::shortPath),
            field(12, &Fichier::description), field(13, &Fichier::fileHash),
    };
};
template class DeclaredAdapter<Fichier>;

} // namespace tarvik
