// The parent assignment, sub-process and sequencing buttons and the status and supplier pickers
// in a process form over the real engine: what reaches the fake server online, what waits on the
// device offline, and what each stores.

#include "blocs/permission/permission_bloc.h"
#include "blocs/process_form/process_form_catalogs.h"
#include "blocs/status/status_cubit.h"
#include "blocs/workflow/workflow_bloc.h"
#include "components/inputs/text_controller.h"
#include "components/sheets/action_sheet.h"
#include "components/sheets/bottom_sheet.h"
#include "components/sheets/option_lists.h"
#include "modules/process_form/picker_views.h"
#include "modules/process_form/process_form_view.h"
#include "repositories/organisation_repositories.h"
#include "repositories/permission_repository.h"
#include "repositories/status_repository.h"
#include "repositories/workflow_repository.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "storages/access_boxes.h"
#include "storages/organisation_boxes.h"
#include "storages/process_boxes.h"
#include "support/api_test_helpers.h"
#include "support/form_fixture.h"

#include <QApplication>
#include <QTest>

#include <algorithm>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Process 500 of model 3 on board 9. Step 40 uses no sequencing, step 41 does.
ProcessJson buttonsProcess()
{
    ProcessJson process(500, "Pompe");
    // Page 9 has to agree with load(500, 9) and with the "page-9-" keys that allow() writes:
    // rights are looked up by page and model together.
    process.with("version", 4).with("pageId", 9).with("niveau", 1);
    // The 5 is the idUser that SetUp signs in, and 40 and 41 are the two steps declared below.
    process.authority(5, 40).authority(5, 41);
    // The pairs are chosen to differ in one respect. Element 70 takes a single, mandatory parent,
    // while 72 allows several. Element 73 names two models and 74 names one, which decides between
    // opening a sheet and creating the child at once.
    process.step(40, "Constat", R"({"isUseSequencing": false})")
            .element(70, "Parent", "affectation_workflow",
                     R"({"workflowId": 3, "stepIds": [40], "obligatoire": true})")
            .element(72, "Parents", "affectation_workflow",
                     R"({"workflowId": 3, "stepIds": [40], "multipleSelection": true})")
            .element(73, "Sous-tâche", "button_workflow_creator", R"({"workflowIds": [3, 4]})")
            .element(74, "Réparation", "button_workflow_creator", R"({"workflowIds": [4]})")
            .element(75, "Séquence", "button_sequencing", R"({"obligatoire": true})")
            .element(76, "Etat", "etat_picker")
            .element(77, "Fournisseur", "fournisseur_picker");
    // Element 78 has the same configuration as 75, so when one passes validation and the other
    // fails, the cause can only be the step's isUseSequencing flag.
    process.step(41, "Suite", R"({"isUseSequencing": true})")
            .element(78, "Séquence", "button_sequencing", R"({"obligatoire": true})");
    return process;
}

// Both candidates belong to model 3, the workflowId of elements 70 and 72. Two are needed so that
// a test can tap them in an order other than the list's.
const char *kCandidates = R"([
  {"id": 12, "nomCourt": "P-12", "processModele": {"id": 3, "libelle": "Intervention"}},
  {"id": 13, "nomCourt": "P-13", "processModele": {"id": 3, "libelle": "Intervention"}}
])";

// One text serves for several models: callers parse it and then overwrite the id, giving models 3
// and 4 in the catalogue and 4 or 9 in the device's box.
const char *kModel = R"({
  "id": 3, "libelle": "Intervention",
  "etapes": {"60": {"id": 60, "nom": "Demande", "ordre": 1, "metriques": [
    {"id": 80, "nom": "Note", "dataType": "short_text", "idx": 0}]}}
})";

ValueMap jm(const char *text)
{
    return parseJson(QByteArray(text)).toMap();
}

// The rights of an allowed model. A denied model is not given a weaker set; it simply has no entry
// in the permission map.
Rights creator()
{
    Rights r;
    r.canRead = true;
    r.canCreate = true;
    r.allowMobileAccess = true;
    return r;
}

class WorkflowButtonsTest : public FormFixture
{
protected:
    // Routes come first, then the holders' states, then the load, so that the process arrives when
    // models, suppliers, statuses and rights are already known.
    void SetUp() override
    {
        FormFixture::SetUp();
        buttonsProcess().serve(server);
        server.route("GET", "/api/processes", FakeAnswer::json(QByteArray(kCandidates)));
        server.route("POST", "/api/process/create",
                     FakeAnswer::json(QByteArray(
                             R"({"id": 800, "nomCourt": "Enfant", "pageId": 9,
                                 "processModele": {"id": 3, "libelle": "Intervention"}})")));
        // The answer holds the chosen parent and process 500 itself, whose parentId of 12 is what
        // the first test expects to find in the form's state afterwards.
        server.route("POST", "/api/process/assign_parents", FakeAnswer::json(QByteArray(R"([
          {"id": 12, "processModele": {"id": 3, "libelle": "Intervention"}},
          {"id": 500, "parentId": 12, "processModele": {"id": 3, "libelle": "Intervention"}}])")));
        Authentication a;
        a.idUser = 5;
        signIn(a);

        Workflow three = Workflow::fromJson(jm(kModel));
        // A copy, so model 4 has the same steps as model 3 and differs in id and label alone.
        Workflow four = three;
        four.id = 4;
        four.libelle = QStringLiteral("Réparation");
        FormCatalogState lists;
        lists.workflows = {three, four};
        lists.suppliers = {Supplier{21, QStringLiteral("Acier Dupont")},
                           Supplier{22, QStringLiteral("Béton Martin")}};
        lists.status = StatusEnum::success;
        // The lists are put straight into the holder, so these tests need no route for models or
        // suppliers. The one test that calls catalogs.load() adds its own.
        catalogs.emitState(lists);
        allow({3, 4});
        StatusState st;
        st.data = {Status::fromJson(jm(R"({"id": 1, "libelle": "En service"})")),
                   Status::fromJson(jm(R"({"id": 2, "libelle": "Arrêt"})"))};
        st.status = StatusEnum::success;
        statuses.emitState(st);

        load(500, 9);
        // A fatal failure in SetUp keeps googletest from running the test body, which is why the
        // bodies can dereference state().process without testing it.
        ASSERT_TRUE(state().process);
    }

    // Replaces the whole permission state instead of adding to it. After SetUp's allow({3, 4}), a
    // call of allow({3}) leaves "page-9-3" as the single key, and model 4 counts as denied.
    void allow(const QList<qint64> &models)
    {
        PermissionState p;
        for (qint64 m : models)
            p.permission.insert(QStringLiteral("page-9-") + QString::number(m), creator());
        p.status = StatusEnum::success;
        permissions.emitState(p);
    }

    // Adds the three holders of this fixture to the services of the base fixture, then runs the
    // loop so that the requests started by opening the form are already recorded when the test
    // goes on.
    void open()
    {
        ProcessFormServices services = formServices();
        services.statuses = &statuses;
        services.catalogs = &catalogs;
        services.permissions = &permissions;
        FormFixture::open(services).show();
        turn();
    }

    // Three rounds of the event loop and the engine.
    void turn() { FormFixture::turn(3); }

    // Compares the whole path and ignores the HTTP method. Requests made while the form opened
    // stay in the log, so a test that counts its own calls clearRequests() before it acts.
    QList<RecordedRequest> requestsTo(const char *path) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &r : server.requests()) {
            if (r.path == QString::fromLatin1(path))
                out.append(r);
        }
        return out;
    }

    // Changes the client's address and leaves the fake server running, with its routes and its
    // recorded requests untouched.
    void goOffline() { client.setBaseUrl(unreachableBaseUrl()); }

    // Members are built in this order and destroyed in reverse, so each repository has to stand
    // before the holder built on it, and workflowBloc and supplierRepository before catalogs.
    StatusRepository statusRepository{client};
    StatusCubit statuses{statusRepository, StatusBox::instance()};
    WorkflowRepository workflowRepository{client};
    SupplierRepository supplierRepository{client};
    WorkflowBloc workflowBloc{workflowRepository, WorkflowBox::instance()};
    ProcessFormCatalogs catalogs{workflowBloc, supplierRepository};
    PermissionRepository permissionRepository{client};
    PermissionBloc permissions{permissionRepository, PermissionBox::instance()};
};

} // namespace

TEST_F(WorkflowButtonsTest, AParentChosenIsStoredAndAssignedOnTheServer)
{
    open();
    AssignWorkflowView *parent = view<AssignWorkflowView>("70");
    ASSERT_NE(parent, nullptr);
    ASSERT_EQ(requestsTo("/api/processes").size(), 2) << "once for each of the two elements";
    parent->sheet()->open();
    ASSERT_EQ(parent->openRows().size(), 2);
    server.clearRequests();
    parent->openRows().first()->tap();
    turn();
    // A single-selection element stores the bare id. Element 72, with multipleSelection, stores a
    // list instead.
    EXPECT_EQ(state().rawData.value("70"), Value(qint64(12)));
    const QList<RecordedRequest> sent = requestsTo("/api/process/assign_parents");
    ASSERT_EQ(sent.size(), 1);
    const ValueMap body = parseJson(sent[0].body).toMap();
    EXPECT_EQ(body.value("metricId"), Value(70));
    ASSERT_EQ(body.value("parents").toList().size(), 1);
    EXPECT_EQ(body.value("parents").toList()[0]["id"], Value(12));
    EXPECT_EQ(state().process->parentId, 12);
    EXPECT_EQ(parent->sheet()->sheet(), nullptr) << "a single choice closes the sheet";
    // The field shows the candidate's nomCourt, although the stored value is its id.
    EXPECT_EQ(parent->sheet()->controller()->text(), QStringLiteral("P-12"));

    // The chosen one again clears it, and a mandatory one then fails the step's validation.
    parent->tap(12);
    turn();
    EXPECT_TRUE(state().rawData.value("70").isNull());
    // Errors are keyed by the element's id as text. Element 70 is marked obligatoire, so the null
    // left by the second tap is enough to fail it.
    EXPECT_TRUE(form->form().validate().errors.contains(QStringLiteral("70")));
}

TEST_F(WorkflowButtonsTest, ParentsChosenOfflineWaitOnTheDevice)
{
    open();
    AssignWorkflowView *parents = view<AssignWorkflowView>("72");
    ASSERT_NE(parents, nullptr);
    turn();
    // The connection is cut after the form has opened, so the candidates were asked for while the
    // server still answered.
    goOffline();
    // Tapped against the order of the list: the candidates come as 12, 13, and the expected {13,
    // 12} shows that the stored list follows the taps.
    parents->tap(13);
    turn();
    parents->tap(12);
    turn();
    EXPECT_EQ(state().rawData.value("72"), (Value(ValueList{qint64(13), qint64(12)})));
    EXPECT_EQ(state().status, StatusEnum::assigned);
    const ValueMap cache = offline::cacheValue(offline::kAssignmentsCacheKey).toMap();
    // The key is made from the process and the element, so both taps share one entry. The first
    // leaves one parent in it and the second brings it to two.
    const ValueMap entry = cache.value(MapKey(offline::assignmentKey(500, 72))).toMap();
    EXPECT_EQ(entry.value("parents").toList().size(), 2) << "the last choice waits, not lost";
}

// Reading a stored value depends on the selection mode. From {13, 12}, single selection takes the
// first id, 13, and multiple selection keeps both in stored order. An empty list or a null gives
// no selection.
TEST_F(WorkflowButtonsTest, AStoredListWithSingleSelectionShowsItsFirstProcess)
{
    EXPECT_EQ(AssignWorkflowView::selectionOf(Value(ValueList{qint64(13), qint64(12)}), false),
              QList<qint64>{13});
    EXPECT_TRUE(AssignWorkflowView::selectionOf(Value(ValueList{}), false).isEmpty());
    EXPECT_EQ(AssignWorkflowView::selectionOf(Value(ValueList{qint64(13), qint64(12)}), true),
              (QList<qint64>{13, 12}));
    EXPECT_TRUE(AssignWorkflowView::selectionOf(Value(), true).isEmpty());
}

TEST_F(WorkflowButtonsTest, OneAllowedModelIsCreatedAtOnceOnlineAndQueuedOffline)
{
    open();
    ButtonCreateWorkflowView *repair = view<ButtonCreateWorkflowView>("74");
    ASSERT_NE(repair, nullptr);
    ASSERT_NE(repair->button(), nullptr);
    EXPECT_TRUE(repair->button()->isEnabled());
    server.clearRequests();
    // Element 74 names model 4 alone and SetUp allows it, so there is nothing to choose and the
    // press sends the creation without a sheet.
    repair->press();
    turn();
    const QList<RecordedRequest> sent = requestsTo("/api/process/create");
    ASSERT_EQ(sent.size(), 1);
    const ValueMap body = parseJson(sent[0].body).toMap();
    EXPECT_EQ(body.value("parent_id"), Value(500));
    EXPECT_EQ(body.value("new_process")["processModeleId"], Value(4));
    // 800 is the id in the served creation answer, so the form's state has taken the child from
    // the server's reply.
    EXPECT_EQ(state().subProcessId, 800);
    EXPECT_EQ(state().route, QStringLiteral("linkWorkflow"));

    // Offline, with the model stored, the child waits in the creation queue.
    bloc->add(ProcessResetEvent{});
    // The reset has to be worked through before the next load, or it could clear the process just
    // loaded.
    settle();
    load(500, 9);
    open();
    Workflow stored = Workflow::fromJson(jm(kModel));
    stored.id = 4;
    // The creation made without a connection relies on the model being in the device's box. The
    // catalogue state emitted in SetUp does not fill that box.
    WorkflowBox::instance().addAll({stored});
    goOffline();
    view<ButtonCreateWorkflowView>("74")->press();
    turn();
    // One entry in all, which also shows that the online creation earlier in this test left
    // nothing in the queue.
    EXPECT_EQ(offline::OfflineQueue(offline::kCreationBox).entries().size(), 1);
    EXPECT_EQ(state().status, StatusEnum::created);
}

TEST_F(WorkflowButtonsTest, TwoAllowedModelsOpenASheetAndDeniedOnesDisableTheButton)
{
    open();
    ButtonCreateWorkflowView *task = view<ButtonCreateWorkflowView>("73");
    ASSERT_NE(task, nullptr);
    // The result is the element's workflowIds narrowed by the rights: [3, 4] with both allowed
    // stays {3, 4}.
    EXPECT_EQ(task->allowedModels(), (QList<qint64>{3, 4}));
    server.clearRequests();
    task->press();
    BottomSheet *sheet = BottomSheet::around(task);
    ASSERT_NE(sheet, nullptr);
    const QList<CheckMarkRow *> rows = sheet->content()->findChildren<CheckMarkRow *>();
    ASSERT_EQ(rows.size(), 2);
    // The rows follow the order of the allowed models, so the first one stands for model 3, the id
    // then expected in the request.
    rows[0]->tap();
    turn();
    const QList<RecordedRequest> sent = requestsTo("/api/process/create");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(parseJson(sent[0].body).toMap().value("new_process")["processModeleId"], Value(3));

    // Takes away the right on model 4, the single model of element 74, whose button then has
    // nothing left to create.
    allow({3});
    turn();
    EXPECT_FALSE(view<ButtonCreateWorkflowView>("74")->button()->isEnabled());
    // Model 3 is still allowed at this point, so it is the emptied catalogue, and not a missing
    // right, that disables element 73.
    FormCatalogState none;
    catalogs.emitState(none);
    turn();
    EXPECT_FALSE(view<ButtonCreateWorkflowView>("73")->button()->isEnabled())
            << "the process's model is not loaded";
}

TEST_F(WorkflowButtonsTest, AMandatorySequencingButtonFailsUntilTheStepUsesSequencing)
{
    open();
    ButtonSequencingView *sequencing = view<ButtonSequencingView>("75");
    ASSERT_NE(sequencing, nullptr);
    EXPECT_FALSE(sequencing->button()->isEnabled());
    EXPECT_TRUE(form->form().validate().errors.contains(QStringLiteral("75")));
    EXPECT_TRUE(sequencing->icon()->isHidden());

    // The argument is a position counted from zero, not a step id: 1 leads to step 41, where
    // element 78 is.
    bloc->add(ProcessStepChangeEvent{1});
    turn();
    ButtonSequencingView *next = view<ButtonSequencingView>("78");
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(form->form().validate().errors.contains(QStringLiteral("78")));
    EXPECT_FALSE(next->icon()->isHidden());
}

TEST_F(WorkflowButtonsTest, PickersStoreIdsAndALockedOneOpensNoSheet)
{
    open();
    StatusPickerView *status = view<StatusPickerView>("76");
    ASSERT_NE(status, nullptr);
    status->sheet()->open();
    ASSERT_NE(status->openList(), nullptr);
    // Statuses are reached by id here, whereas the supplier below is reached by position:
    // openRows()[1] is the second supplier, id 22.
    status->openList()->rowFor(2)->tap();
    turn();
    EXPECT_EQ(state().rawData.value("76"), Value(qint64(2)));
    EXPECT_EQ(status->sheet()->controller()->text(), QStringLiteral("Arrêt"));
    EXPECT_EQ(status->sheet()->sheet(), nullptr);

    SupplierPickerView *supplier = view<SupplierPickerView>("77");
    ASSERT_NE(supplier, nullptr);
    supplier->sheet()->open();
    ASSERT_EQ(supplier->openRows().size(), 2);
    supplier->openRows()[1]->tap();
    turn();
    EXPECT_EQ(state().rawData.value("77"), Value(qint64(22)));
    EXPECT_EQ(supplier->sheet()->controller()->text(), QStringLiteral("Béton Martin"));
    supplier->tap(22);
    turn();
    EXPECT_TRUE(state().rawData.value("77").isNull()) << "the chosen supplier again clears it";

    form->setLock(true);
    turn();
    // open() is still called on the locked pickers. The lock has to be honoured inside them,
    // leaving the sheet pointer null.
    view<StatusPickerView>("76")->sheet()->open();
    view<SupplierPickerView>("77")->sheet()->open();
    EXPECT_EQ(view<StatusPickerView>("76")->sheet()->sheet(), nullptr);
    EXPECT_EQ(view<SupplierPickerView>("77")->sheet()->sheet(), nullptr);
}

TEST_F(WorkflowButtonsTest, TheListsComeFromTheServerAndOfflineFromTheDevice)
{
    server.route("GET", "/api/v3/workflow/get", FakeAnswer::json(QByteArray(R"([{"id": 3,
                 "libelle": "Intervention", "etapes": []}])")));
    server.route("GET", "/api/fournisseurs",
                 FakeAnswer::json(QByteArray(R"([{"id": 21, "libelle": "Acier Dupont"}])")));
    runSync(catalogs.load());
    EXPECT_EQ(catalogs.state().status, StatusEnum::success);
    ASSERT_EQ(catalogs.state().workflows.size(), 1);
    ASSERT_EQ(catalogs.state().suppliers.size(), 1);

    // Supplier 30 and model 9 are absent from the server's answers, so finding them later proves
    // that the second load read the device and did not just keep the first load's state.
    SupplierBox::instance().addAll({Supplier{30, QStringLiteral("Stock local")}});
    Workflow stored = Workflow::fromJson(jm(kModel));
    stored.id = 9;
    WorkflowBox::instance().addAll({stored});
    goOffline();
    runSync(catalogs.load());
    // Offline: what the device holds, the lists loaded online included.
    EXPECT_EQ(catalogs.state().status, StatusEnum::success);
    QList<qint64> supplierIds;
    for (const Supplier &s : catalogs.state().suppliers)
        supplierIds.append(s.id);
    // Sorted because the order in which the device returns its entries is not part of what is
    // being checked.
    std::sort(supplierIds.begin(), supplierIds.end());
    EXPECT_EQ(supplierIds, (QList<qint64>{21, 30}));
    QList<qint64> workflowIds;
    for (const Workflow &w : catalogs.state().workflows)
        workflowIds.append(w.id);
    std::sort(workflowIds.begin(), workflowIds.end());
    EXPECT_EQ(workflowIds, (QList<qint64>{3, 9}));
}
