#include "models/process/process_step.h"

#include "core/json_reader.h"
#include "database/stored_fields.h"

#include <cmath>

namespace tarvik {

namespace {

bool isEmptyValue(const Value &v)
{
    return v.isNull() || (v.isMap() && v.toMap().isEmpty()) || (v.isList() && v.toList().isEmpty())
            || (v.isText() && v.toText().isEmpty());
}

// A number taken as an integer, a fractional part dropped.
std::optional<qint64> truncated(const ValueMap &json, const char *key)
{
    const Value &v = json.value(key);
    if (v.isNull())
        return std::nullopt;
    if (v.isInt())
        return v.toInt();
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        json::throwType(key, "num", v);
    return qint64(std::trunc(v.toDouble()));
}

// A date given as the text itself or as a map whose "date" entry is the text.
std::optional<QString> dateOf(const ValueMap &json, const char *key)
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
        const Value &first = value.toList().first();
        if (isEmptyValue(first))
            return {};
        return json::convert<ValueMap>(first, "config");
    }
    if (!value.isMap())
        json::throwType("config", "Map", value);

    ValueMap merged = value.toMap();
    const Value &overrides = value.toMap().value("0");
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
    const std::optional<qint64> ordre = truncated(json, "ordre");
    if (!ordre)
        json::throwType("ordre", "present", Value());
    s.ordre = *ordre;
    s.hidden = json::optional<bool>(json, "hidden", false);

    const bool commitmentEnabled = json::optional<bool>(json, "commitment_enabled", false);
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
    d.dateRealise = json.value("datePlanifie").isNull() ? dateOf(json, "dateRealise")
                                                        : dateOf(json, "datePlanifie");
    const Value &state = json.value("etatEtapeDetail");
    if (state.isMap() && state.toMap().value("utilisateur").isMap())
        d.utilisateur = User::fromJson(state.toMap().value("utilisateur").toMap());
    d.id = json::required<qint64>(json, "id");
    d.isValid = json::optional<bool>(json, "isValid", false);
    d.indice = truncated(json, "indice");
    d.etape = json::maybe<ProcessStep>(json, "etape");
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

bool operator==(const ProcessDetail &a, const ProcessDetail &b)
{
    return a.id == b.id && a.dateRealise == b.dateRealise && a.datePlanifie == b.datePlanifie
            && a.indice == b.indice && a.isValid == b.isValid && a.etape == b.etape
            && a.asset == b.asset && a.hidden == b.hidden;
}

void ProcessStepAdapter::writeFields(BinaryWriter &out, const ProcessStep &e,
                                     const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 11);
    w.field(0, e.id);
    w.field(1, e.nom);
    w.field(2, e.ordre);
    w.field(3, e.metrics);
    w.field(4, e.config);
    w.field(5, e.isValid);
    w.field(6, e.hidden);
    w.field(7, e.signatureConfig);
    w.field(8, e.etapePropriete);
    w.field(9, e.etapeProprieteId);
    w.field(10, e.isUseSequencing);
}

ProcessStep ProcessStepAdapter::readFields(const RecordReader &f) const
{
    ProcessStep s;
    s.id = stored::required<qint64>(f, 0);
    s.nom = stored::required<QString>(f, 1);
    s.ordre = stored::required<qint64>(f, 2);
    s.metrics = stored::optional<QList<Metric>>(f, 3);
    s.config = stored::any(f, 4);
    s.isValid = stored::required<bool>(f, 5);
    s.hidden = stored::optional<bool>(f, 6);
    s.signatureConfig = stored::any(f, 7);
    s.etapePropriete = stored::any(f, 8);
    s.etapeProprieteId = stored::optional<qint64>(f, 9);
    s.isUseSequencing = stored::optional<bool>(f, 10);
    return s;
}

void ProcessDetailAdapter::writeFields(BinaryWriter &out, const ProcessDetail &e,
                                       const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 9);
    w.field(0, e.id);
    w.field(1, e.isValid);
    w.field(2, e.dateRealise);
    w.field(3, e.datePlanifie);
    w.field(4, e.indice);
    w.field(5, e.etape);
    w.field(6, e.asset);
    w.field(7, e.hidden);
    w.field(8, e.utilisateur);
}

ProcessDetail ProcessDetailAdapter::readFields(const RecordReader &f) const
{
    ProcessDetail d;
    d.id = stored::required<qint64>(f, 0);
    d.isValid = stored::optional<bool>(f, 1);
    d.dateRealise = stored::optional<QString>(f, 2);
    d.datePlanifie = stored::optional<QString>(f, 3);
    d.indice = stored::optional<qint64>(f, 4);
    d.etape = stored::optional<ProcessStep>(f, 5);
    d.asset = stored::optional<Asset>(f, 6);
    d.hidden = stored::optional<bool>(f, 7);
    d.utilisateur = stored::optional<User>(f, 8);
    return d;
}

} // namespace tarvik
