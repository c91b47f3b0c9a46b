// The board filter button and its sheets, and the process picker.

#include "gallery.h"

#include "blocs/menu/menu_bloc.h"
#include "blocs/organisation/provider_bloc.h"
#include "blocs/organisation/service_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "blocs/process_filter/filter_bloc.h"
#include "components/sheets/action_sheet.h"
#include "components/sheets/bottom_sheet.h"
#include "config/api_client.h"
#include "config/environment.h"
#include "core/json.h"
#include "core/translation_service.h"
#include "models/access/permission_rules.h"
#include "modules/app/stacked_navigator.h"
#include "modules/process_filter/process_action_sheet.h"
#include "modules/process_filter/process_filter_sheet.h"
#include "repositories/filter_repository.h"
#include "repositories/organisation_repositories.h"
#include "repositories/permission_repository.h"
#include "repositories/user_setting_repository.h"
#include "storages/access_boxes.h"
#include "storages/organisation_boxes.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tarvik::gallery {

namespace shots_process_filter {
namespace {

// The using declarations make emitState callable from outside and inherit the constructors, so a
// shot can put a state in place without going through an event or a server answer. The four types
// below do the same for their own blocs.
struct ShownFilters : FilterBloc
{
    using FilterBloc::emitState;
    using FilterBloc::FilterBloc;
};
struct ShownSettings : UserSettingBloc
{
    using UserSettingBloc::emitState;
    using UserSettingBloc::UserSettingBloc;
};
struct ShownPermission : PermissionBloc
{
    using PermissionBloc::emitState;
    using PermissionBloc::PermissionBloc;
};
struct ShownProviders : ProviderBloc
{
    using ProviderBloc::emitState;
    using ProviderBloc::ProviderBloc;
};
// What the screens call departments are the records held by ServiceBloc.
struct ShownDepartments : ServiceBloc
{
    using ServiceBloc::emitState;
    using ServiceBloc::ServiceBloc;
};

// All groups belong to board 4, the number also used for the filter state and the button. Groups 3
// and 4 are plain; 5 and 6 are of type Workflow and carry a control, whose id is repeated as text
// in the key of their value, such as 4002 and "4002".
const char *const kGroups = R"([
  {"id": 3, "libelle": "Permis ouverts", "tableau": 4},
  {"id": 4, "libelle": "Mes rondes de la semaine", "tableau": 4},
  {"id": 5, "libelle": "Par zone", "tableau": 4, "type": "Workflow",
   "control": {"id": 4002, "type": "radio_field",
               "config": {"options": ["Atelier nord", "Magasin central", "Chaufferie"]}},
   "value": [{"id": 1, "name": "Zone", "workflowId": 4, "key": "4002", "type": "Workflow",
              "value": "zone"}]},
  {"id": 6, "libelle": "Par intervenant", "tableau": 4, "type": "Workflow",
   "control": {"id": 4005, "type": "prestataire_multiple_picker",
               "config": {"entreprises": true, "services": true, "multipleSelection": true}},
   "value": [{"id": 2, "name": "Intervenant", "workflowId": 4, "key": "4005",
              "type": "Workflow", "value": "intervenant"}]}])";

// Every network call fails at once: the shots show held states only.
struct Filters
{
    // Members are built in the order written and destroyed in reverse: the client first, then the
    // repositories that take it, then the blocs that take the repositories. Moving a line up could
    // hand out a reference to an object not yet built.
    ApiClient client;
    FilterRepository filterRepository{client};
    UserSettingRepository settingRepository{client};
    PermissionRepository permissionRepository{client};
    ShownFilters filters{filterRepository};
    ShownSettings settings{settingRepository};
    ShownPermission permissions{permissionRepository, PermissionBox::instance()};
    ProviderRepository providerRepository{client};
    ServiceRepository serviceRepository{client};
    ShownProviders providers{providerRepository, ProviderBox::instance()};
    ShownDepartments departments{serviceRepository, ServiceBox::instance()};

    Filters()
    {
        // The environment is shared by the whole process, so it is set up only if nothing has done
        // so yet, and a configuration already in place is kept.
        if (!Environment::instance().isConfigured())
            Environment::instance().initConfig(
                    {QStringLiteral("http://127.0.0.1:9"),
                     QStringLiteral("http://127.0.0.1:9/.well-known/mercure"),
                     ConfigKind::Test,
                     {},
                     {},
                     {}});
        client.setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:9")));
        QList<ProcessFilterGroup> groups;
        // The parsed value has a name so that it lives through the loop over its list.
        const Value listed = parseJson(QByteArray(kGroups));
        for (const Value &g : listed.toList())
            groups.append(ProcessFilterGroup::fromJson(g.toMap()));
        filters.emitState(FilterState{groups, StatusEnum::success, 4});
        // Settings are keyed by the board number as text. The entry under "4" has id 3, the id of
        // the group "Permis ouverts", though its label differs.
        settings.emitState(UserSettingState{
                parseJson(QByteArray(R"({"process_filter": {"4": [{"id": 3, "libelle": "x"}]}})"))
                        .toMap(),
                StatusEnum::success});
        Rights all;
        // Only reading and mobile access are granted; the other rights keep their default values.
        all.canRead = all.allowMobileAccess = true;
        permissions.emitState(
                PermissionState{PermissionMap{{kOwnerPermissionKey, all}}, StatusEnum::success});
        ProviderState held;
        // The id comes from the size before the append, so the first provider gets 1 and the
        // second 2.
        for (const char *name : {"Techniserv Sud", "Rhône Levage"})
            held.data.append(Provider::fromJson(
                    ValueMap{{"id", Value(qint64(held.data.size() + 1))}, {"libelle", name}}));
        held.status = StatusEnum::success;
        providers.emitState(held);
        ServiceState own;
        // Department 11 names 10 as its parent, so "Électricité" sits under "Maintenance", while
        // "Production" has no parent. This gives the picker both a nested entry and separate ones.
        own.data = {Service::fromJson(ValueMap{{"id", 10}, {"libelle", "Maintenance"}}),
                    Service::fromJson(
                            ValueMap{{"id", 11}, {"libelle", "Électricité"}, {"parentId", 10}}),
                    Service::fromJson(ValueMap{{"id", 12}, {"libelle", "Production"}})};
        own.status = StatusEnum::success;
        departments.emitState(own);
    }

    // The result refers to the blocs in this object and does not own them, so whatever receives it
    // must be gone before this object is. Providers and departments are passed as pointers set
    // afterwards.
    ProcessFilterServices services()
    {
        ProcessFilterServices out{filters, settings, permissions, nullptr, nullptr};
        out.providers = &providers;
        out.departments = &departments;
        return out;
    }
};

// Hands the button back through the reference while the page owns it, so the pointer is good only
// as long as the page exists.
QWidget *buttonPage(ProcessFilterAction *&button, Filters &f)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    auto *column = new QVBoxLayout(page);
    auto *row = new QHBoxLayout;
    row->addStretch();
    // The first callback reports no board and the second drops the chosen values, so a choice
    // changes nothing outside the button.
    button = new ProcessFilterAction(
            f.services(), 4, [] { return std::optional<Tableau>(); }, [](const ValueList &) {});
    row->addWidget(button);
    // The row has no parent widget when the button is added to it; joining the page's layout is
    // what makes the page the button's parent.
    column->addLayout(row);
    column->addStretch();
    return page;
}

bool filterSheets(Shot &shot)
{
    bool ok = true;
    // Declared before the page is made and destroyed after it is cleared, because the button works
    // on the blocs held here.
    Filters f;
    ProcessFilterAction *button = nullptr;
    shot.setPage(buttonPage(button, f));
    ok &= shot.capture(QStringLiteral("process-filter-button"));
    button->openBottomSheet();
    // The press asks the server again, which fails here: the held groups are shown again.
    f.filters.emitState(f.filters.state());
    Shot::settle(400);
    ok &= shot.capture(QStringLiteral("process-filter-sheet"));
    ProcessFilterGroup byZone;
    for (const ProcessFilterGroup &g : f.filters.state().data)
        if (g.type == QLatin1String("Workflow"))
            byZone = g;
    button->choose(byZone);
    Shot::settle(400);
    ok &= shot.capture(QStringLiteral("process-filter-value-sheet"));
    // The sheet pointer can be null, in which case there is nothing to close. Closing comes before
    // the button is pressed again, so that the next sheet does not open over this one.
    if (BottomSheet *values = button->valueSheet())
        values->close();
    Shot::settle(400);
    button->openBottomSheet();
    f.filters.emitState(f.filters.state());
    Shot::settle(400);
    ProcessFilterGroup byWorker;
    // Ids are compared as Value objects. Only "Par intervenant" has id 6, and its control allows
    // both companies and departments, which is where the held providers and departments come in.
    for (const ProcessFilterGroup &g : f.filters.state().data)
        if (g.id == Value(6))
            byWorker = g;
    button->choose(byWorker);
    Shot::settle(400);
    ok &= shot.capture(QStringLiteral("process-filter-value-contractors"));
    if (BottomSheet *values = button->valueSheet())
        values->close();
    Shot::settle(400);
    // Removes the page, and the button with it, while the blocs are still alive.
    shot.setPage(nullptr);
    return ok;
}

// Fills in only the id and the name; the other fields keep their defaults.
Process candidate(qint64 id, const char *name)
{
    Process p;
    p.id = id;
    p.name = QString::fromUtf8(name);
    return p;
}

bool processPicker(Shot &shot)
{
    bool ok = true;
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    auto *column = new QVBoxLayout(page);
    const QList<Process> candidates{candidate(1, "PT-2024-001 Soudure"),
                                    candidate(2, "PT-2024-002 Levage"),
                                    candidate(3, "PT-2024-003 Travail en hauteur")};
    // The value lists ids 3 and 1, so two of the three candidates start out selected, not in list
    // order, and 2 stays free. A list of several ids goes with the multiple flag. Designated
    // fields must follow the order in which the struct declares them.
    auto *picker = new ProcessActionSheet({.elementKey = QStringLiteral("77"),
                                           .label = uiText(u"Processus parent"),
                                           .processes = candidates,
                                           .value = Value(ValueList{Value(3), Value(1)}),
                                           .multiple = true});
    column->addWidget(picker);
    column->addStretch();
    shot.setPage(page);
    ok &= shot.capture(QStringLiteral("process-picker"));
    // The same picker is captured closed first and then open, so both shots show the same
    // selection.
    picker->field()->open();
    Shot::settle(400);
    ok &= shot.capture(QStringLiteral("process-picker-open"));
    shot.setPage(nullptr);
    return ok;
}

// The function is handed over as a pointer and builds its own blocs and pages when called, so
// nothing but the registration happens during static initialisation.
const Registrar a("process-filter-1-sheets", filterSheets);
const Registrar b("process-filter-2-picker", processPicker);

} // namespace
} // namespace shots_process_filter

} // namespace tarvik::gallery
