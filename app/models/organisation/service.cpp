/*
 * Reads a department from JSON, copies it with another expansion state and declares its record
 * layout. The tree state is not read from the JSON but is part of the record.
 */
#include "models/organisation/service.h"

#include "core/json_reader.h"
#include "database/declared_fields.h"

namespace tarvik {

Service Service::fromJson(const ValueMap &json)
{
    Service s;
    s.id = json::required<qint64>(json, "id");
    // Two key names are accepted for the label, "libelle" and "name".
    s.libelle = json::required<QString>(json, {"libelle", "name"});
    s.color = json::maybe<QString>(json, "color");
    s.idx = json::maybe<qint64>(json, "idx");
    // Both tree members start with a set value, not as empty optionals.
    s.level = 0;
    s.expanded = false;
    s.parentId = json::maybe<qint64>(json, "parentId");
    s.createdForEeByClient = json::maybe<qint64>(json, "created_for_ee_by_client");
    return s;
}

Service Service::copyWith(std::optional<bool> newExpanded) const
{
    Service s = *this;
    // The copy still equals its source, since equality ignores this member.
    s.expanded = newExpanded;
    return s;
}

template<>
struct stored::Declared<Service>
{
    static constexpr Fields fields{
            field(0, &Service::id),       field(1, &Service::libelle),
            field(2, &Service::color),    field(3, &Service::idx),
            field(4, &Service::level),    field(5, &Service::expanded),
            field(6, &Service::parentId), field(7, &Service::createdForEeByClient),
    };
};
template class DeclaredAdapter<Service>;

} // namespace tarvik
