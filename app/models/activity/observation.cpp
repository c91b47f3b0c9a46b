/*
 * Reads observations and their pictures from JSON maps, makes changed copies, and lists the stored
 * fields of both types. An observation reads its pictures from the "files" list.
 */
#include "models/activity/observation.h"

namespace tarvik {

Picture Picture::fromJson(const ValueMap &json)
{
    Picture p;
    p.id = json::required<qint64>(json, "id");
    p.nom = json::required<QString>(json, "nom");
    // The JSON key is "pathname", and unlike id and nom the path may be missing.
    p.path = json::maybe<QString>(json, "pathname");
    return p;
}

Observation Observation::fromJson(const ValueMap &json)
{
    Observation o;
    o.id = json::required<qint64>(json, "id");
    o.description = json::maybe<QString>(json, "description");
    o.pictures = json::optional<TypedList<Picture>>(json, "files");
    return o;
}

// Unset arguments keep the old values, so a description cannot be made unset here. An empty text
// or an empty picture list is still a value and does replace the old one.
Observation Observation::copyWith(std::optional<qint64> newId,
                                  std::optional<QString> newDescription,
                                  std::optional<TypedList<Picture>> newPictures) const
{
    Observation o = *this;
    if (newId)
        o.id = newId;
    if (newDescription)
        o.description = std::move(newDescription);
    if (newPictures)
        o.pictures = std::move(newPictures);
    return o;
}

template<>
struct stored::Declared<Picture>
{
    static constexpr Fields fields{
            field(0, &Picture::id),
            field(1, &Picture::nom),
            field(2, &Picture::path),
    };
};
template class DeclaredAdapter<Picture>;

template<>
struct stored::Declared<Observation>
{
    // The pictures are stored inside the observation, so this table relies on the adapter of
    // Picture as well.
    static constexpr Fields fields{
            field(0, &Observation::id),
            field(1, &Observation::description),
            field(2, &Observation::pictures),
    };
};
template class DeclaredAdapter<Observation>;

} // namespace tarvik
