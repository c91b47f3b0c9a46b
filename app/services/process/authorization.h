#pragma once

// Whether the signed-in user may act on a signature or provision element of a process form,
// decided from the authorisation schema stored under the element's key. The decision is a
// synchronous read of the local store, so a form can ask while it is built.

#include "models/access/authentication.h"
#include "models/access/authorization_schema.h"
#include "models/organisation/provider_service.h"
#include "models/process/process.h"
#include "services/process/data_utils.h"

#include <QString>

#include <memory>
#include <optional>

namespace tarvik {

class AuthenticationBox;
class AuthorizationSchemaBox;

// The stored session and the schemas the questions read.
struct AuthorizationBoxes
{
    const AuthenticationBox &sessions;
    const AuthorizationSchemaBox &schemas;
};

class SchemaKeyCreator
{
public:
    // "control::42" for the element with id 42.
    static QString forControl(const Metric &element);
};

// The signed-in user.
struct Authorizer
{
    Authentication session;
    qint64 id() const { return session.idUser; }
};

struct AuthorizationContext
{
    const Authorizer &authorizer;
    const Process &process;
    const DataPath &valuePath;
    const std::optional<ProviderService> &tab;
};

class AuthorizationStrategy
{
public:
    virtual ~AuthorizationStrategy() = default;
    virtual bool verify(const AuthorizationContext &context) const = 0;

    static std::unique_ptr<AuthorizationStrategy>
    createFor(const AuthorizationCondition &condition);
};

class RoleStrategy : public AuthorizationStrategy
{
public:
    explicit RoleStrategy(Value value) : m_value(std::move(value)) { }
    bool verify(const AuthorizationContext &context) const override;

private:
    Value m_value;
};

// The same test as the role one.
class ServiceStrategy final : public RoleStrategy
{
public:
    using RoleStrategy::RoleStrategy;
};

class UserStrategy final : public AuthorizationStrategy
{
public:
    explicit UserStrategy(Value value) : m_value(std::move(value)) { }
    bool verify(const AuthorizationContext &context) const override;

private:
    Value m_value;
};

class StepValidatorStrategy final : public AuthorizationStrategy
{
public:
    explicit StepValidatorStrategy(Value value) : m_value(std::move(value)) { }
    bool verify(const AuthorizationContext &context) const override;
    // The first validated record of that step.
    static std::optional<ProcessDetail> getDetailInStep(const Process &process, qint64 stepId);

private:
    Value m_value;
};

class ControlStrategy final : public AuthorizationStrategy
{
public:
    explicit ControlStrategy(Value value) : m_value(std::move(value)) { }
    bool verify(const AuthorizationContext &context) const override;
    static bool isSameService(const AuthorizationContext &context, const Metric &element,
                              const Value &value);
    static bool isSameProvider(const AuthorizationContext &context, const Metric &element,
                               const Value &value);
    static bool isSameUser(const AuthorizationContext &context, const Metric &element,
                           const Value &value);

private:
    Value m_value;
};

// An unknown condition type: passes.
class UnsetStrategy final : public AuthorizationStrategy
{
public:
    bool verify(const AuthorizationContext &) const override { return true; }
};

// The frame of the question for one form view: its process, value path and tab.
class Authorization
{
public:
    explicit Authorization(Process process, DataPath valuePath = {},
                           std::optional<ProviderService> tab = std::nullopt)
        : m_process(std::move(process)), m_valuePath(std::move(valuePath)), m_tab(std::move(tab))
    { }

    bool forControl(const AuthorizationBoxes &boxes, const Metric &element) const;
    // Refused when nobody is signed in.
    bool forSchemaKey(const AuthorizationBoxes &boxes, const QString &key) const;
    // The stored session, none when nobody is signed in.
    static std::optional<Authorizer> user(const AuthenticationBox &sessions);

    // The decision over a given schema and user, without the store.
    bool decide(const Authorizer &user, const AuthorizationSchema &schema) const;

private:
    Process m_process;
    DataPath m_valuePath;
    std::optional<ProviderService> m_tab;
};

} // namespace tarvik
