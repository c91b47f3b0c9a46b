#include "models/activity/observation.h"

namespace tarvik {

Picture Picture::fromJson(const ValueMap &json)
{
    Picture p;
    p.id = json::required<qint64>(json, "id");
    p.nom = json::required<QString>(json, "nom");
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

using stored::put;

void PictureAdapter::writeFields(BinaryWriter &out, const Picture &e, const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 3);
    w.field(0, put(e.id));
    w.field(1, put(e.nom));
    w.field(2, put(e.path));
}

Picture PictureAdapter::readFields(const RecordReader &f) const
{
    Picture p;
    p.id = stored::required<qint64>(f, 0);
    p.nom = stored::required<QString>(f, 1);
    p.path = stored::optional<QString>(f, 2);
    return p;
}

void ObservationAdapter::writeFields(BinaryWriter &out, const Observation &e,
                                     const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 3);
    w.field(0, put(e.id));
    w.field(1, put(e.description));
    w.field(2, put(e.pictures));
}

Observation ObservationAdapter::readFields(const RecordReader &f) const
{
    Observation o;
    o.id = stored::optional<qint64>(f, 0);
    o.description = stored::optional<QString>(f, 1);
    o.pictures = stored::optional<TypedList<Picture>>(f, 2);
    return o;
}

} // namespace tarvik
