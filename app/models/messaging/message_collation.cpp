/*
 * Reads numbered messages from JSON, copies them with selected changes, compares them and declares
 * how they and the message profiles are laid out as stored records. Reading is lenient: the small
 * helpers supply a fallback for each typed field. Members that the JSON reader does not fill, such
 * as the duplicate and creation flags, keep their defaults until a copy changes them. The numbered
 * lists at the end serve the record adapters and include those local members too.
 */
#include "models/messaging/message_collation.h"

#include "core/json_reader.h"
#include "database/declared_fields.h"

namespace tarvik {

namespace {

// The fallback is the same -1 that the struct gives its integer members, so a record read without
// a key matches a default one in that field.
qint64 intOr(const ValueMap &json, const char *key)
{
    return json::optional<qint64>(json, key, -1);
}

QString text(const ValueMap &json, const char *key)
{
    return json::optional<QString>(json, key);
}

bool flag(const ValueMap &json, const char *key)
{
    return json::optional<bool>(json, key, false);
}

// Writes the field only when a change is present, so a present false, -1 or empty string still
// overwrites it. Both parameters must agree on T, which is why this works for plain members but
// not for members that are themselves optional.
template<class T>
void takeChange(T &field, const std::optional<T> &change)
{
    if (change)
        field = *change;
}

} // namespace

MessageCollation MessageCollation::fromJson(const ValueMap &json)
{
    MessageCollation m;
    m.id = intOr(json, "id");
    m.processId = intOr(json, "processId");
    m.processModeleId = intOr(json, "processModeleId");
    m.sourceMessageId = intOr(json, "sourceMessageId");
    m.isEmetteurRole = flag(json, "isEmetteurRole");
    m.isValid = flag(json, "isValid");
    m.message = text(json, "message");
    m.timeEmis = text(json, "timeEmis");
    m.status = text(json, "status");
    m.nomProcess = text(json, "nomProcess");
    m.nomRecepteur = text(json, "nomRecepteur");
    m.nomEmetteur = text(json, "nomEmetteur");
    m.numEmetteur = intOr(json, "numEmetteur");
    m.numRecepteur = intOr(json, "numRecepteur");
    m.prenomEmetteur = text(json, "prenomEmetteur");
    m.prenomRecepteur = text(json, "prenomRecepteur");
    m.emetteurId = intOr(json, "emetteurId");
    m.emetteurEntrepriseId = intOr(json, "emetteurEntrepriseId");
    m.emetteurProfilId = intOr(json, "emetteurProfilId");
    m.emetteurProfil = text(json, "emetteurProfil");
    m.emetteurEntrepriseSecretCode = text(json, "emetteurEntrepriseSecretCode");
    m.emetteurServiceLibelle = text(json, "emetteurServiceLibelle");
    // The service configuration is kept as a raw Value, with no type check or conversion.
    m.emetteurServiceConfig = json.value("emetteurServiceConfig");
    m.recepteurId = intOr(json, "recepteurId");
    m.recepteurEntrepriseId = intOr(json, "recepteurEntrepriseId");
    m.recepteurProfilId = intOr(json, "recepteurProfilId");
    m.recepteurProfil = text(json, "recepteurProfil");
    m.recepteurEntrepriseSecretCode = text(json, "recepteurEntrepriseSecretCode");
    m.recepteurServiceLibelle = text(json, "recepteurServiceLibelle");
    m.recepteurServiceConfig = json.value("recepteurServiceConfig");
    // The local id starts as the id just read, so this line must come after that read. An id of 42
    // gives a `trackId` of 42, and a missing id gives a `trackId` holding -1, which is not the
    // same as an empty one.
    m.trackId = m.id;
    // This sets the optional to a null string instead of leaving it empty. The two states compare
    // as different, and defaultMessage makes the same choice.
    m.recepteurEntrepriseName = QString();
    return m;
}

// Differs from a default-constructed record in two members: the emitter role is on and the
// receiver's company name holds a null string. The ids stay -1 and `trackId` stays empty.
MessageCollation MessageCollation::defaultMessage()
{
    MessageCollation m;
    m.isEmetteurRole = true;
    m.recepteurEntrepriseName = QString();
    return m;
}

// Members with no entry in Changes, such as `processId`, the first names and the service
// configurations, always carry over. A new `id` does not touch `trackId`: changing 42 to 50 leaves
// a `trackId` of 42 unless that is changed as well.
MessageCollation MessageCollation::copyWith(const Changes &c) const
{
    MessageCollation m = *this;
    takeChange(m.id, c.id);
    takeChange(m.isEmetteurRole, c.isEmetteurRole);
    takeChange(m.isValid, c.isValid);
    takeChange(m.message, c.message);
    takeChange(m.status, c.status);
    takeChange(m.timeEmis, c.timeEmis);
    takeChange(m.nomProcess, c.nomProcess);
    takeChange(m.nomEmetteur, c.nomEmetteur);
    takeChange(m.nomRecepteur, c.nomRecepteur);
    takeChange(m.numEmetteur, c.numEmetteur);
    takeChange(m.numRecepteur, c.numRecepteur);
    takeChange(m.emetteurId, c.emetteurId);
    takeChange(m.emetteurEntrepriseId, c.emetteurEntrepriseId);
    takeChange(m.emetteurEntrepriseName, c.emetteurEntrepriseName);
    takeChange(m.emetteurProfilId, c.emetteurProfilId);
    takeChange(m.emetteurProfil, c.emetteurProfil);
    takeChange(m.emetteurServiceLibelle, c.emetteurServiceLibelle);
    takeChange(m.recepteurId, c.recepteurId);
    takeChange(m.recepteurEntrepriseId, c.recepteurEntrepriseId);
    // The member is optional, so the change is assigned whole, and only when present. A caller can
    // therefore replace the name, even with an empty string, but cannot return it to the unset
    // state.
    if (c.recepteurEntrepriseName)
        m.recepteurEntrepriseName = c.recepteurEntrepriseName;
    takeChange(m.recepteurProfilId, c.recepteurProfilId);
    takeChange(m.recepteurProfil, c.recepteurProfil);
    takeChange(m.recepteurServiceLibelle, c.recepteurServiceLibelle);
    takeChange(m.isDuplicate, c.isDuplicate);
    takeChange(m.isDuplicateValid, c.isDuplicateValid);
    takeChange(m.isCreate, c.isCreate);
    // As with the company name, a `trackId` can be replaced here but not cleared.
    if (c.trackId)
        m.trackId = c.trackId;
    return m;
}

// Written out by hand because a defaulted comparison would include `emetteurEntrepriseName`. A
// copy that changes only that name still equals its source. The local flags and `trackId` do
// count, so a queued copy with another `trackId` differs. A new member has to be added here to
// take part.
bool operator==(const MessageCollation &a, const MessageCollation &b)
{
    return a.id == b.id && a.processId == b.processId && a.processModeleId == b.processModeleId
            && a.sourceMessageId == b.sourceMessageId && a.isEmetteurRole == b.isEmetteurRole
            && a.isValid == b.isValid && a.message == b.message && a.status == b.status
            && a.timeEmis == b.timeEmis && a.nomProcess == b.nomProcess
            && a.nomRecepteur == b.nomRecepteur && a.nomEmetteur == b.nomEmetteur
            && a.numEmetteur == b.numEmetteur && a.numRecepteur == b.numRecepteur
            && a.prenomEmetteur == b.prenomEmetteur && a.prenomRecepteur == b.prenomRecepteur
            && a.emetteurId == b.emetteurId && a.emetteurEntrepriseId == b.emetteurEntrepriseId
            && a.emetteurProfilId == b.emetteurProfilId && a.emetteurProfil == b.emetteurProfil
            && a.emetteurEntrepriseSecretCode == b.emetteurEntrepriseSecretCode
            && a.emetteurServiceLibelle == b.emetteurServiceLibelle
            && a.emetteurServiceConfig == b.emetteurServiceConfig && a.recepteurId == b.recepteurId
            && a.recepteurEntrepriseId == b.recepteurEntrepriseId
            && a.recepteurProfilId == b.recepteurProfilId && a.recepteurProfil == b.recepteurProfil
            && a.recepteurEntrepriseSecretCode == b.recepteurEntrepriseSecretCode
            && a.recepteurServiceLibelle == b.recepteurServiceLibelle
            && a.recepteurServiceConfig == b.recepteurServiceConfig
            && a.isDuplicate == b.isDuplicate && a.trackId == b.trackId
            && a.recepteurEntrepriseName == b.recepteurEntrepriseName && a.isCreate == b.isCreate
            && a.isDuplicateValid == b.isDuplicateValid;
}

template<>
struct stored::Declared<MessageCollation>
{
    // Pairs all 36 members with the numbers 0 to 35, in the order the struct declares them. Number
    // 18 is the emitter's company name, which is recorded although equality ignores it. The two
    // raw Value members, 23 and 30, go through any() instead of field(). The first number not in
    // use is 36.
    static constexpr Fields fields{
            field(0, &MessageCollation::id),
            field(1, &MessageCollation::processId),
            field(2, &MessageCollation::processModeleId),
            field(3, &MessageCollation::sourceMessageId),
            field(4, &MessageCollation::isEmetteurRole),
            field(5, &MessageCollation::isValid),
            field(6, &MessageCollation::message),
            field(7, &MessageCollation::timeEmis),
            field(8, &MessageCollation::status),
            field(9, &MessageCollation::nomProcess),
            field(10, &MessageCollation::nomRecepteur),
            field(11, &MessageCollation::nomEmetteur),
            field(12, &MessageCollation::numEmetteur),
            field(13, &MessageCollation::numRecepteur),
            field(14, &MessageCollation::prenomEmetteur),
            field(15, &MessageCollation::prenomRecepteur),
            field(16, &MessageCollation::emetteurId),
            field(17, &MessageCollation::emetteurEntrepriseId),
            field(18, &MessageCollation::emetteurEntrepriseName),
            field(19, &MessageCollation::emetteurProfilId),
            field(20, &MessageCollation::emetteurProfil),
            field(21, &MessageCollation::emetteurEntrepriseSecretCode),
            field(22, &MessageCollation::emetteurServiceLibelle),
            any(23, &MessageCollation::emetteurServiceConfig),
            field(24, &MessageCollation::recepteurId),
            field(25, &MessageCollation::recepteurEntrepriseId),
            field(26, &MessageCollation::recepteurProfilId),
            field(27, &MessageCollation::recepteurProfil),
            field(28, &MessageCollation::recepteurEntrepriseSecretCode),
            field(29, &MessageCollation::recepteurServiceLibelle),
            any(30, &MessageCollation::recepteurServiceConfig),
            field(31, &MessageCollation::isDuplicate),
            field(32, &MessageCollation::trackId),
            field(33, &MessageCollation::recepteurEntrepriseName),
            field(34, &MessageCollation::isCreate),
            field(35, &MessageCollation::isDuplicateValid),
    };
};
// Instantiates the adapter here, where the field list is visible. It has to stay below the
// specialisation, which must be declared before its first use.
template class DeclaredAdapter<MessageCollation>;

// Profiles have their own numbering, which starts again at 0 and is independent of the message
// list above.
template<>
struct stored::Declared<MessageProfil>
{
    static constexpr Fields fields{
            field(0, &MessageProfil::id),
            field(1, &MessageProfil::libelle),
    };
};
template class DeclaredAdapter<MessageProfil>;

} // namespace tarvik
