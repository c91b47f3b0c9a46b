/*
 * Gives each access box its name, key and set of operations, while the work stays in the protected
 * members of the base classes. A caller can use only what a class lists with `using`, so that list
 * decides what may happen to a box. Records go in under their id except in the session box, which
 * has one fixed key, and the schema box, which files by text.
 */
#pragma once

// Box classes of the signed-in session, menus, permissions, authorisation schemas and users.

#include "models/access/authentication.h"
#include "models/access/authorization_schema.h"
#include "models/access/menu_item.h"
#include "models/access/permission.h"
#include "models/people/user.h"
#include "storages/abstract_box.h"

namespace tarvik {

// The session, alone under a fixed key.
class AuthenticationBox final : public SingleRecordBox<AuthenticationBox, Authentication>
{
public:
    using SingleRecordBox::SingleRecordBox;
    static constexpr const char *kBoxName = "authentication";
    static constexpr const char *kRecordKey = "user";
    using SingleRecordBox::get;
    using SingleRecordBox::put;
    using SingleRecordBox::removeAll;
};

// By the schema's key text, not its id.
class AuthorizationSchemaBox final : public AbstractBox<AuthorizationSchemaBox, AuthorizationSchema>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "authorizationSchema";
    using AbstractBox::get;
    using AbstractBox::getAll;
    using AbstractBox::remove;
    void addAll(const QList<AuthorizationSchema> &schemas)
    {
        // Replaces the base's addAll, which would file by id. `get` and `remove` must be given
        // this same key text, and of two schemas sharing it the later one stays.
        addAllBy(schemas, [](const AuthorizationSchema &s) { return s.key; });
    }
};

// Only deletions are public here; reading and writing stay protected.
class MenuItemBox final : public AbstractBox<MenuItemBox, MenuItem>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "menuItem";
    using AbstractBox::remove;
    using AbstractBox::removeAll;
};

class PermissionBox final : public AbstractBox<PermissionBox, Permission>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "permission";
    using AbstractBox::addAll;
    using AbstractBox::getAll;
    using AbstractBox::remove;
    using AbstractBox::removeAll;
};

class UserBox final : public AbstractBox<UserBox, User>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "user";
    using AbstractBox::add;
    using AbstractBox::addAll;
    using AbstractBox::get;
    using AbstractBox::getAll;
    using AbstractBox::remove;
    using AbstractBox::removeAll;
};

} // namespace tarvik
