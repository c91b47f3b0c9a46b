/*
 * Reads the column definitions of a table from JSON and lays out their stored fields. A column
 * takes its field description and optional language settings through the readers of those types,
 * and each of the three has its own stored layout. The field description and the size are
 * mandatory, while id, name and settings may be missing.
 */
#include "models/process/tableau_config.h"

#include "core/json_reader.h"
#include "database/declared_fields.h"

namespace tarvik {

TableauChamp TableauChamp::fromJson(const ValueMap &json)
{
    TableauChamp c;
    // An absent id becomes the text "null", as the cells key their values by it.
    c.id = json.value("id").textForm();
    c.uiControlCode = json::required<QString>(json, "ui_control_code");
    c.value = json::required<QString>(json, "value");
    c.propertyValues = json::required<ValueMap>(json, "propertyValues");
    return c;
}

TableauDataConfig TableauDataConfig::fromJson(const ValueMap &json)
{
    TableauDataConfig c;
    c.language = json::maybe<ValueMap>(json, "language");
    return c;
}

TableauConfig TableauConfig::fromJson(const ValueMap &json)
{
    TableauConfig c;
    // Columns sent without an id all get 0, so the id alone does not tell them apart.
    c.id = json::optional<qint64>(json, "id", 0);
    c.nom = json::optional<QString>(json, "nom", QString());
    // The size arrives as an object and only its id is kept: {"taille": {"id": 3}} gives 3. A
    // missing object or a missing id inside it fails the whole column.
    c.taille = json::required<qint64>(json::required<ValueMap>(json, "taille"), "id");
    c.champ = json::required<TableauChamp>(json, "champ");
    c.config = json::maybe<TableauDataConfig>(json, "config");
    return c;
}

// The numbers fix each member's place in the stored record, so a new member needs an unused
// number.
template<>
struct stored::Declared<TableauConfig>
{
    static constexpr Fields fields{
            field(0, &TableauConfig::id),     field(1, &TableauConfig::nom),
            field(2, &TableauConfig::taille), field(3, &TableauConfig::champ),
            field(4, &TableauConfig::config),
    };
};
template class DeclaredAdapter<TableauConfig>;

template<>
struct stored::Declared<TableauChamp>
{
    static constexpr Fields fields{
            field(0, &TableauChamp::id),
            field(1, &TableauChamp::uiControlCode),
            field(2, &TableauChamp::value),
            field(3, &TableauChamp::propertyValues),
    };
};
template class DeclaredAdapter<TableauChamp>;

template<>
struct stored::Declared<TableauDataConfig>
{
    static constexpr Fields fields{
            field(0, &TableauDataConfig::language),
    };
};
template class DeclaredAdapter<TableauDataConfig>;

} // namespace tarvik
