#pragma once

// Documents attached to equipment, document categories and references to uploaded files.

#include "database/declared_fields.h"
#include "models/equipment/asset_fields.h"

namespace tarvik {

// An uploaded file, or one still only on the device (`isLocal`).
struct Asset
{
    qint64 id = 0;
    std::optional<QString> nom;
    std::optional<QString> path;
    bool isLocal = false;

    static Asset fromJson(const ValueMap &json);
    friend bool operator==(const Asset &, const Asset &) = default;
};

struct Document
{
    qint64 id = -1;
    std::optional<QString> nom;
    std::optional<QString> type;
    std::optional<Asset> file;
    std::optional<qint64> equipmentId;
    std::optional<QString> pdf;

    static Document fromJson(const ValueMap &json);
    friend bool operator==(const Document &, const Document &) = default;
};

// Filled by the document repository from the keys of the same names.
struct Category
{
    qint64 id = 0;
    QString libelle;
    std::optional<QString> code;
    qint64 type = 0;

    friend bool operator==(const Category &, const Category &) = default;
};

TARVIK_DECLARED_ADAPTER(Asset, 14);
TARVIK_DECLARED_ADAPTER(Document, 19);
TARVIK_DECLARED_ADAPTER(Category, 37);

} // namespace tarvik
