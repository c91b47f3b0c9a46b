/*
 * Registers the shell's own loads and the handler for pushed settings. Nothing is loaded here:
 * each lambda looks its state holder up in the registry when the shell runs it, so registration
 * itself touches no holder. The numbers interleave these loads with those of the features in the
 * same list, and fix the order in which they are asked for.
 */
#include "blocs/shell/shell_own_steps.h"

#include "blocs/language/language_bloc.h"
#include "blocs/page/page_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "blocs/setting/setting_bloc.h"
#include "blocs/shell/shell_steps.h"
#include "blocs/status/status_cubit.h"
#include "blocs/workflow/workflow_bloc.h"
#include "core/async.h"
#include "core/log.h"
#include "core/registry.h"

namespace tarvik {

void registerShellOwnSteps(ShellSteps &steps)
{
    steps.startup.add({QStringLiteral("Permission.get"), 10, [](const StartupContext &c) {
                           c.registry.get<PermissionBloc>().add(
                                   PermissionGetEvent{c.authentication, c.softwareId});
                       }});
    steps.startup.add({QStringLiteral("Page.get"), 20, [](const StartupContext &c) {
                           c.registry.get<PageBloc>().add(PageGetEvent{c.softwareId});
                       }});
    steps.startup.add({QStringLiteral("Workflow.get"), 40, [](const StartupContext &c) {
                           c.registry.get<WorkflowBloc>().add(WorkflowGetEvent{});
                       }});
    steps.startup.add({QStringLiteral("Setting.get"), 110, [](const StartupContext &c) {
                           c.registry.get<SettingBloc>().add(SettingGetEvent{c.softwareId});
                       }});
    steps.startup.add(
            {QStringLiteral("Status.get"), 120, [](const StartupContext &c) {
                 // The company is optional in the session, and `getStatus` needs its id; without
                 // one this step ends here and the later steps still run.
                 if (!c.authentication.idCompany) {
                     qCWarning(lcApp) << "The session names no company: its "
                                         "statuses are not loaded";
                     return;
                 }
                 // A step's `run` returns void and cannot await the task, so it is started
                 // detached.
                 startDetached(c.registry.get<StatusCubit>().getStatus(*c.authentication.idCompany),
                               "status load");
             }});
    steps.startup.add({QStringLiteral("Language.get"), 150, [](const StartupContext &c) {
                           c.registry.get<LanguageBloc>().add(LanguageGetEvent{});
                       }});

    // The event's `content` is read as a complete setting: the update replaces the held one whole,
    // with no merge of single fields.
    steps.hubEvents.add(QStringLiteral("settings"), QStringLiteral("Setting.update"),
                        [](Registry &r, const ValueMap &event) {
                            r.get<SettingBloc>().add(SettingUpdateEvent{
                                    Setting::fromJson(event.value("content").toMap())});
                        });
}

} // namespace tarvik
