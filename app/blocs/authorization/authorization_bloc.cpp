/*
 * Serves both events through one load: the whole company's schemas when no workflow id is given,
 * one workflow's otherwise. The published state goes from loading to success or error, while the
 * box receives what was fetched and supplies the list when the server cannot be reached.
 */
#include "blocs/authorization/authorization_bloc.h"

#include "blocs/authorization/authorization_log.h"
#include "config/api_client.h"
#include "core/log.h"
#include "repositories/authorization_repository.h"
#include "storages/access_boxes.h"

namespace tarvik {

TARVIK_DEFINE_LOG(lcLogicAuthorization, logic, authorization)

AuthorizationState AuthorizationState::copyWith(std::optional<QList<AuthorizationSchema>> newData,
                                                std::optional<StatusEnum> newStatus) const
{
    AuthorizationState s = *this;
    if (newData)
        s.data = std::move(*newData);
    s.status = newStatus;
    return s;
}

AuthorizationBloc::AuthorizationBloc(AuthorizationRepository &repository,
                                     AuthorizationSchemaBox &box)
    : m_repository(repository), m_box(box)
{
    setPublicationLog(lcLogicAuthorization(), "AuthorizationBloc");
    on<GetAuthorizationSchemaEvent>(&AuthorizationBloc::onGetAuthorizationSchema);
    on<GetAuthorizationSchemaInWorkflow>(&AuthorizationBloc::onGetAuthorizationSchemaInProcess);
}

QCoro::Task<void> AuthorizationBloc::onGetAuthorizationSchema(const GetAuthorizationSchemaEvent &)
{
    co_await load(std::nullopt);
}

QCoro::Task<void>
AuthorizationBloc::onGetAuthorizationSchemaInProcess(const GetAuthorizationSchemaInWorkflow &event)
{
    co_await load(event.workflow.id);
}

QCoro::Task<void> AuthorizationBloc::load(std::optional<qint64> workflowId)
{
    // The list passed as absent stays in the state, so readers keep the previous schemas while the
    // new ones load.
    emitState(state().copyWith(std::nullopt, StatusEnum::loading));
    try {
        QList<AuthorizationSchema> schemas
                = co_await m_repository.getAuthorizationSchemas(workflowId);
        // Must precede the publication: the next line moves the list away, and whoever reacts to
        // success finds the box already filled.
        m_box.addAll(schemas);
        emitState(state().copyWith(std::move(schemas), StatusEnum::success));
    } catch (const ApiError &e) {
        if (e.isSocketError()) {
            // Offline, the whole box is published, even when one workflow was asked for.
            emitState(state().copyWith(m_box.getAll().values(), StatusEnum::success));
        } else {
            qCWarning(lcData) << "Authorisation schemas not loaded:" << e.what();
            emitState(state().copyWith(std::nullopt, StatusEnum::error));
        }
    }
}

} // namespace tarvik
