#include "models/process/process_parts.h"

#include "core/json_reader.h"
#include "database/stored_fields.h"
#include "models/organisation/provider_service.h"

namespace tarvik {

ProcessFile ProcessFile::fromJson(const ValueMap &json)
{
    ProcessFile f;
    f.id = json::required<qint64>(json, "id");
    f.stepId = json::required<qint64>(json, "stepId");
    f.file = json::maybe<Asset>(json, "file");
    f.metriqueId = json::maybe<qint64>(json, "metriqueId");
    return f;
}

ProcessFile ProcessFile::copyWidth(std::optional<Asset> file) const
{
    ProcessFile f = *this;
    f.file = std::move(file);
    return f;
}

ProcessStatus ProcessStatus::fromJson(const ValueMap &json)
{
    ProcessStatus s;
    s.id = json::required<qint64>(json, "id");
    s.libelle = json::required<QString>(json, "libelle");
    s.code = json::maybe<QString>(json, "code");
    return s;
}

ProcessAuthorization ProcessAuthorization::fromJson(const ValueMap &json)
{
    ProcessAuthorization a;
    a.id = json::required<qint64>(json, "id");
    a.serviceModeleId = json::maybe<qint64>(json, "service_modele_id");
    a.profilModeleId = json::maybe<qint64>(json, "profil_modele_id");
    a.profilId = json::maybe<qint64>(json, "profil_id");
    a.userId = json::maybe<qint64>(json, "user_id");
    a.metriqueId = json::maybe<qint64>(json, "metrique_id");
    a.parentId = json::maybe<qint64>(json, "parent_id");
    a.type = json::maybe<qint64>(json, "type");
    a.isMandatory = json::maybe<bool>(json, "is_mandatory");
    a.canUpdate = json::maybe<bool>(json, "can_update");
    a.target = json::maybe<QString>(json, "target");
    a.stepId = json::maybe<qint64>(json, "step_id");
    a.actionId = json::maybe<qint64>(json, "action_id");
    a.validerId = json::maybe<qint64>(json, "valider_id");
    return a;
}

SignatureDetail SignatureDetail::fromJson(const ValueMap &json)
{
    SignatureDetail d;
    const Value &ts = json.value("timestamp");
    d.timestamp = ts.isMap() ? json::maybe<QString>(ts.toMap(), "date")
                             : json::maybe<QString>(json, "timestamp");
    d.id = json::required<qint64>(json, "id");
    d.nom = json::maybe<QString>(json, "nom");
    d.path = json::maybe<QString>(json, "path");
    return d;
}

SignatureModel SignatureModel::fromJson(const ValueMap &json)
{
    SignatureModel s;
    s.id = json::required<qint64>(json, "id");
    s.content = json::maybe<QString>(json, "content");
    s.utilisateur = json::required<User>(json, "utilisateur");
    s.certificated = json::maybe<bool>(json, "certificated");
    s.processId = json::required<qint64>(json, "processId");
    s.signature = json::maybe<SignatureDetail>(json, "signature");
    // Signature maps built by the application itself carry the chosen tab as an object.
    const Value &tab = json.value("tab");
    if (const ProviderService *choice = tab.record<ProviderService>())
        s.tab = choice->toJson();
    else
        s.tab = json::maybe<ValueMap>(json, "tab");
    return s;
}

bool operator==(const SignatureModel &a, const SignatureModel &b)
{
    return a.id == b.id && a.utilisateur == b.utilisateur && a.certificated == b.certificated
            && a.processId == b.processId && a.signature == b.signature && a.content == b.content;
}

ProcessReturnStatus ProcessReturnStatus::closed()
{
    ProcessReturnStatus s;
    s.id = -1;
    s.label = QStringLiteral("Clôturé");
    s.color = QStringLiteral("#D8D8D8");
    s.ordre = -1;
    return s;
}

void ProcessFileAdapter::writeFields(BinaryWriter &out, const ProcessFile &e,
                                     const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 4);
    w.field(0, e.id);
    w.field(1, e.stepId);
    w.field(2, e.file);
    w.field(3, e.metriqueId);
}

ProcessFile ProcessFileAdapter::readFields(const RecordReader &f) const
{
    ProcessFile p;
    p.id = stored::required<qint64>(f, 0);
    p.stepId = stored::required<qint64>(f, 1);
    p.file = stored::optional<Asset>(f, 2);
    p.metriqueId = stored::optional<qint64>(f, 3);
    return p;
}

void ProcessStatusAdapter::writeFields(BinaryWriter &out, const ProcessStatus &e,
                                       const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 3);
    w.field(0, e.id);
    w.field(1, e.libelle);
    w.field(2, e.code);
}

ProcessStatus ProcessStatusAdapter::readFields(const RecordReader &f) const
{
    ProcessStatus s;
    s.id = stored::required<qint64>(f, 0);
    s.libelle = stored::required<QString>(f, 1);
    s.code = stored::optional<QString>(f, 2);
    return s;
}

void ProcessAuthorizationAdapter::writeFields(BinaryWriter &out, const ProcessAuthorization &e,
                                              const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 14);
    w.field(0, e.id);
    w.field(1, e.serviceModeleId);
    w.field(2, e.profilModeleId);
    w.field(3, e.profilId);
    w.field(4, e.userId);
    w.field(5, e.metriqueId);
    w.field(6, e.parentId);
    w.field(7, e.type);
    w.field(8, e.isMandatory);
    w.field(9, e.canUpdate);
    w.field(10, e.target);
    w.field(11, e.stepId);
    w.field(12, e.actionId);
    w.field(13, e.validerId);
}

ProcessAuthorization ProcessAuthorizationAdapter::readFields(const RecordReader &f) const
{
    ProcessAuthorization a;
    a.id = stored::required<qint64>(f, 0);
    a.serviceModeleId = stored::optional<qint64>(f, 1);
    a.profilModeleId = stored::optional<qint64>(f, 2);
    a.profilId = stored::optional<qint64>(f, 3);
    a.userId = stored::optional<qint64>(f, 4);
    a.metriqueId = stored::optional<qint64>(f, 5);
    a.parentId = stored::optional<qint64>(f, 6);
    a.type = stored::optional<qint64>(f, 7);
    a.isMandatory = stored::optional<bool>(f, 8);
    a.canUpdate = stored::optional<bool>(f, 9);
    a.target = stored::optional<QString>(f, 10);
    a.stepId = stored::optional<qint64>(f, 11);
    a.actionId = stored::optional<qint64>(f, 12);
    a.validerId = stored::optional<qint64>(f, 13);
    return a;
}

} // namespace tarvik
