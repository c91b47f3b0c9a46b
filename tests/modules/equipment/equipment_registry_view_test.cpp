// The registry and the detail page over the real holders: the search, a badge read, the node
// that opens the detail with the registry's tabs, and the detail's tabs from the registry and
// from a process form.

#include "modules/equipment/equipment_view.h"

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/equipment/equipment_bloc.h"
#include "blocs/equipment/equipment_fixture.h"
#include "blocs/equipment/equipment_general_bloc.h"
#include "blocs/equipment/equipment_lists_bloc.h"
#include "blocs/equipment/equipment_log_bloc.h"
#include "blocs/equipment/equipment_survey_bloc.h"
#include "blocs/equipment/location_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "blocs/setting/setting_bloc.h"
#include "core/registry.h"
#include "modules/app/root_providers.h"
#include "modules/equipment/equipment_detail_view.h"
#include "modules/equipment/equipment_survey_views.h"
#include "modules/equipment/equipment_tree_model.h"
#include "repositories/permission_repository.h"
#include "repositories/setting_repository.h"
#include "storages/asset_boxes.h"
#include "support/recording_navigator.h"
#include "support/recording_notify.h"
#include "support/settable.h"
#include "support/shell_test_setup.h"

#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QTreeView>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

using SettableAuthentication = Settable<AuthenticationBloc>;
using SettableSetting = Settable<SettingBloc>;
using SettablePermission = Settable<PermissionBloc>;

MenuItem item(qint64 id, const char *slug, std::optional<qint64> parent, const char *name)
{
    MenuItem m;
    m.id = id;
    m.slug = QString::fromUtf8(slug);
    m.parentId = parent;
    m.name = QString::fromUtf8(name);
    return m;
}

class EquipmentRegistryTest : public ShellTestSetup
{
protected:
    EquipmentRegistryTest() : ShellTestSetup(Unprovided::Refuse) { }

    void SetUp() override
    {
        ShellTestSetup::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        provideRootServices(registry, client);
        auth = &registry.set<AuthenticationBloc>(
                std::make_unique<SettableAuthentication>(repository, clock, 3600 * 1000));
        permissions = &registry.set<PermissionBloc>(
                std::make_unique<SettablePermission>(registry.get<PermissionRepository>()));
        settings = &registry.set<SettingBloc>(
                std::make_unique<SettableSetting>(registry.get<SettingRepository>()));
        Equipment site = node(1, "Site");
        Equipment pump = node(2, "Pompe", 1);
        General g;
        g.id = 20;
        g.codeRfid = QStringLiteral("TAG-77");
        pump.general = g;
        EquipmentBox::instance().put(MapKey(qint64(1)), site);
        EquipmentBox::instance().put(MapKey(qint64(2)), pump);
        EquipmentBox::instance().put(MapKey(qint64(3)), node(3, "Vanne", 1));
        Authentication a;
        a.idUser = 5;
        a.menuItems = QList<MenuItem>{item(10, "/mm_equipement", std::nullopt, "Équipements"),
                                      item(11, "/mm_equipement/general", 10, "Général"),
                                      item(12, "/mm_equipement/journal", 10, "Journal"),
                                      item(13, "/mm_equipement/releves", 10, "Relevés")};
        AuthenticationState s;
        s.authentication = a;
        auth->emitState(s);
        Rights read;
        read.canRead = true;
        Rights edit = read;
        edit.canEdit = true;
        PermissionState p;
        p.permission.insert("menu-11", read);
        p.permission.insert("menu-13", edit);
        permissions->emitState(p);
        // Every request the tabs make is answered empty.
        for (const char *method : {"GET", "POST", "PUT"})
            server.routePrefix(method, "/", [](const RecordedRequest &) {
                return FakeAnswer::json(QByteArray("[]"));
            });
    }
    void TearDown() override
    {
        detail.reset();
        view.reset();
        QCoreApplication::processEvents();
        runSync(registry.get<EquipmentBloc>().idle());
        for (StateHolderBase *holder : std::initializer_list<StateHolderBase *>{
                     &registry.get<LocationBloc>(), &registry.get<EquipmentGeneralBloc>(),
                     &registry.get<EquipmentSurveyBloc>(), &registry.get<EquipmentLogBloc>(),
                     &registry.get<EquipmentDocumentBloc>(), &registry.get<EquipmentRiskBloc>()})
            runSync(holder->idle());
        ShellTestSetup::TearDown();
    }
    EquipmentScreenServices services()
    {
        return EquipmentScreenServices::from(registry, navigator, notify);
    }
    EquipmentView &open(std::optional<qint64> menuId = qint64(10))
    {
        view = std::make_unique<EquipmentView>(services(), menuId);
        runSync(registry.get<EquipmentBloc>().idle());
        QCoreApplication::processEvents();
        return *view;
    }

    SettableAuthentication *auth = nullptr;
    SettablePermission *permissions = nullptr;
    SettableSetting *settings = nullptr;
    RecordingNavigator navigator;
    RecordingNotify notify;
    std::unique_ptr<EquipmentView> view;
    std::unique_ptr<QWidget> detail;
};

TEST_F(EquipmentRegistryTest, TypingFiltersTheTreeAfterThePause)
{
    open();
    EXPECT_EQ(view->model().nodeCount(), 3);
    QTest::keyClicks(view->searchField(), "van");
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->model().nodeCount() == 2; }, 5000));
    EXPECT_TRUE(view->model().indexOfId(3).isValid());
    EXPECT_FALSE(view->model().indexOfId(2).isValid());
    QTest::keyClicks(view->searchField(), "zzz");
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->shownPage() == 1; }, 5000));
}

TEST_F(EquipmentRegistryTest, ABadgeFindsTheEquipmentOfItsRfidCode)
{
    SettingState settings;
    settings.setting.isShowCodeRfid = true;
    settings.setting.isHideAllScanOptions = false;
    this->settings->emitState(settings);
    open();
    ASSERT_TRUE(view->scanButton());
    view->takeBadge(QStringLiteral("tag-77"));
    EXPECT_EQ(view->searchField()->text(), "tag-77");
    EXPECT_TRUE(view->model().indexOfId(2).isValid());
    EXPECT_FALSE(view->model().indexOfId(3).isValid());
}

TEST_F(EquipmentRegistryTest, WithoutTheRfidSettingThereIsNoScanButton)
{
    open();
    EXPECT_FALSE(view->scanButton());
}

TEST_F(EquipmentRegistryTest, ANodeOpensTheDetailWithTheRegistrysEntry)
{
    open();
    view->tree()->clicked(view->model().indexOfId(2));
    ASSERT_EQ(navigator.calls().size(), 1);
    EXPECT_EQ(navigator.calls().first().route, QString::fromLatin1(kEquipmentDetailRoute));
    EXPECT_EQ(navigator.calls().first().value["menuId"].toInt(), 10);
    EXPECT_EQ(navigator.calls().first().value["equipmentId"].toInt(), 2);
    // An equipment gone from the list opens nothing.
    view->openNode(99);
    EXPECT_EQ(navigator.calls().size(), 1);
}

TEST_F(EquipmentRegistryTest, TheDetailShowsTheTabsTheRightsAllowFromEitherOpener)
{
    open();
    struct Case
    {
        const char *name;
        Value arguments;
        QStringList tabs;
        bool readOnly;
    };
    const Case cases[] = {
            {"registry",
             Value(ValueMap{
                     {"equipmentId", qint64(2)}, {"tabs", "registry"}, {"menuId", qint64(10)}}),
             {"/mm_equipement/general", "/mm_equipement/releves"},
             false},
            {"process form",
             Value(ValueMap{{"equipmentId", qint64(2)}, {"tabs", "builtIn"}}),
             {"/mm_equipement/general", "/mm_equipement/releves"},
             true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        detail.reset(EquipmentDetailView::fromArguments(services(), c.arguments));
        auto *page = qobject_cast<EquipmentDetailView *>(detail.get());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->tabSlugs(), c.tabs);
        page->showTab(1);
        auto *readings
                = qobject_cast<EquipmentSurveyView *>(page->tabView("/mm_equipement/releves"));
        ASSERT_TRUE(readings);
        EXPECT_EQ(page->gate().surveyReadOnly, c.readOnly);
        QCoreApplication::processEvents();
        detail.reset();
    }
}

TEST_F(EquipmentRegistryTest, AnUnknownEquipmentShowsTheEmptyText)
{
    open();
    detail.reset(EquipmentDetailView::fromArguments(
            services(), Value(ValueMap{{"equipmentId", qint64(99)}, {"tabs", "builtIn"}})));
    EXPECT_FALSE(qobject_cast<EquipmentDetailView *>(detail.get()));
}

} // namespace
