/*
 * Reads operating modes and their lines from JSON, writes them back as maps and lists their
 * members for the storage adapters. ModeOperatoire::fromJson converts its lines through
 * ModeOperatoireDetail::fromJson and sorts them once, so code that later builds or changes the
 * list must keep the order itself.
 */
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
    // A missing or non-list value gives an operating mode without lines; a list is converted as a
    // whole.
    if (raw.isList())
        lines = json::convert<QList<ModeOperatoireDetail>>(raw, "modeOperatoireDetails");
    // A line without ordre counts as -1, and the stable sort keeps ties as received. Lines with
    // ordre 3, none, 1, none come out as the two without a value in their original order, then 1,
    // then 3.
    std::stable_sort(lines.begin(), lines.end(), [](const auto &a, const auto &b) {
        return a.ordre.value_or(-1) < b.ordre.value_or(-1);
    });
    m.modeOperatoireDetails = TypedList<ModeOperatoireDetail>(lines);
    return m;
}

ValueMap ModeOperatoire::toJson() const
{
    // The lines go out under "details" while fromJson takes them from "modeOperatoireDetails", so
    // the two maps are not interchangeable. They keep the order of the list; nothing is sorted
    // here.
    ValueList details;
    for (const ModeOperatoireDetail &d : modeOperatoireDetails.toList())
        details.append(d.toJson());
    return ValueMap{{"id", id}, {"libelle", libelle}, {"details", details}};
}

template<>
struct stored::Declared<ModeOperatoire>
{
    static constexpr Fields fields{
            field(0, &ModeOperatoire::id),
            field(1, &ModeOperatoire::libelle),
            field(2, &ModeOperatoire::prestataire),
            field(3, &ModeOperatoire::modeOperatoireDetails),
    };
};
template class DeclaredAdapter<ModeOperatoire>;

template<>
struct stored::Declared<ModeOperatoireDetail>
{
    static constexpr Fields fields{
            field(0, &ModeOperatoireDetail::id),         field(1, &ModeOperatoireDetail::libelle),
            field(2, &ModeOperatoireDetail::outil),      field(3, &ModeOperatoireDetail::risque),
            field(4, &ModeOperatoireDetail::prevention), field(5, &ModeOperatoireDetail::ordre),
    };
};
template class DeclaredAdapter<ModeOperatoireDetail>;

} // namespace tarvik
