/*
 * Fills the shell's step lists with placeholders that log their name and do nothing else.
 * `registerPendingFeatureSteps` must run before the features register theirs: in these lists the
 * last step added under a name wins, so a placeholder added later would push out the working step.
 */
#include "blocs/shell/pending_steps.h"

#include "blocs/shell/shell_steps.h"
#include "core/log.h"

namespace tarvik {

namespace {

void notLanded(const QString &step)
{
    qCInfo(lcApp).noquote() << step << "is not part of this build: nothing sent";
}

// The argument types are deduced from the list, so one helper serves the start-up list, which
// passes a `StartupContext`, and those that pass the `Registry`; the step ignores both.
template<class... Args>
void standIn(StepList<Args...> &list, const char *name, int order)
{
    const QString step = QString::fromLatin1(name);
    list.add({step, order, [step](Args...) {
                  notLanded(step);
              }});
}

} // namespace

// A step's place comes from its number, not from the line it is added on: `User.getByCompany` at
// 30 runs between `Page.get` at 20 and `Workflow.get` at 40, although those two are registered
// elsewhere.
void registerPendingFeatureSteps(ShellSteps &steps)
{
    // The shell's own loads take 10 (permissions), 20 (pages), 110 (settings), 120 (statuses)
    // and 150 (languages); the authorisation schemas 50.
    auto &startup = steps.startup;
    // Needs the session's client company.
    standIn(startup, "User.getByCompany", 30);
    standIn(startup, "Location.get", 60);
    standIn(startup, "UserSetting.get", 70);
    standIn(startup, "Provider.get", 80);
    standIn(startup, "Supplier.get", 90);
    standIn(startup, "Service.get", 100);
    standIn(startup, "HabilitationEvaluation.get", 130);
    standIn(startup, "QcmSetting.get", 140);
    standIn(startup, "Article.get", 160);
    standIn(startup, "Risk.get", 170);
    standIn(startup, "ActivityInstance.get", 180);
    standIn(startup, "Equipment.get", 190);
    standIn(startup, "ActivityCapture.getAll", 200);
    standIn(startup, "ModeOperatoire.fetch", 210);
    standIn(startup, "ArticleFamily.get", 220);
    standIn(startup, "Associated.load", 230);
    standIn(startup, "Habilitation.get", 240);
    standIn(startup, "HabilitationDomain.get", 250);
    standIn(startup, "MessageProfil.get", 260);
    // Needs the session's own company.
    standIn(startup, "User.get", 270);
    standIn(startup, "GammeModeleMetric.refreshLocal", 280);
    standIn(startup, "MessageNotification.getUnread", 290);

    // The process engine takes 5 and 60 in `sync`.
    standIn(steps.afterProcessSync, "ActivityCapture.sync", 20);

    standIn(steps.sync, "Profil.sync", 30);
    standIn(steps.sync, "MessageCollation.sync", 40);

    // A start-up step has this name too; names are unique only within one list, so neither
    // replaces the other.
    standIn(steps.afterHubReplay, "Equipment.get", 10);

    // Hub handlers are keyed by event type: a feature takes over by adding the same type, or by
    // calling `replace` with the step name.
    for (const auto &[type, name] :
         {std::pair{"equipment", "Equipment.refresh"}, std::pair{"article", "Article.refresh"}}) {
        const QString step = QString::fromLatin1(name);
        steps.hubEvents.add(QString::fromLatin1(type), step,
                            [step](Registry &, const ValueMap &) { notLanded(step); });
    }
}

} // namespace tarvik
