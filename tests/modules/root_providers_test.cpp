/*
 * Checks what provideRootServices puts into a Registry: which objects are made on demand, which
 * concrete class stands behind an interface, and in what order startup steps, offline queues and
 * named screen parts come. The registry tests fill a registry that refuses unprovided types, then
 * look things up in it. Several first open a store in a temporary directory and scope it, and
 * those that look up the process form bloc register a navigator and a notifier beforehand. The
 * last test uses no registry and exercises StepList alone.
 */
#include "modules/app/root_providers.h"

#include "blocs/mercure/mercure_bloc.h"
#include "blocs/mercure/mercure_calls.h"
#include "blocs/process_form/process_formula_bloc.h"
#include "blocs/process_form/process_formula_calls.h"
#include "blocs/shell/shell_steps.h"
#include "components/routes/screen_parts.h"
#include "config/api_client.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/registry.h"
#include "modules/activity_capture/activity_progress_view.h"
#include "modules/authorization/authorization_watcher.h"
#include "modules/chat/chat_button_view.h"
#include "repositories/fichier_repository.h"
#include "repositories/message_collation_repository.h"
#include "repositories/process_repository.h"
#include "repositories/tableau_repository.h"
#include "repositories/two_fa_repository.h"
#include "services/offline/offline_replay.h"
#include "services/offline/process_replay_service.h"
#include "storages/abstract_box.h"
#include "storages/equipment_general_tab_repository.h"
#include "support/recording_navigator.h"
#include "support/recording_notify.h"
#include "support/sign_in_setup.h"
#include "support/test_store.h"

#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvik;

TEST(RootProviders, EachRepositoryIsMadeAtItsFirstLookupAndKept)
{
    ApiClient client;
    // With Refuse, looking up a type that was not provided throws RegistryError, which the
    // TableauRepository check at the end of this test relies on.
    Registry registry(Unprovided::Refuse);
    provideRootServices(registry, client);
    // peek reports what already exists without making it. It gives null here before the first get,
    // and null again below for FichierRepository, so making one repository does not make that one
    // too.
    EXPECT_EQ(registry.peek<ProcessRepository>(), nullptr);
    ProcessRepository &processes = registry.get<ProcessRepository>();
    EXPECT_EQ(&registry.get<ProcessRepository>(), &processes);
    EXPECT_EQ(registry.peek<FichierRepository>(), nullptr);
    EXPECT_NO_THROW(registry.get<EquipmentGeneralTabRepository>());
    EXPECT_NO_THROW(registry.get<TwoFaRepository>());
    EXPECT_NO_THROW(registry.get<MessageCollationRepository>());
    // Each process screen makes its own.
    EXPECT_THROW(registry.get<TableauRepository>(), RegistryError);
}

TEST(RootProviders, TheShellsProcessSynchronisationGoesThroughTheFormEngine)
{
    // Declaration order matters here: locals are destroyed in reverse, so the registry and what it
    // made go first, then the scope, then the store, and last the directory the store was opened
    // in.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::unique_ptr<Store> store = tarvik::testing::openTestStore(dir.path());
    const ScopedBoxStore scoped(*store);
    tarvik::testing::RecordingNavigator navigator;
    tarvik::testing::RecordingNotify notify;
    ApiClient client;
    Registry registry(Unprovided::Refuse);
    provideRootServices(registry, client);
    // Both recorders are declared before the registry and so are still alive while it is torn
    // down.
    registry.use<Navigator>(navigator);
    registry.use<Notify>(notify);
    ProcessEngineCalls &shell = registry.get<ProcessEngineCalls>();
    // The cast is done on a pointer so that another class behind the interface gives null and a
    // failed assertion; a cast to a reference would throw instead.
    ASSERT_NE(dynamic_cast<ProcessFormulaCalls *>(&shell), nullptr);
    ProcessFormulaBloc &form = registry.get<ProcessFormulaBloc>();

    // The engine replays through the registry's one replay service.
    ProcessReplayService &replays = registry.get<ProcessReplayService>();
    QList<StatusEnum> replayed;
    // Listening starts before sync is called, so that the change to syncing is recorded as well as
    // the final one.
    const Subscription watching
            = replays.onStatusChanged([&] { replayed.append(replays.status()); });
    shell.sync();
    // The form's pending work has to finish before the statuses are read, or the checks could see
    // a replay that is still under way.
    runSync(form.idle());
    // The whole sequence is compared: a second replay or a repeated notification would add entries
    // and fail, even if the last status were still synced.
    EXPECT_EQ(replayed, (QList<StatusEnum>{StatusEnum::syncing, StatusEnum::synced}));
    EXPECT_EQ(form.state().status, StatusEnum::synced);
    EXPECT_EQ(shell.status(), StatusEnum::synced);
}

TEST(RootProviders, TheOneReplayHasTheFormsQueuesAfterTheProcessQueues)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::unique_ptr<Store> store = tarvik::testing::openTestStore(dir.path());
    const ScopedBoxStore scoped(*store);
    ApiClient client;
    Registry registry(Unprovided::Refuse);
    provideRootServices(registry, client);
    const QStringList ours{"processCreation",
                           "cache/assignWorkflow",
                           "processAction",
                           "processData",
                           "cache/risk",
                           "processSignatureData/element",
                           "processSignatureData/step",
                           "processFileData"};
    QStringList registered;
    // Names outside the expected list are skipped, so other features may place their queues
    // anywhere among these. The kept names stay in registration order, so a swapped, missing or
    // doubled process queue makes the comparison fail.
    for (const QString &name : registry.get<offline::OfflineReplay>().queueNames()) {
        if (ours.contains(name))
            registered.append(name);
    }
    EXPECT_EQ(registered, ours);
    // The equipment edits name the processes they were made in.
    const QStringList names = registry.get<offline::OfflineReplay>().queueNames();
    // indexOf gives -1 for an absent name, so a missing equipment queue fails here too.
    EXPECT_GT(names.indexOf("equipment"), names.indexOf("processData"));
}

TEST(RootProviders, OneProcessFormHolderServesTheWholeRun)
{
    tarvik::testing::RecordingNavigator navigator;
    tarvik::testing::RecordingNotify notify;
    ApiClient client;
    Registry registry(Unprovided::Refuse);
    provideRootServices(registry, client);
    registry.use<Navigator>(navigator);
    registry.use<Notify>(notify);
    ProcessFormulaBloc &form = registry.get<ProcessFormulaBloc>();
    // Addresses are compared, because a second bloc would carry its own state and the users of the
    // form would drift apart.
    EXPECT_EQ(&registry.get<ProcessFormulaBloc>(), &form);
}

TEST(RootProviders, TheShellsHubCallsGoToTheHubStateHolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::unique_ptr<Store> store = tarvik::testing::openTestStore(dir.path());
    const ScopedBoxStore scoped(*store);
    ApiClient client;
    Registry registry(Unprovided::Refuse);
    provideRootServices(registry, client);
    HubCalls &hub = registry.get<HubCalls>();
    ASSERT_NE(dynamic_cast<MercureBlocCalls *>(&hub), nullptr);
    int heard = 0;
    const Subscription listening = hub.onChanged([&] { ++heard; });
    hub.parse(ValueMap{{"type", "completed"}, {"content", true}});
    // The message is handled by the bloc behind the interface, so it is that bloc's queue of work
    // that must drain before the interface is read.
    runSync(registry.get<MercureBloc>().idle());
    EXPECT_TRUE(hub.isCompleted());
    EXPECT_EQ(hub.status(), StatusEnum::success);
    // One message must give one notification, although both the completed flag and the status are
    // read after it.
    EXPECT_EQ(heard, 1);
}

TEST(RootProviders, TheFeaturesStepsRunInTheShellsOrder)
{
    ApiClient client;
    Registry registry(Unprovided::Refuse);
    provideRootServices(registry, client);
    const ShellSteps &steps = registry.get<ShellSteps>();
    // The full list is compared, so adding, removing, renaming or moving a startup step means
    // changing this expectation as well.
    EXPECT_EQ(steps.startup.names(),
              (QStringList{"Permission.get",
                           "Page.get",
                           "User.getByCompany",
                           "Workflow.get",
                           "Authorization.getSchema",
                           "Location.get",
                           "UserSetting.get",
                           "Provider.get",
                           "Supplier.get",
                           "Service.get",
                           "Setting.get",
                           "Status.get",
                           "HabilitationEvaluation.get",
                           "QcmSetting.get",
                           "Language.get",
                           "Article.get",
                           "Risk.get",
                           "ActivityInstance.get",
                           "Equipment.get",
                           "ActivityCapture.getAll",
                           "ModeOperatoire.fetch",
                           "ArticleFamily.get",
                           "Associated.load",
                           "Habilitation.get",
                           "HabilitationDomain.get",
                           "MessageProfil.get",
                           "User.get",
                           "GammeModeleMetric.refreshLocal",
                           "MessageNotification.getUnread"}));
    EXPECT_EQ(steps.afterProcessSync.names(), QStringList{"ActivityCapture.sync"});
    EXPECT_EQ(steps.sync.names(),
              (QStringList{"Engine.offlineReplay", "Profil.sync", "MessageCollation.sync"}));
    // Equipment.get is also a startup step. The two do not clash, since each is held in a list of
    // its own.
    EXPECT_EQ(steps.afterHubReplay.names(), QStringList{"Equipment.get"});
    EXPECT_EQ(steps.hubEvents.types(), (QStringList{"equipment", "article", "settings"}));
    // The routine type editor's queues come before the processes' in the one replay.
    const QStringList queues = registry.get<offline::OfflineReplay>().queueNames();
    const qsizetype pictures = queues.indexOf(QStringLiteral("gammeTypeImageData"));
    const qsizetype creations = queues.indexOf(QStringLiteral("gammeTypeCreation"));
    const qsizetype changes = queues.indexOf(QStringLiteral("gammeTypeData"));
    // Only the first index needs a check for presence. Once it is 0 or more, each later index must
    // be greater than the one before, so a missing queue, at -1, fails its comparison.
    EXPECT_GE(pictures, 0) << queues.join(u' ').toStdString();
    EXPECT_LT(pictures, creations);
    EXPECT_LT(creations, changes);
    EXPECT_LT(changes, queues.indexOf(QStringLiteral("processCreation")));
}

TEST(RootProviders, EachFeaturesPartIsServedByNameOverTheRootHolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::unique_ptr<Store> store = tarvik::testing::openTestStore(dir.path());
    const ScopedBoxStore scoped(*store);
    ApiClient client;
    Registry registry(Unprovided::Refuse);
    provideRootServices(registry, client);
    // The capture holder follows the sign-in, as in the program.
    tarvik::testing::SignInSetup signIn(client);
    const FixedClock clock(qint64(0));
    provideSignInServices(registry, signIn.repository, signIn.records, clock, 0);
    const ScreenParts &parts = registry.get<ScreenParts>();
    EXPECT_EQ(parts.names(),
              (QStringList{kChatButtonPart, kAuthorizationWatchPart, kCaptureProgressPart}));

    int pressed = 0;
    // No parent is passed for this part, so the test owns the widget and frees it through the
    // unique_ptr.
    std::unique_ptr<QWidget> chat(
            parts.part(QString::fromLatin1(kChatButtonPart))
                    .make({registry, Value(ValueMap{{"unread", ValueList{4, 5, 4}}}), nullptr,
                           [&pressed] {
                               ++pressed;
                           }}));
    auto *button = qobject_cast<ChatButtonView *>(chat.get());
    ASSERT_NE(button, nullptr);
    // The unread list 4, 5, 4 has three entries but two distinct values, so a repeated one counts
    // once.
    EXPECT_EQ(button->unreadCount(), 2);
    button->click();
    EXPECT_EQ(pressed, 1);

    // The label is left as a raw pointer because the watcher becomes its parent, as checked below,
    // and deletes it along with itself. A smart pointer declared here would delete it a second
    // time.
    auto *steps = new QLabel;
    std::unique_ptr<QWidget> watch(
            parts.part(QString::fromLatin1(kAuthorizationWatchPart))
                    .make({registry, Value(ValueMap{{"workflowId", 7}}), steps}));
    auto *watcher = qobject_cast<AuthorizationWatcher *>(watch.get());
    ASSERT_NE(watcher, nullptr);
    EXPECT_EQ(watcher->child(), steps);
    EXPECT_EQ(steps->parentWidget(), watcher);
    ASSERT_TRUE(watcher->workflow().has_value());
    EXPECT_EQ(watcher->workflow()->id, 7);
    // An empty value still yields a watcher, only one without a workflow.
    std::unique_ptr<QWidget> unnamed(
            parts.part(QString::fromLatin1(kAuthorizationWatchPart)).make({registry, Value()}));
    ASSERT_NE(qobject_cast<AuthorizationWatcher *>(unnamed.get()), nullptr);
    EXPECT_FALSE(qobject_cast<AuthorizationWatcher *>(unnamed.get())->workflow().has_value())
            << "no workflow id asks nothing";

    QWidget screen;
    // Here a parent is passed as the last argument, so the screen owns the part and deletes it;
    // holding it in a unique_ptr as above would mix two owners.
    QWidget *progress = parts.part(QString::fromLatin1(kCaptureProgressPart))
                                .make({registry, Value(), nullptr, {}, &screen});
    ASSERT_NE(qobject_cast<ActivityProgressView *>(progress), nullptr);
    EXPECT_EQ(progress->parentWidget(), &screen);
}

TEST(ShellStepList, ALandedStepReplacesItsStandInAndAFailingStepStopsNoOther)
{
    QStringList ran;
    StepList<int> list(QStringLiteral("test"));
    const auto step = [&ran](const char *name) {
        // The inner lambda holds ran by reference and the name as a copied pointer, which is sound
        // because the names are string literals and ran outlives the list.
        return [&ran, name](int) {
            ran.append(QString::fromLatin1(name));
        };
    };
    list.add({QStringLiteral("b"), 20, step("b stand-in")});
    list.add({QStringLiteral("a"), 10, step("a")});
    list.add({QStringLiteral("c"), 20, [](int) {
                  throw std::runtime_error("refused");
              }});
    list.add({QStringLiteral("d"), 30, step("d")});
    // The feature lands: same name, its own body, its own place.
    list.add({QStringLiteral("b"), 25, step("b")});
    // The second b takes the place of the first instead of joining it: the entry at 20 is gone and
    // the new one sits at 25, giving a at 10, c at 20, b at 25 and d at 30.
    EXPECT_EQ(list.names(), (QStringList{"a", "c", "b", "d"}));
    list.run(0);
    EXPECT_EQ(ran, (QStringList{"a", "b", "d"}));
    // Replacing a name the list does not hold is reported as false, so a caller can notice a
    // mistyped step name.
    EXPECT_FALSE(list.replace(QStringLiteral("none"), step("none")));
}
