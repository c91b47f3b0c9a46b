#pragma once

#include "core/value.h"
#include "database/declared_fields.h"

#include <QString>

#include <optional>

namespace tarvik {

// A contractor company working for the client company. The server sends one address, "mail",
// which fills both `mail` and `email`; the record keeps them apart.
struct Provider
{
    qint64 id = 0;
    QString libelle = {};
    std::optional<QString> mail = {};
    std::optional<QString> adresse = {};
    std::optional<QString> siret = {};
    std::optional<QString> tel = {};
    std::optional<QString> email = {};
    std::optional<qint64> represenPar = {};
    std::optional<QString> raisonSociale = {};
    std::optional<QString> observation = {};
    std::optional<qint64> responsableHse = {};
    std::optional<QString> logo = {};
    std::optional<QString> medecinTravail = {};
    std::optional<QString> laborCost = {};
    std::optional<QString> consignesDeSecurity = {};

    static Provider fromJson(const ValueMap &json);
    ValueMap toJson() const;

    friend bool operator==(const Provider &, const Provider &) = default;
};

TARVIK_DECLARED_ADAPTER(Provider, 30);

} // namespace tarvik
