#pragma once

// Article families, stock lines, article entries and the routines that can be associated with
// equipment.

#include "database/declared_fields.h"
#include "models/equipment/naming_settings.h"

namespace tarvik {

struct ArticleFamily
{
    qint64 id = 0;
    std::optional<QString> name;
    std::optional<qint64> parentId;
    qint64 idx = 0;
    std::optional<qint64> level; // tree depth, not stored
    bool expanded = false; // tree open state, not stored
    std::optional<ArticleFamilyConfig> config;

    static ArticleFamily fromJson(const ValueMap &json);
    ArticleFamily copyWith(std::optional<bool> expanded = std::nullopt,
                           std::optional<qint64> level = std::nullopt) const;
    friend bool operator==(const ArticleFamily &, const ArticleFamily &) = default;
};

struct Stock
{
    qint64 id = 0;
    qint64 quantityStock = 0;
    std::optional<qint64> minimumQuantity;
    std::optional<qint64> reservation;
    std::optional<QString> libelle;
    std::optional<qint64> equipmentId;

    static Stock fromJson(const ValueMap &json);
    friend bool operator==(const Stock &, const Stock &) = default;
};

// One entry or reservation of an article.
struct Saisie
{
    qint64 id = 0;
    std::optional<QString> libelle;
    qint64 quantity = 0;
    QString fullName;
    std::optional<QString> du;
    std::optional<QString> au;
    std::optional<qint64> articleID;

    static Saisie fromJson(const ValueMap &json);
    friend bool operator==(const Saisie &, const Saisie &) = default;
};

// A routine that may be associated with equipment. It has no value equality: two values are
// the same only when they are the same object.
struct Associated
{
    qint64 id = 0;
    QString libelle;
    QString gammeType;
    bool isValid = false;
    TypedList<qint64> equipmentConcern;

    static Associated fromJson(const ValueMap &json);
    friend bool operator==(const Associated &a, const Associated &b) { return &a == &b; }
};

TARVIK_DECLARED_ADAPTER(Saisie, 39);
TARVIK_DECLARED_ADAPTER(Stock, 40);
TARVIK_DECLARED_ADAPTER(ArticleFamily, 58);
TARVIK_DECLARED_ADAPTER(Associated, 71);

} // namespace tarvik
