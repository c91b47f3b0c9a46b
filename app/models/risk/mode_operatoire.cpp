#include "models/risk/mode_operatoire.h"

#include <algorithm>

namespace tarvik {

using stored::put;

ModeOperatoireDetail ModeOperatoireDetail::fromJson(const ValueMap &json)
{
    ModeOperatoireDetail d;
    d.id = json::required<qint64>(json, "id");
    d.libelle = json::required<QString>(json, "libelle");
    d.outil = json::maybe<QString>(json, "outil");
    d.risque = json::maybe<QString>(json, "risque");
    d.prevention = json::maybe<QString>(json, "prevention");
    d.ordre = json::maybe<qint64>(json, "ordre");
    return d;
}

ValueMap ModeOperatoireDetail::toJson() const
{
    return ValueMap{{"id", id},
                    {"risque", put(risque)},
                    {"prevention", put(prevention)},
                    {"outil", put(outil)},
                    {"libelle", libelle},
                    {"ordre", put(ordre)}};
}

ModeOperatoire ModeOperatoire::fromJson(const ValueMap &json)
{
    ModeOperatoire m;
    m.id = json::required<qint64>(json, "id");
    m.libelle = json::required<QString>(json, "libelle");
    m.prestataire = json::maybe<Provider>(json, "prestataire");
    QList<ModeOperatoireDetail> lines;
    const Value &raw = asset::get(json, "modeOperatoireDetails");
    if (raw.isList())
        lines = json::convert<QList<ModeOperatoireDetail>>(raw, "modeOperatoireDetails");
    std::stable_sort(lines.begin(), lines.end(), [](const auto &a, const auto &b) {
        return a.ordre.value_or(-1) < b.ordre.value_or(-1);
    });
    m.modeOperatoireDetails = TypedList<ModeOperatoireDetail>(lines);
    return m;
}

ValueMap ModeOperatoire::toJson() const
{
    ValueList details;
    for (const ModeOperatoireDetail &d : modeOperatoireDetails.toList())
        details.append(d.toJson());
    return ValueMap{{"id", id}, {"libelle", libelle}, {"details", details}};
}

void ModeOperatoireAdapter::writeFields(BinaryWriter &out, const ModeOperatoire &e,
                                        const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 4);
    w.field(0, put(e.id));
    w.field(1, put(e.libelle));
    w.field(2, put(e.prestataire));
    w.field(3, put(e.modeOperatoireDetails));
}

ModeOperatoire ModeOperatoireAdapter::readFields(const RecordReader &f) const
{
    ModeOperatoire m;
    m.id = stored::required<qint64>(f, 0);
    m.libelle = stored::required<QString>(f, 1);
    m.prestataire = stored::optional<Provider>(f, 2);
    m.modeOperatoireDetails = stored::required<TypedList<ModeOperatoireDetail>>(f, 3);
    return m;
}

void ModeOperatoireDetailAdapter::writeFields(BinaryWriter &out, const ModeOperatoireDetail &e,
                                              const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 6);
    w.field(0, put(e.id));
    w.field(1, put(e.libelle));
    w.field(2, put(e.outil));
    w.field(3, put(e.risque));
    w.field(4, put(e.prevention));
    w.field(5, put(e.ordre));
}

ModeOperatoireDetail ModeOperatoireDetailAdapter::readFields(const RecordReader &f) const
{
    ModeOperatoireDetail d;
    d.id = stored::required<qint64>(f, 0);
    d.libelle = stored::required<QString>(f, 1);
    d.outil = stored::optional<QString>(f, 2);
    d.risque = stored::optional<QString>(f, 3);
    d.prevention = stored::optional<QString>(f, 4);
    d.ordre = stored::optional<qint64>(f, 5);
    return d;
}

} // namespace tarvik
