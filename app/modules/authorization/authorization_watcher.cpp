/*
 * Wraps a child widget and sends the schema request for its workflow on the first showing, then
 * again whenever a different workflow is set.
 */
#include "modules/authorization/authorization_watcher.h"

#include "blocs/authorization/authorization_bloc.h"

#include <QShowEvent>
#include <QVBoxLayout>

namespace tarvik {

AuthorizationWatcher::AuthorizationWatcher(AuthorizationBloc &bloc,
                                           std::optional<Workflow> workflow, QWidget *child,
                                           QWidget *parent)
    : QWidget(parent), m_bloc(bloc), m_workflow(std::move(workflow)), m_child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_child)
        layout->addWidget(m_child);
}

void AuthorizationWatcher::setWorkflow(std::optional<Workflow> workflow)
{
    // An equal workflow causes no second request. One set before the first showing is only stored,
    // and showEvent() asks for the latest.
    if (workflow == m_workflow)
        return;
    m_workflow = std::move(workflow);
    // Before the first showing the request waits for it.
    if (m_shown)
        request();
}

void AuthorizationWatcher::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    // Show events recur each time the widget reappears; the flag limits them to one request.
    m_shown = true;
    request();
}

void AuthorizationWatcher::request()
{
    if (m_workflow)
        m_bloc.add(GetAuthorizationSchemaInWorkflow{*m_workflow});
}

} // namespace tarvik
