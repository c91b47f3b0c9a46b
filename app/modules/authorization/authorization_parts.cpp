/*
 * Registers a factory that builds an authorization watcher around the content a screen hands over,
 * taking the workflow id from the request's arguments.
 */
#include "modules/authorization/authorization_parts.h"

#include "blocs/authorization/authorization_bloc.h"
#include "components/routes/screen_parts.h"
#include "core/registry.h"
#include "modules/authorization/authorization_watcher.h"

namespace tarvik {

void registerAuthorizationParts(ScreenParts &parts)
{
    parts.add(QString::fromLatin1(kAuthorizationWatchPart),
              [](const PartRequest &request) -> QWidget * {
                  // The schemas are asked by the workflow model's id alone.
                  std::optional<Workflow> workflow;
                  // Arguments that are not a map, or an id that is not an integer, leave the
                  // workflow empty; the watcher still wraps the content but requests nothing until
                  // setWorkflow() gives it one.
                  const Value id = request.arguments.isMap()
                          ? request.arguments.toMap().value("workflowId")
                          : Value();
                  if (id.isInt()) {
                      workflow.emplace();
                      workflow->id = id.toInt();
                  }
                  return new AuthorizationWatcher(request.registry.get<AuthorizationBloc>(),
                                                  std::move(workflow), request.content,
                                                  request.parent);
              });
}

} // namespace tarvik
