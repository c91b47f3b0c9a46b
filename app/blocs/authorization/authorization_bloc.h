#pragma once

// Fetches the authorisation schemas and keeps them in the local store, from which the form
// decides synchronously who may act on a signature or provision element. No screen reads the
// state: what counts is the content of the box.

#include "core/state_holder.h"
#include "core/status_enum.h"
#include "models/access/authorization_schema.h"
#include "models/process/workflow.h"

#include <QList>

#include <optional>

namespace tarvik {

class AuthorizationRepository;
class AuthorizationSchemaBox;

struct AuthorizationState
{
    QList<AuthorizationSchema> data;
    std::optional<StatusEnum> status = StatusEnum::unknown;

    // Without `data` the current list stays; without `status` there is none.
    AuthorizationState copyWith(std::optional<QList<AuthorizationSchema>> data = std::nullopt,
                                std::optional<StatusEnum> status = std::nullopt) const;

    friend bool operator==(const AuthorizationState &, const AuthorizationState &) = default;
};

// Every schema of the company.
struct GetAuthorizationSchemaEvent
{ };

// The schemas of one workflow model.
struct GetAuthorizationSchemaInWorkflow
{
    Workflow workflow;
};

class AuthorizationBloc : public StateHolder<AuthorizationState>
{
public:
    // Both must outlive the holder.
    AuthorizationBloc(AuthorizationRepository &repository, AuthorizationSchemaBox &box);

private:
    QCoro::Task<void> onGetAuthorizationSchema(const GetAuthorizationSchemaEvent &event);
    QCoro::Task<void>
    onGetAuthorizationSchemaInProcess(const GetAuthorizationSchemaInWorkflow &event);
    QCoro::Task<void> load(std::optional<qint64> workflowId);

    AuthorizationRepository &m_repository;
    AuthorizationSchemaBox &m_box;
};

} // namespace tarvik
