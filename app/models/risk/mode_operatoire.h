#pragma once

// A contractor's operating mode and its ordered lines (task, tool, risk, prevention).

#include "database/declared_fields.h"
#include "models/equipment/asset_fields.h"
#include "models/organisation/provider.h"

namespace tarvik {

struct ModeOperatoireDetail
{
    qint64 id = 0;
    QString libelle;
    std::optional<QString> outil;
    std::optional<QString> risque;
    std::optional<QString> prevention;
    std::optional<qint64> ordre;

    static ModeOperatoireDetail fromJson(const ValueMap &json);
    ValueMap toJson() const;
    friend bool operator==(const ModeOperatoireDetail &, const ModeOperatoireDetail &) = default;
};

struct ModeOperatoire
{
    qint64 id = 0;
    QString libelle;
    std::optional<Provider> prestataire;
    TypedList<ModeOperatoireDetail> modeOperatoireDetails;

    // Lines come sorted by `ordre`, those without one first.
    static ModeOperatoire fromJson(const ValueMap &json);
    ValueMap toJson() const;
    friend bool operator==(const ModeOperatoire &, const ModeOperatoire &) = default;
};

TARVIK_DECLARED_ADAPTER(ModeOperatoire, 41);
TARVIK_DECLARED_ADAPTER(ModeOperatoireDetail, 52);

} // namespace tarvik
