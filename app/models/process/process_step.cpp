/*
 * Builds workflow steps and their realisation records from server JSON, makes changed copies,
 * compares them and lays out their stored fields. A detail reads its nested step through the
 * step's own reader, which brings the configuration to one map shape and gathers the flat
 * signature keys into another map. A missing id throws, as does a step without a name or an order.
 * A step's isValid and logs and a detail's asset are not read from the JSON; copyWith can set them
 * afterwards.
 */
#include "models/process/process_step.h"

#include "core/json_reader.h"
#include "database/declared_fields.h"
#include "database/out_of_line_field.h"

#include <cmath>

namespace tarvik {

namespace {

// A number taken as an integer, a fractional part dropped.
std::optional<qint64> truncated(const ValueMap &json, const char *key)
{
    // Absent and null both give nullopt. Integers pass unchanged, while 2.7 becomes 2 and -2.7
    // becomes -2, as trunc rounds towards zero.
    const Value &v = json.value(key);
    if (v.isNull())
        return std::nullopt;
    if (v.isInt())
        return v.toInt();
    // NaN and infinity are refused along with non-numbers, because converting them to an integer
    // is undefined behaviour in C++.
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        json::throwType(key, "num", v);
    return qint64(std::trunc(v.toDouble()));
}

// A date given as the text itself or as a map whose "date" entry is the text.
std::optional<QString> dateText(const ValueMap &json, const char *key)
{
    const Value &v = json.value(key);
    if (v.isMap())
        return json::maybe<QString>(v.toMap(), "date");
    return json::maybe<QString>(json, key);
}

} // namespace

ValueMap getStepConfig(const Value &value)
{
    if (isEmptyValue(value))
        return {};
    if (value.isList()) {
        // Only the first entry counts and later ones are ignored. first() needs a non-empty list,
        // so this relies on the isEmptyValue test above having caught the empty one.
        const Value &first = value.toList().first();
        if (isEmptyValue(first))
            return {};
        return json::convert<ValueMap>(first, "config");
    }
    if (!value.isMap())
        json::throwType("config", "Map", value);

    // Entries under "0" win over the outer ones: {"a": 1, "0": {"a": 2, "b": 3}} gives a = 2 and b
    // = 3, and the "0" entry itself stays in the result.
    ValueMap merged = value.toMap();
    const Value &overrides = value.toMap().value("0");
    // A null or a list under "0" adds nothing; any other kind that is not a map throws.
    if (overrides.isMap()) {
        for (const auto &[key, v] : overrides.toMap())
            merged.insert(key, v);
    } else if (!overrides.isNull() && !overrides.isList()) {
        json::throwType("0", "Map", overrides);
    }
    return merged;
}

ProcessStep ProcessStep::fromJson(const ValueMap &json)
{
    ProcessStep s;
    s.metrics = json::maybe<QList<Metric>>(json, "metriques");
    s.id = json::required<qint64>(json, "id");
    s.nom = json::required<QString>(json, "nom");
    s.config = getStepConfig(json.value("config"));
    // truncated returns nullopt for a missing order, so the check that follows is what makes the
    // field mandatory.
    const std::optional<qint64> ordre = truncated(json, "ordre");
    if (!ordre)
        json::throwType("ordre", "present", Value());
    s.ordre = *ordre;
    s.hidden = json::optional<bool>(json, "hidden", false);

    const bool commitmentEnabled = json::optional<bool>(json, "commitment_enabled", false);
    // Kept as a Value so that it goes into the map as received; only the integers 1 and 2 affect
    // the flags. Without a commitment, type 2 sets both isSignatureRequired and signatureCamera,
    // type 1 sets only the first, and the default -1 sets neither.
    const Value signatureType = json::optional<Value>(json, "signature_type", qint64(-1));
    const bool typed
            = signatureType.isInt() && (signatureType.toInt() == 1 || signatureType.toInt() == 2);
    s.signatureConfig = ValueMap{
            {"isSignatureRequired", commitmentEnabled || typed},
            {"signatureType", signatureType},
            {"commitmentEnabled", commitmentEnabled},
            {"commitmentText", json::optional<Value>(json, "commitment_text", QString())},
            {"signatureCamera", signatureType.isInt() && signatureType.toInt() == 2},
    };

    s.etapePropriete = json.value("etape_propriete");
    s.etapeProprieteId = json::maybe<qint64>(json, "etape_propriete_id");
    s.isUseSequencing = json::optional<bool>(json, "isUseSequencing", false);
    return s;
}

// An unset change keeps the present value, so metrics, hidden and logs can be replaced here but
// not cleared.
ProcessStep ProcessStep::copyWith(const Changes &c) const
{
    ProcessStep s = *this;
    if (c.metrics)
        s.metrics = c.metrics;
    if (c.isValid)
        s.isValid = *c.isValid;
    if (c.hidden)
        s.hidden = c.hidden;
    if (c.logs)
        s.logs = c.logs;
    return s;
}

// logs is compared although it is not stored, so a step carrying logs differs from the same step
// read back from storage.
bool operator==(const ProcessStep &a, const ProcessStep &b)
{
    return a.id == b.id && a.nom == b.nom && a.ordre == b.ordre && a.config == b.config
            && a.isValid == b.isValid && a.hidden == b.hidden && a.logs == b.logs
            && a.signatureConfig == b.signatureConfig && a.etapePropriete == b.etapePropriete
            && a.etapeProprieteId == b.etapeProprieteId && a.isUseSequencing == b.isUseSequencing;
}

ProcessDetail ProcessDetail::fromJson(const ValueMap &json)
{
    ProcessDetail d;
    // The planned date, when the server gives one, stands for the step's date.
    d.dateRealise = json.value("datePlanifie").isNull() ? dateText(json, "dateRealise")
                                                        : dateText(json, "datePlanifie");
    // The user sits two levels down. If either level is not a map, utilisateur stays unset and the
    // rest of the detail is still read.
    const Value &state = json.value("etatEtapeDetail");
    if (state.isMap() && state.toMap().value("utilisateur").isMap())
        d.utilisateur = User::fromJson(state.toMap().value("utilisateur").toMap());
    d.id = json::required<qint64>(json, "id");
    d.isValid = json::optional<bool>(json, "isValid", false);
    d.indice = truncated(json, "indice");
    d.etape = json::maybe<ProcessStep>(json, "etape");
    // Not taken from the JSON. An explicit false differs from an unset hidden under ==.
    d.hidden = false;
    return d;
}

ProcessDetail ProcessDetail::copyWith(const Changes &c) const
{
    ProcessDetail d = *this;
    if (c.asset)
        d.asset = c.asset;
    if (c.hidden)
        d.hidden = c.hidden;
    if (c.isValid)
        d.isValid = c.isValid;
    return d;
}

// utilisateur is stored as field 8 yet left out here, so comparing with == does not notice a
// detail whose user alone changed.
bool operator==(const ProcessDetail &a, const ProcessDetail &b)
{
    return a.id == b.id && a.dateRealise == b.dateRealise && a.datePlanifie == b.datePlanifie
            && a.indice == b.indice && a.isValid == b.isValid && a.etape == b.etape
            && a.asset == b.asset && a.hidden == b.hidden;
}

// Each number ties a member to its place in the stored record, so renumbering would misread
// records already written. The members typed Value go through any, the others through field.
template<>
struct stored::Declared<ProcessStep>
{
    static constexpr Fields fields{
            field(0, &ProcessStep::id),
            field(1, &ProcessStep::nom),
            field(2, &ProcessStep::ordre),
            field(3, &ProcessStep::metrics),
            any(4, &ProcessStep::config),
            field(5, &ProcessStep::isValid),
            field(6, &ProcessStep::hidden),
            any(7, &ProcessStep::signatureConfig),
            any(8, &ProcessStep::etapePropriete),
            field(9, &ProcessStep::etapeProprieteId),
            field(10, &ProcessStep::isUseSequencing),
    };
};
// This instantiation must come after the specialisation above, which supplies the field list it
// uses.
template class DeclaredAdapter<ProcessStep>;

template<>
struct stored::Declared<ProcessDetail>
{
    static constexpr Fields fields{
            field(0, &ProcessDetail::id),          field(1, &ProcessDetail::isValid),
            field(2, &ProcessDetail::dateRealise), field(3, &ProcessDetail::datePlanifie),
            field(4, &ProcessDetail::indice),      field(5, &ProcessDetail::etape),
            field(6, &ProcessDetail::asset),       field(7, &ProcessDetail::hidden),
            field(8, &ProcessDetail::utilisateur),
    };
};
template class DeclaredAdapter<ProcessDetail>;

} // namespace tarvik
