#include "models/messaging/message_collation.h"

#include "core/json_reader.h"
#include "database/stored_fields.h"

namespace tarvik {

namespace {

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

template<class T>
void take(T &field, const std::optional<T> &change)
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
    m.emetteurServiceConfig = json.value("emetteurServiceConfig");
    m.recepteurId = intOr(json, "recepteurId");
    m.recepteurEntrepriseId = intOr(json, "recepteurEntrepriseId");
    m.recepteurProfilId = intOr(json, "recepteurProfilId");
    m.recepteurProfil = text(json, "recepteurProfil");
    m.recepteurEntrepriseSecretCode = text(json, "recepteurEntrepriseSecretCode");
    m.recepteurServiceLibelle = text(json, "recepteurServiceLibelle");
    m.recepteurServiceConfig = json.value("recepteurServiceConfig");
    m.trackId = m.id;
    m.recepteurEntrepriseName = QString();
    return m;
}

MessageCollation MessageCollation::defaultMessage()
{
    MessageCollation m;
    m.isEmetteurRole = true;
    m.recepteurEntrepriseName = QString();
    return m;
}

MessageCollation MessageCollation::copyWith(const Changes &c) const
{
    MessageCollation m = *this;
    take(m.id, c.id);
    take(m.isEmetteurRole, c.isEmetteurRole);
    take(m.isValid, c.isValid);
    take(m.message, c.message);
    take(m.status, c.status);
    take(m.timeEmis, c.timeEmis);
    take(m.nomProcess, c.nomProcess);
    take(m.nomEmetteur, c.nomEmetteur);
    take(m.nomRecepteur, c.nomRecepteur);
    take(m.numEmetteur, c.numEmetteur);
    take(m.numRecepteur, c.numRecepteur);
    take(m.emetteurId, c.emetteurId);
    take(m.emetteurEntrepriseId, c.emetteurEntrepriseId);
    take(m.emetteurEntrepriseName, c.emetteurEntrepriseName);
    take(m.emetteurProfilId, c.emetteurProfilId);
    take(m.emetteurProfil, c.emetteurProfil);
    take(m.emetteurServiceLibelle, c.emetteurServiceLibelle);
    take(m.recepteurId, c.recepteurId);
    take(m.recepteurEntrepriseId, c.recepteurEntrepriseId);
    if (c.recepteurEntrepriseName)
        m.recepteurEntrepriseName = c.recepteurEntrepriseName;
    take(m.recepteurProfilId, c.recepteurProfilId);
    take(m.recepteurProfil, c.recepteurProfil);
    take(m.recepteurServiceLibelle, c.recepteurServiceLibelle);
    take(m.isDuplicate, c.isDuplicate);
    take(m.isDuplicateValid, c.isDuplicateValid);
    take(m.isCreate, c.isCreate);
    if (c.trackId)
        m.trackId = c.trackId;
    return m;
}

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

void MessageCollationAdapter::writeFields(BinaryWriter &out, const MessageCollation &e,
                                          const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 36);
    w.field(0, e.id);
    w.field(1, e.processId);
    w.field(2, e.processModeleId);
    w.field(3, e.sourceMessageId);
    w.field(4, e.isEmetteurRole);
    w.field(5, e.isValid);
    w.field(6, e.message);
    w.field(7, e.timeEmis);
    w.field(8, e.status);
    w.field(9, e.nomProcess);
    w.field(10, e.nomRecepteur);
    w.field(11, e.nomEmetteur);
    w.field(12, e.numEmetteur);
    w.field(13, e.numRecepteur);
    w.field(14, e.prenomEmetteur);
    w.field(15, e.prenomRecepteur);
    w.field(16, e.emetteurId);
    w.field(17, e.emetteurEntrepriseId);
    w.field(18, e.emetteurEntrepriseName);
    w.field(19, e.emetteurProfilId);
    w.field(20, e.emetteurProfil);
    w.field(21, e.emetteurEntrepriseSecretCode);
    w.field(22, e.emetteurServiceLibelle);
    w.field(23, e.emetteurServiceConfig);
    w.field(24, e.recepteurId);
    w.field(25, e.recepteurEntrepriseId);
    w.field(26, e.recepteurProfilId);
    w.field(27, e.recepteurProfil);
    w.field(28, e.recepteurEntrepriseSecretCode);
    w.field(29, e.recepteurServiceLibelle);
    w.field(30, e.recepteurServiceConfig);
    w.field(31, e.isDuplicate);
    w.field(32, e.trackId);
    w.field(33, e.recepteurEntrepriseName);
    w.field(34, e.isCreate);
    w.field(35, e.isDuplicateValid);
}

MessageCollation MessageCollationAdapter::readFields(const RecordReader &f) const
{
    using stored::required;
    MessageCollation m;
    m.id = required<qint64>(f, 0);
    m.processId = required<qint64>(f, 1);
    m.processModeleId = required<qint64>(f, 2);
    m.sourceMessageId = required<qint64>(f, 3);
    m.isEmetteurRole = required<bool>(f, 4);
    m.isValid = required<bool>(f, 5);
    m.message = required<QString>(f, 6);
    m.timeEmis = required<QString>(f, 7);
    m.status = required<QString>(f, 8);
    m.nomProcess = required<QString>(f, 9);
    m.nomRecepteur = required<QString>(f, 10);
    m.nomEmetteur = required<QString>(f, 11);
    m.numEmetteur = required<qint64>(f, 12);
    m.numRecepteur = required<qint64>(f, 13);
    m.prenomEmetteur = required<QString>(f, 14);
    m.prenomRecepteur = required<QString>(f, 15);
    m.emetteurId = required<qint64>(f, 16);
    m.emetteurEntrepriseId = required<qint64>(f, 17);
    m.emetteurEntrepriseName = required<QString>(f, 18);
    m.emetteurProfilId = required<qint64>(f, 19);
    m.emetteurProfil = required<QString>(f, 20);
    m.emetteurEntrepriseSecretCode = required<QString>(f, 21);
    m.emetteurServiceLibelle = required<QString>(f, 22);
    m.emetteurServiceConfig = stored::any(f, 23);
    m.recepteurId = required<qint64>(f, 24);
    m.recepteurEntrepriseId = required<qint64>(f, 25);
    m.recepteurProfilId = required<qint64>(f, 26);
    m.recepteurProfil = required<QString>(f, 27);
    m.recepteurEntrepriseSecretCode = required<QString>(f, 28);
    m.recepteurServiceLibelle = required<QString>(f, 29);
    m.recepteurServiceConfig = stored::any(f, 30);
    m.isDuplicate = required<bool>(f, 31);
    m.trackId = stored::optional<qint64>(f, 32);
    m.recepteurEntrepriseName = stored::optional<QString>(f, 33);
    m.isCreate = required<bool>(f, 34);
    m.isDuplicateValid = required<bool>(f, 35);
    return m;
}

void MessageProfilAdapter::writeFields(BinaryWriter &out, const MessageProfil &e,
                                       const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 2);
    w.field(0, e.id);
    w.field(1, e.libelle);
}

MessageProfil MessageProfilAdapter::readFields(const RecordReader &f) const
{
    MessageProfil p;
    p.id = stored::required<qint64>(f, 0);
    p.libelle = stored::required<QString>(f, 1);
    return p;
}

} // namespace tarvik
