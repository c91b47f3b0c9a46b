/*
 * Builds a person record out of the stored session, or none without one. Only the fields a session
 * carries are filled; both rights flags are set to false, whatever the session says.
 */
#include "blocs/shell/user_service.h"

#include "storages/access_boxes.h"

namespace tarvik {

std::optional<User> UserService::getUser(const AuthenticationBox &box)
{
    const std::optional<Authentication> session = box.get();
    if (!session)
        return std::nullopt;
    User user;
    user.id = session->idUser;
    // "nom" is the family name, "prenom" the given one.
    user.nom = session->lastName.value_or(QString());
    user.prenom = session->firstName.value_or(QString());
    user.fullName = session->fullName;
    user.color = session->userColor;
    user.isSuperAdmin = false;
    user.isProfilChangeable = false;
    return user;
}

} // namespace tarvik
