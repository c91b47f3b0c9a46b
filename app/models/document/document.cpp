/*
 * Reads uploaded files and documents from the server's JSON and declares the stored fields of both
 * and of categories. A document's nested file is converted as an Asset; absent optional keys leave
 * their members empty.
 */
#include "models/document/document.h"

namespace tarvik {

Asset Asset::fromJson(const ValueMap &json)
{
    Asset a;
    // The id is the one key an asset must have; reading fails without it.
    a.id = json::required<qint64>(json, "id");
    a.nom = json::maybe<QString>(json, "nom");
    a.path = json::maybe<QString>(json, "path");
    a.isLocal = json::optional<bool>(json, "isLocal", false);
    return a;
}

Document Document::fromJson(const ValueMap &json)
{
    Document d;
    d.file = json::maybe<Asset>(json, "file");
    // The id may come under either key; a document with neither gets -1.
    d.id = json::optional<qint64>(json, {"fichier_id", "id"}, -1);
    d.nom = json::maybe<QString>(json, "nom");
    d.type = json::maybe<QString>(json, "type");
    d.equipmentId = json::maybe<qint64>(json, "equipmentId");
    d.pdf = json::maybe<QString>(json, "pdf");
    return d;
}

template<>
struct stored::Declared<Asset>
{
    static constexpr Fields fields{
            field(0, &Asset::id),
            field(1, &Asset::nom),
            field(2, &Asset::path),
            field(3, &Asset::isLocal),
    };
};
template class DeclaredAdapter<Asset>;

// The numbers identify the stored fields, so a new member needs a number of its own and the
// existing ones must keep theirs.
template<>
struct stored::Declared<Document>
{
    static constexpr Fields fields{
            field(0, &Document::id),   field(1, &Document::nom),         field(2, &Document::type),
            field(3, &Document::file), field(4, &Document::equipmentId), field(5, &Document::pdf),
    };
};
template class DeclaredAdapter<Document>;

// Category has no JSON reader here, just its stored layout.
template<>
struct stored::Declared<Category>
{
    static constexpr Fields fields{
            field(0, &Category::id),
            field(1, &Category::libelle),
            field(2, &Category::code),
            field(3, &Category::type),
    };
};
template class DeclaredAdapter<Category>;

} // namespace tarvik
