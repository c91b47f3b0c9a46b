/*
 * Builds a file record from server JSON, writes it back in two shapes and compares two records.
 * Parsing gathers the annotation strokes from two keys into one list, then fills the other members
 * key by key. The two writers cover different subsets of the members, so neither output carries
 * the whole record.
 */
#include "models/process/fichier.h"

#include "core/json.h"
#include "core/json_reader.h"

namespace tarvik {

namespace { } // namespace

Fichier Fichier::fromJson(const ValueMap &json)
{
    Fichier f;
    f.tracks = json::optional<QList<ValueMap>>(json, "tracks", {});

    // Older answers carry the strokes as JSON text; text that does not decode gives no strokes.
    const Value &drawing = json.value("imageDrawingTrack");
    if (!drawing.isNull()) {
        Value decoded = drawing;
        if (drawing.isText()) {
            try {
                decoded = parseJson(drawing.toText().toUtf8());
            } catch (const JsonParseError &) {
                decoded = ValueList();
            }
        }
        // Strokes from both keys are joined with "tracks" first: two there and three here give
        // five. The conversion stands outside the try block, so an error it raises reaches the
        // caller instead of counting as no strokes.
        f.tracks += json::convert<QList<ValueMap>>(decoded, "imageDrawingTrack");
    }

    f.id = json::required<qint64>(json, "id");
    f.fileId = json::maybe<qint64>(json, "fileId");
    f.metriqueId = json::maybe<qint64>(json, "metriqueId");
    f.nom = json::maybe<QString>(json, "nom");
    f.path = json::maybe<QString>(json, "path");
    f.type = json::maybe<QString>(json, {"type", "typeMIME"});
    f.isDocumentStore = json::optional<bool>(json, "isDocumentStore", false);
    f.miniature = json::optional<bool>(json, "miniature", false);
    // From here on an absent text becomes empty rather than unset, whereas nom, path and type stay
    // unset.
    f.timestamp = json::optional<QString>(json, "timestamp", QString());
    f.pathname = json::optional<QString>(json, "pathname", QString());
    f.shortPath = json::optional<QString>(json, "short_path", QString());
    f.description = json::optional<QString>(json, "description", QString());
    f.fileHash = json::optional<QString>(json, "fileHash", QString());
    return f;
}

ValueMap Fichier::toJson() const
{
    ValueList strokes;
    for (const ValueMap &t : tracks)
        strokes.append(t);
    // The tarvik:: qualifier is needed because the member toJson hides the free function of that
    // name.
    return ValueMap{{"id", id},
                    {"tracks", QString::fromUtf8(tarvik::toJson(Value(strokes)))},
                    {"fileId", orNull(fileId)},
                    {"metriqueId", orNull(metriqueId)},
                    {"nom", orNull(nom)},
                    {"path", orNull(path)}};
}

// Uses keys that fromJson reads, "typeMIME" being its second spelling for the type. The strokes,
// fileId, metriqueId and isDocumentStore are left out and come back as defaults.
ValueMap Fichier::toJsonForGamme() const
{
    return ValueMap{{"id", id},
                    {"miniature", orNull(miniature)},
                    {"nom", orNull(nom)},
                    {"path", orNull(path)},
                    {"pathname", orNull(pathname)},
                    {"short_path", orNull(shortPath)},
                    {"fileHash", orNull(fileHash)},
                    {"description", orNull(description)},
                    {"timestamp", orNull(timestamp)},
                    {"typeMIME", orNull(type)}};
}

// Strokes compare in order. An unset optional differs from one holding false or empty text, so a
// default-built file is not equal to one parsed from a bare id of 0.
bool operator==(const Fichier &a, const Fichier &b)
{
    return a.id == b.id && a.tracks == b.tracks && a.fileId == b.fileId
            && a.metriqueId == b.metriqueId && a.nom == b.nom && a.path == b.path
            && a.isDocumentStore == b.isDocumentStore && a.miniature == b.miniature
            && a.pathname == b.pathname && a.shortPath == b.shortPath
            && a.description == b.description && a.fileHash == b.fileHash;
}

} // namespace tarvik
