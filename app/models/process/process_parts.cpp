/*
 * Reads the smaller records that hang on a process from server maps: files, statuses,
 * authorisations and signatures. Each fromJson fills a fresh object, requiring its identifying
 * fields and leaving the others none when absent. Signatures need the most care, because their
 * timestamp and tab can each arrive in two shapes that are brought to one here. Files, statuses
 * and authorisations also get storage tables, while signatures have none.
 */
#include "models/process/process_parts.h"

#include "core/json_reader.h"
#include "database/declared_fields.h"
#include "models/organisation/provider_service.h"

namespace tarvik {

// A file must name its step, but it may lack both the asset and the metric it belongs to.
ProcessFile ProcessFile::fromJson(const ValueMap &json)
{
    ProcessFile f;
    f.id = json::required<qint64>(json, "id");
    f.stepId = json::required<qint64>(json, "stepId");
    f.file = json::maybe<Asset>(json, "file");
    f.metriqueId = json::maybe<qint64>(json, "metriqueId");
    return f;
}

// The argument replaces the file even when it is none, so passing none clears it. The id, step and
// metric are carried over, and the original stays as it was.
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

// Only the id is required, and the remaining references stay none when not sent. Keys here are in
// snake case, such as "step_id", whereas ProcessFile reads "stepId".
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
    // The timestamp is either a map holding the text under "date" or the text itself. Both
    // {"timestamp": {"date": "x"}} and {"timestamp": "x"} give "x". The map test has to come
    // first, since the second branch expects a string.
    const Value &ts = json.value("timestamp");
    d.timestamp = ts.isMap() ? json::maybe<QString>(ts.toMap(), "date")
                             : json::maybe<QString>(json, "timestamp");
    d.id = json::required<qint64>(json, "id");
    d.nom = json::maybe<QString>(json, "nom");
    d.path = json::maybe<QString>(json, "path");
    return d;
}

// Requires the id, the signing user and the process id. The signature detail may be absent, but
// when it is present its own id is required.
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
    // A ProviderService record is turned into its map, so the tab has the same type whichever way
    // it came. Without this test the record would reach a read that expects a map.
    if (const ProviderService *choice = tab.record<ProviderService>())
        s.tab = choice->toJson();
    else
        s.tab = json::maybe<ValueMap>(json, "tab");
    return s;
}

// Compares every field that fromJson fills except the tab, so two signatures that differ only in
// their tab are equal.
bool operator==(const SignatureModel &a, const SignatureModel &b)
{
    return a.id == b.id && a.utilisateur == b.utilisateur && a.certificated == b.certificated
            && a.processId == b.processId && a.signature == b.signature && a.content == b.content;
}

// A status built in code rather than read from a map. Its id and order are both -1, and members
// not set here keep their defaults.
ProcessReturnStatus ProcessReturnStatus::closed()
{
    ProcessReturnStatus s;
    s.id = -1;
    s.label = QStringLiteral("Clôturé");
    s.color = QStringLiteral("#D8D8D8");
    s.ordre = -1;
    return s;
}

// As with the other tables, a number stays with its member once records have been stored.
template<>
struct stored::Declared<ProcessFile>
{
    static constexpr Fields fields{
            field(0, &ProcessFile::id),
            field(1, &ProcessFile::stepId),
            field(2, &ProcessFile::file),
            field(3, &ProcessFile::metriqueId),
    };
};
template class DeclaredAdapter<ProcessFile>;

template<>
struct stored::Declared<ProcessStatus>
{
    static constexpr Fields fields{
            field(0, &ProcessStatus::id),
            field(1, &ProcessStatus::libelle),
            field(2, &ProcessStatus::code),
    };
};
template class DeclaredAdapter<ProcessStatus>;

// Numbers 0 to 13 follow the order in which fromJson reads the fields. That order is only a
// convenience; the number is what links a stored value to its member.
template<>
struct stored::Declared<ProcessAuthorization>
{
    static constexpr Fields fields{
            field(0, &ProcessAuthorization::id),
            field(1, &ProcessAuthorization::serviceModeleId),
            field(2, &ProcessAuthorization::profilModeleId),
            field(3, &ProcessAuthorization::profilId),
            field(4, &ProcessAuthorization::userId),
            field(5, &ProcessAuthorization::metriqueId),
            field(6, &ProcessAuthorization::parentId),
            field(7, &ProcessAuthorization::type),
            field(8, &ProcessAuthorization::isMandatory),
            field(9, &ProcessAuthorization::canUpdate),
            field(10, &ProcessAuthorization::target),
            field(11, &ProcessAuthorization::stepId),
            field(12, &ProcessAuthorization::actionId),
            field(13, &ProcessAuthorization::validerId),
    };
};
template class DeclaredAdapter<ProcessAuthorization>;

} // namespace tarvik
