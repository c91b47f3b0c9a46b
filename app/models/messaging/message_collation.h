#pragma once

#include "core/value.h"
#include "database/declared_fields.h"

#include <QString>

#include <optional>

namespace tarvik {

// One numbered operational message between an emitter ("Agent") and a receiver
// ("Correspondant"), tied to a process, with the local flags of the offline queue. Integer fields
// hold -1 where the server gave nothing. `emetteurEntrepriseName` takes no part in equality.
struct MessageCollation
{
    qint64 id = -1;
    qint64 processId = -1;
    qint64 processModeleId = -1;
    qint64 sourceMessageId = -1;
    bool isEmetteurRole = false;
    bool isValid = false;
    QString message = {};
    QString timeEmis = {};
    QString status = {};
    QString nomProcess = {};
    QString nomRecepteur = {};
    QString nomEmetteur = {};
    qint64 numEmetteur = -1;
    qint64 numRecepteur = -1;
    QString prenomEmetteur = {};
    QString prenomRecepteur = {};
    qint64 emetteurId = -1;
    qint64 emetteurEntrepriseId = -1;
    QString emetteurEntrepriseName = {};
    qint64 emetteurProfilId = -1;
    QString emetteurProfil = {};
    QString emetteurEntrepriseSecretCode = {};
    QString emetteurServiceLibelle = {};
    Value emetteurServiceConfig = {};
    qint64 recepteurId = -1;
    qint64 recepteurEntrepriseId = -1;
    qint64 recepteurProfilId = -1;
    QString recepteurProfil = {};
    QString recepteurEntrepriseSecretCode = {};
    QString recepteurServiceLibelle = {};
    Value recepteurServiceConfig = {};
    bool isDuplicate = false;
    std::optional<qint64> trackId; // local id of a message queued offline
    std::optional<QString> recepteurEntrepriseName = {};
    bool isCreate = false;
    bool isDuplicateValid = false;

    static MessageCollation fromJson(const ValueMap &json);
    // The empty entry a new message starts from.
    static MessageCollation defaultMessage();

    // A field left empty here keeps its current value.
    struct Changes
    {
        std::optional<qint64> id = {};
        std::optional<bool> isEmetteurRole = {};
        std::optional<bool> isValid = {};
        std::optional<QString> message = {};
        std::optional<QString> status = {};
        std::optional<QString> timeEmis = {};
        std::optional<QString> nomProcess = {};
        std::optional<QString> nomEmetteur = {};
        std::optional<QString> nomRecepteur = {};
        std::optional<qint64> numEmetteur = {};
        std::optional<qint64> numRecepteur = {};
        std::optional<qint64> emetteurId = {};
        std::optional<qint64> emetteurEntrepriseId = {};
        std::optional<QString> emetteurEntrepriseName = {};
        std::optional<qint64> emetteurProfilId = {};
        std::optional<QString> emetteurProfil = {};
        std::optional<QString> emetteurServiceLibelle = {};
        std::optional<qint64> recepteurId = {};
        std::optional<qint64> recepteurEntrepriseId = {};
        std::optional<QString> recepteurEntrepriseName = {};
        std::optional<qint64> recepteurProfilId = {};
        std::optional<QString> recepteurProfil = {};
        std::optional<QString> recepteurServiceLibelle = {};
        std::optional<bool> isDuplicate = {};
        std::optional<bool> isDuplicateValid = {};
        std::optional<bool> isCreate = {};
        std::optional<qint64> trackId = {};
    };
    MessageCollation copyWith(const Changes &changes) const;

    friend bool operator==(const MessageCollation &a, const MessageCollation &b);
};

// A message profile that either side of a message can hold.
struct MessageProfil
{
    qint64 id = 0;
    QString libelle = {};

    friend bool operator==(const MessageProfil &, const MessageProfil &) = default;
};

TARVIK_DECLARED_ADAPTER(MessageCollation, 68);

TARVIK_DECLARED_ADAPTER(MessageProfil, 69);

} // namespace tarvik
