#pragma once

#include "core/value.h"
#include "database/declared_fields.h"
#include "models/people/profil.h"

#include <QList>
#include <QString>

#include <optional>

namespace tarvik {

// A person of the client company or of one of its contractors. `fullName` is "nom prenom" and
// takes no part in equality.
struct User
{
    qint64 id = 0;
    QString nom = {};
    QString prenom = {};
    std::optional<QString> fullName = {};
    std::optional<QString> mail = {};
    std::optional<QString> tel = {};
    std::optional<qint64> companyId = {};
    std::optional<QString> color = {};
    std::optional<qint64> serviceId = {};
    std::optional<bool> enable = {};
    bool isSuperAdmin = false;
    std::optional<QString> photoPath = {};
    std::optional<QString> rfId = {};
    std::optional<qint64> profilId = {};
    bool isProfilChangeable = false;
    std::optional<QList<Profil>> possibleProfils = {};
    std::optional<qint64> photoId = {};
    std::optional<QString> fonction = {};
    std::optional<QString> dateNaissance = {};
    std::optional<bool> missingHabilitation = {};

    static User fromJson(const ValueMap &json);
    ValueMap toJson() const;
    // Replaces the given fields; `fullName` is made again from the names.
    User copyWith(std::optional<qint64> profilId = std::nullopt,
                  std::optional<QList<Profil>> possibleProfils = std::nullopt) const;

    friend bool operator==(const User &a, const User &b);
};

TARVIK_DECLARED_ADAPTER(User, 20);

} // namespace tarvik
