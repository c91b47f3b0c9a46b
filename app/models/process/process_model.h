#pragma once

// The model-specific payloads that some workflows carry beside the form: a prevention plan and
// a work request. They are stored with the process under type numbers of their own, so a process
// carrying one can still be kept offline.

#include "core/value.h"
#include "database/declared_fields.h"
#include "models/people/user.h"

#include <QString>

#include <optional>

namespace tarvik {

// A prevention plan. "dateIntervantionFin" is spelled as the server spells it.
struct ProcessPdp
{
    qint64 id = 0;
    std::optional<QString> observation;
    std::optional<QString> moyenMaterielDisposition;
    std::optional<QString> personneIntervention;
    std::optional<QString> descriptionIntervention;
    std::optional<QString> materielSpecifique;
    std::optional<QString> descriptionTravaux;
    std::optional<QString> dateIntervention;
    std::optional<QString> dateInterventionDebut;
    std::optional<QString> dateIntervantionFin;
    std::optional<QString> materielDisposition;
    std::optional<qint64> idPersonneEnCharge;
    std::optional<QString> remarques;
    std::optional<QString> commentaireFournisseur;
    std::optional<QString> commentaireClient;
    std::optional<QString> remarqueVisite2;
    std::optional<QString> commentaireClientFinTravaux;
    std::optional<QString> numeroOt;
    std::optional<QString> exploitantRemarques;
    std::optional<QString> intervenantRemarques;
    std::optional<bool> intervenantChecked;
    std::optional<bool> exploitantChecked;
    std::optional<bool> isGestion;

    static ProcessPdp fromJson(const ValueMap &json);
    ValueMap toJson() const;

    friend bool operator==(const ProcessPdp &, const ProcessPdp &) = default;
};

// The desired time frame of a work request; a flag the server did not send is none.
struct DesiredDate
{
    std::optional<bool> immediate;
    std::optional<bool> dansLaSemaine;
    std::optional<bool> dansLeMois;
    std::optional<bool> surArret;

    static DesiredDate fromJson(const ValueMap &json);

    friend bool operator==(const DesiredDate &, const DesiredDate &) = default;
};

// A work request.
struct ProcessDt3
{
    qint64 id = -1;
    std::optional<User> personneEnChargeCloture;
    std::optional<QString> descriptionOperation;
    std::optional<DesiredDate> dateSouhaite;
    std::optional<QString> type;

    static ProcessDt3 fromJson(const ValueMap &json);

    friend bool operator==(const ProcessDt3 &, const ProcessDt3 &) = default;
};

struct ProcessModel
{
    // The payload for a workflow package code: "f1" a ProcessPdp, "dt3" a ProcessDt3 (codes
    // compare exactly), anything else none. The payload is held as a record value.
    static Value fromJson(const ValueMap &json, const std::optional<QString> &code);
};

TARVIK_DECLARED_ADAPTER(ProcessPdp, 81);

TARVIK_DECLARED_ADAPTER(ProcessDt3, 85);

TARVIK_DECLARED_ADAPTER(DesiredDate, 87);

} // namespace tarvik
