/*
 * Declares the common record for a risk of a process, with one reader per origin, a JSON writer
 * and a copy method driven by a set of changes. Members with a fixed type are optionals, while
 * those held as Value keep the JSON as it came, whatever its shape. Code that uses a Value member
 * therefore has to check its type first.
 */
#pragma once

// One risk of a process as the co-activity risk element fills it in, read from five sources.

#include "models/risk/risk.h"

namespace tarvik {

struct RiskInterference
{
    std::optional<qint64> id;
    std::optional<qint64> controlId;
    std::optional<QString> activitesConcernees;
    Value dateDebut;
    Value dateFin;
    std::optional<qint64> idx;
    Value locations;
    std::optional<qint64> processId;
    std::optional<QString> remarque;
    std::optional<ValueMap> riskSource;
    std::optional<ValueMap> risqueModele;
    std::optional<QString> riskType;
    std::optional<qint64> tabId;
    std::optional<QString> icon;
    QList<PreventionPictogram> preventionPictograms;
    ValueMap config;
    Value entrepriseInCharge;
    Value entrepriseInCharges;
    Value entrepriseMO;
    Value modeOperatoireDetail;
    // Starts as an empty list, unlike the other Value members, which start as null.
    Value riskFichiers = ValueList();
    Value utilisateur;

    static RiskInterference fromJson(const ValueMap &json);
    static RiskInterference fromModeOperatoireRiskJson(const ValueMap &json);
    static RiskInterference fromPrestataireRiskJson(const ValueMap &json);
    static RiskInterference fromRiskModeleJson(const ValueMap &json, const QString &language);
    static RiskInterference fromEquipmentRiskJson(const ValueMap &json);
    ValueMap toJson() const;

    // Each given field replaces its own; the others are copied one level deep.
    struct Changes
    {
        // Two levels tell "keep" from "clear": an unset outer optional keeps the old value, while
        // a set outer one holding an empty inner one clears it. Assigning std::nullopt unsets the
        // outer level and so keeps the value; to clear, assign std::optional<qint64>{}.
        std::optional<std::optional<qint64>> id{};
        std::optional<std::optional<qint64>> controlId{};
        std::optional<std::optional<QString>> activitesConcernees{};
        std::optional<Value> dateDebut{};
        std::optional<Value> dateFin{};
        std::optional<std::optional<qint64>> idx{};
        std::optional<Value> locations{};
        std::optional<std::optional<qint64>> processId{};
        std::optional<std::optional<QString>> remarque{};
        std::optional<std::optional<ValueMap>> riskSource{};
        std::optional<std::optional<ValueMap>> risqueModele{};
        std::optional<std::optional<QString>> riskType{};
        std::optional<std::optional<qint64>> tabId{};
        std::optional<std::optional<QString>> icon{};
        std::optional<QList<PreventionPictogram>> preventionPictograms{};
        std::optional<ValueMap> config{};
        std::optional<Value> entrepriseInCharge{};
        std::optional<Value> entrepriseInCharges{};
        std::optional<Value> entrepriseMO{};
        std::optional<Value> modeOperatoireDetail{};
        std::optional<Value> riskFichiers{};
        std::optional<Value> utilisateur{};
    };
    RiskInterference copyWith(const Changes &changes) const;
    // An overload and not a default argument, because the default initialisers of the nested
    // Changes cannot be used until the enclosing class is complete, as it is inside a member body.
    RiskInterference copyWith() const { return copyWith(Changes{}); }

    // Leaves out tabId, config, the three entreprise members, modeOperatoireDetail, riskFichiers
    // and utilisateur. Two risks that differ only there compare equal, so a change to them cannot
    // be detected with this operator.
    friend bool operator==(const RiskInterference &a, const RiskInterference &b)
    {
        return a.id == b.id && a.controlId == b.controlId
                && a.activitesConcernees == b.activitesConcernees && a.dateFin == b.dateFin
                && a.dateDebut == b.dateDebut && a.idx == b.idx && a.locations == b.locations
                && a.processId == b.processId && a.remarque == b.remarque
                && a.riskSource == b.riskSource && a.risqueModele == b.risqueModele
                && a.riskType == b.riskType && a.icon == b.icon
                && a.preventionPictograms == b.preventionPictograms;
    }
};

} // namespace tarvik
