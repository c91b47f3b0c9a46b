// The equipment elements of the process form over the real form engine: the record element's
// actions (committed texts once on leaving, the RFID code at every change, a position only
// when it reads), read-only without an equipment or without edit, and the picker's choice and
// detail.

#include "modules/equipment/equipment_elements.h"

#include "../../blocs/process_form/process_form_fixture.h"
#include "blocs/equipment/equipment_bloc.h"
#include "blocs/equipment/equipment_record_getters.h"
#include "blocs/equipment/equipment_survey_bloc.h"
#include "blocs/organisation/provider_bloc.h"
#include "blocs/organisation/service_bloc.h"
#include "blocs/process_form/process_form_catalogs.h"
#include "blocs/status/status_cubit.h"
#include "blocs/user/user_bloc.h"
#include "blocs/workflow/workflow_bloc.h"
#include "components/form/element_view_registry.h"
#include "components/inputs/base_input.h"
#include "components/inputs/pickers.h"
#include "components/inputs/text_controller.h"
#include "components/sheets/action_sheet.h"
#include "components/sheets/option_lists.h"
#include "components/tree/tree_fields.h"
#include "core/absent_part.h"
#include "core/translation_service.h"
#include "modules/equipment/equipment_article_fields.h"
#include "modules/equipment/equipment_element_views.h"
#include "modules/equipment/equipment_services.h"
#include "modules/process_form/choice_views.h"
#include "modules/process_form/element_views.h"
#include "modules/process_form/people_pickers.h"
#include "modules/process_form/picker_views.h"
#include "modules/process_form/process_form_view.h"
#include "modules/process_form/service_pickers.h"
#include "repositories/asset_repository.h"
#include "repositories/organisation_repositories.h"
#include "repositories/status_repository.h"
#include "repositories/survey_repository.h"
#include "repositories/user_repository.h"
#include "repositories/workflow_repository.h"
#include "storages/access_boxes.h"
#include "storages/activity_boxes.h"
#include "storages/asset_boxes.h"
#include "storages/organisation_boxes.h"
#include "storages/process_boxes.h"
#include "storages/setting_box.h"
#include "support/log_capture.h"
#include "support/settable.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// The equipment element (30) holds equipment 7; the records show its fields.
const char *kEquipmentProcess = R"({
  "id": 800, "nomCourt": "Contrôle", "version": 1, "nomProcess": 12,
  "status": {"desc": "En cours"},
  "processModele": {"id": 3, "libelle": "Contrôle"},
  "authorities": [{"id": 1, "type": 1, "user_id": 5, "step_id": 50}],
  "etapes": [
    {"id": 50, "nom": "Équipement", "ordre": 1, "metriques": [
      {"id": 30, "nom": "Équipement", "dataType": "equipment_picker", "idx": 0},
      {"id": 31, "nom": "Numéro", "dataType": "details_installations", "idx": 1,
       "propertyValues": {"parametresCible": ["numero"]}},
      {"id": 32, "nom": "RFID", "dataType": "details_installations", "idx": 2,
       "propertyValues": {"parametresCible": ["code_rfid"]}},
      {"id": 33, "nom": "Position", "dataType": "details_installations", "idx": 3,
       "propertyValues": {"parametresCible": ["coordonnees"]}},
      {"id": 34, "nom": "Relevés", "dataType": "details_installations", "idx": 4,
       "propertyValues": {"parametresCible": ["nom", "1"]}},
      {"id": 35, "nom": "État", "dataType": "details_installations", "idx": 5,
       "propertyValues": {"parametresCible": ["etat_en_cours"]}},
      {"id": 36, "nom": "Icône", "dataType": "details_installations", "idx": 6,
       "propertyValues": {"parametresCible": ["icone"]}},
      {"id": 37, "nom": "Texte 1", "dataType": "details_installations", "idx": 7,
       "propertyValues": {"parametresCible": ["text1"]}},
      {"id": 38, "nom": "Gammes", "dataType": "details_installations", "idx": 8,
       "propertyValues": {"parametresCible": ["associee"]}},
      {"id": 39, "nom": "Article", "dataType": "details_installations", "idx": 9,
       "propertyValues": {"parametresCible": ["article"]}},
      {"id": 40, "nom": "Famille", "dataType": "details_installations", "idx": 10,
       "propertyValues": {"parametresCible": ["articleFamily"]}},
      {"id": 41, "nom": "Texte 2", "dataType": "details_installations", "idx": 11,
       "propertyValues": {"parametresCible": ["text2"], "multipleSelection": true}}]}],
  "rawData": {"30": 7}
})";

using ShownEquipment = Settable<EquipmentBloc>;

// The equipment the fixture starts from. The tests count on its values: typing 2 after "N-1" gives
// "N-12", and the position 48.8566, 2.3522 is shown as "48.86, 2.35".
Equipment pump()
{
    Equipment e;
    e.id = 7;
    e.name = QStringLiteral("Pompe");
    General g;
    g.id = 70;
    g.number = QStringLiteral("N-1");
    g.codeRfid = QStringLiteral("AB");
    e.general = g;
    Geometry geo;
    Position p;
    p.lat = 48.8566;
    p.lng = 2.3522;
    geo.position = p;
    e.geometry = geo;
    return e;
}

// Runs the form on the process above, with the lists its views offer set by hand and the server's
// answers canned. A test acts on a view, lets the work settle with turn, then reads the recorded
// requests to see which actions went out.
class EquipmentElementsTest : public ProcessFormTest
{
protected:
    void SetUp() override
    {
        ProcessFormTest::SetUp();
        server.route("GET", "/api/v3/process/get/800",
                     FakeAnswer::json(QByteArray(kEquipmentProcess)));
        server.route("GET", "/api/etape/get_log/800/50", FakeAnswer::json(QByteArray("[]")));
        server.route("PUT", "/api/v3/process/update", FakeAnswer::json(QByteArray("{}")));
        // The answer carries an id and a name but no number, so a number still shown after a save
        // cannot have come from the server.
        server.routePrefix("PUT", "/api/v2/equipements/", [](const RecordedRequest &) {
            return FakeAnswer::json(QByteArray(R"({"content": {"id": 7, "nom": "Pompe"}})"));
        });
        // The equipment goes both into the box and into the bloc's state. The record texts are
        // built on the boxes, so a test that changes an equipment updates both places.
        EquipmentBox::instance().put(MapKey(qint64(7)), pump());
        equipmentBloc
                = std::make_unique<ShownEquipment>(equipment, EquipmentBox::instance(), clock);
        EquipmentState s;
        s.data = {pump()};
        s.status = StatusEnum::success;
        equipmentBloc->emitState(s);
        surveysBloc = std::make_unique<EquipmentSurveyBloc>(surveyRepository, assets, fichiers,
                                                            SurveyBox::instance());
        AuthenticationState a = auth.state();
        Authentication user;
        // User 5 is the one named by the process's authority for step 50, and company 2 is the key
        // under which the people are listed further down.
        user.idUser = 5;
        user.idCompany = 2;
        a.authentication = user;
        auth.emitState(a);
        load(800);
        // Later steps and the tests read the loaded process without checking it again, so a failed
        // load has to stop the setup here.
        ASSERT_TRUE(state().process);
        // Built on the two equipment blocs made above, which is why they come first here and why
        // TearDown lets go of this object before them.
        services = std::make_shared<EquipmentElementServices>(EquipmentElementServices{
                *equipmentBloc, *surveysBloc, *bloc, timers, statuses, records, navigator, notify});
        FormCatalogState lists;
        lists.suppliers = {Supplier{21, QStringLiteral("Acier Dupont")},
                           Supplier{22, QStringLiteral("Béton Martin")}};
        lists.status = StatusEnum::success;
        catalogs.emitState(lists);
        UserState people;
        people.companyUsers.insert(2, {person(5, "Durand", "Anne"), person(6, "Petit", "Marc")});
        users.emitState(people);
        ProviderState companies;
        companies.data = {provider(41, "Zinc Sud"), provider(42, "Acier Est")};
        providers.emitState(companies);
        // A department made for a contractor is not the company's own: it is not offered.
        ServiceState own;
        // Department 62 has 61 as its parent, so it shows as the path "Usine/Atelier". Department
        // 63 carries company 42, which marks it as made for a contractor.
        own.data = {department(61, "Usine", std::nullopt), department(62, "Atelier", 61),
                    department(63, "Sous-traitance", std::nullopt, 42)};
        departments.emitState(own);
        open();
    }
    // Opens the form anew, so that every record is built with the settings of now; the user
    // may edit every element unless `canEdit` says otherwise, as the step view sets it.
    void open(bool canEdit = true)
    {
        // The old form is destroyed and the pending events delivered before the new one is built,
        // so two forms do not stand side by side and answer the same lookups.
        form.reset();
        QCoreApplication::processEvents();
        QList<Metric> elements;
        // The right is set on copies of the elements, so the engine's own state stays as it was
        // loaded.
        for (const Metric &m : state().metrics) {
            Metric::Changes c;
            c.canEdit = canEdit;
            elements.append(m.copyWidth(c));
        }
        // The equipment views, with the equipment holders the feature hands its forms.
        FormParts parts(views);
        parts.add(services);
        form = std::make_unique<ProcessFormView>(
                ProcessFormServices{.engine = *bloc,
                                    .authentication = auth,
                                    .catalogs = &catalogs,
                                    .users = &users,
                                    .notify = notify,
                                    .providers = &providers,
                                    .departments = &departments,
                                    .equipment = equipmentBloc.get(),
                                    .parts = parts},
                ProcessFormInputs{.elements = elements});
        form->resize(390, 1800);
        form->show();
        turn();
    }
    static User person(qint64 id, const char *last, const char *first)
    {
        User u;
        u.id = id;
        u.nom = QString::fromUtf8(last);
        u.prenom = QString::fromUtf8(first);
        return u;
    }
    static Service department(qint64 id, const char *label, std::optional<qint64> parent,
                              std::optional<qint64> forCompany = std::nullopt)
    {
        Service d;
        d.id = id;
        d.libelle = QString::fromUtf8(label);
        d.parentId = parent;
        // Without a company the department counts as the company's own and is offered; with one,
        // as for 63 and company 42, it is left out.
        d.createdForEeByClient = forCompany;
        return d;
    }
    static Provider provider(qint64 id, const char *label)
    {
        Provider p;
        p.id = id;
        p.libelle = QString::fromUtf8(label);
        return p;
    }
    // The company configures the data type (and its configuration) of the custom text.
    static void configure(const QString &key, const QString &type, const Value &config = {})
    {
        // Starts from the stored setting, so configuring text2 after text1 keeps the first. A key
        // other than "text1" goes to the second text. The form shows the change after the next
        // open.
        Setting s = SettingBox::instance().get();
        EquipmentCustomNameSetting names
                = s.equipmentCustomName.value_or(EquipmentCustomNameSetting{});
        const TypeTextConfig typed{type, config};
        if (key == u"text1") {
            names.text1 = QStringLiteral("Lot");
            names.typeText1 = typed;
        } else {
            names.text2 = QStringLiteral("Teintes");
            names.typeText2 = typed;
        }
        s.equipmentCustomName = names;
        SettingBox::instance().put(s);
    }
    // The value the last equipment action carried.
    Value lastActionValue() const
    {
        // Stays null when no equipment action was recorded, which the waiting tests rely on. Later
        // actions overwrite earlier ones, so a test that compares cases clears the recorded
        // requests first.
        Value out;
        for (const RecordedRequest &r : server.requests()) {
            if (!r.path.startsWith(u"/api/v2/equipements/"))
                continue;
            const Value body = parseJson(r.body);
            const ValueList actions = body["actions"].toList();
            for (const Value &action : actions)
                out = action["value"];
        }
        return out;
    }
    void TearDown() override
    {
        // The order matters: the views go first, then the running work of both blocs is waited
        // for, then the services built on them are released, then the blocs themselves. The base
        // fixture, whose client they use, comes last.
        form.reset();
        turn();
        runSync(equipmentBloc->idle());
        runSync(surveysBloc->idle());
        services.reset();
        surveysBloc.reset();
        equipmentBloc.reset();
        ProcessFormTest::TearDown();
    }
    // Lets an action run to its end: events reach the engine, its work and the equipment bloc's
    // work finish, and a second round of events brings the results back to the widgets.
    void turn()
    {
        QCoreApplication::processEvents();
        settle();
        if (equipmentBloc)
            runSync(equipmentBloc->idle());
        QCoreApplication::processEvents();
    }
    EquipmentRecordView *record(const char *key)
    {
        // Gives nullptr when the key has no view or a view of another kind. Tests ask again after
        // a change, because the form may have replaced what it shows.
        return qobject_cast<EquipmentRecordView *>(form->viewFor(QString::fromLatin1(key)));
    }
    // The actions the equipment's action call carried, by key.
    QStringList sentKeys() const
    {
        // Holds one entry per action, not per request, in the order sent, and keeps repeats: two
        // changes of the code give "code_rfid" twice.
        QStringList out;
        for (const RecordedRequest &r : server.requests()) {
            if (!r.path.startsWith(u"/api/v2/equipements/"))
                continue;
            const Value body = parseJson(r.body);
            const ValueList actions = body["actions"].toList();
            for (const Value &action : actions)
                out.append(action["key"].textForm());
        }
        return out;
    }
    // Taps the node's label in the open sheet's tree.
    static void tapNode(const QString &key)
    {
        QWidget *label = nullptr;
        // The sheet is looked for among the application's widgets, not under the form. Hidden rows
        // are skipped, and of several visible rows with the key the last one is taken.
        for (QWidget *w : QApplication::allWidgets()) {
            if (w->objectName() == u"treeRow" && w->property("nodeKey").toString() == key
                && w->isVisible())
                label = w->findChild<QWidget *>(QStringLiteral("treeLabel"));
        }
        ASSERT_TRUE(label) << key.toStdString();
        // The click lands near the label's left edge, halfway down, so it falls on the label even
        // when it is short.
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, label->height() / 2));
    }
    // Types after the text already there, then takes the focus away, which is what commits a text
    // field. To replace a text, clear it through the controller first.
    void typeAndLeave(BaseInput *input, const QString &text)
    {
        input->editor()->setFocus();
        QTest::keyClicks(input->editor(), text);
        input->editor()->clearFocus();
        turn();
    }

    // Members are built in this order and destroyed in reverse, so a repository stands before the
    // bloc that uses it.
    StateHolder<AuthenticationState> auth;
    WorkflowRepository workflowRepository{client};
    SupplierRepository supplierRepository{client};
    WorkflowBloc workflowBloc{workflowRepository, WorkflowBox::instance()};
    ProcessFormCatalogs catalogs{workflowBloc, supplierRepository};
    UserRepository userRepository{client};
    Settable<UserBloc> users{userRepository, UserBox::instance()};
    ProviderRepository providerRepository{client};
    Settable<ProviderBloc> providers{providerRepository, ProviderBox::instance()};
    ServiceRepository serviceRepository{client};
    Settable<ServiceBloc> departments{serviceRepository, ServiceBox::instance()};
    SurveyRepository surveyRepository{client};
    AssetRepository assets{client};
    std::unique_ptr<ShownEquipment> equipmentBloc;
    std::unique_ptr<EquipmentSurveyBloc> surveysBloc;
    // No status is known.
    StatusRepository statusRepository{client};
    StatusCubit statuses{statusRepository, StatusBox::instance()};
    // Reads names from the boxes, so an equipment that exists only in the bloc's state would not
    // be found here.
    const EquipmentRecordTexts records{EquipmentRecordBoxes{
            EquipmentBox::instance(), SettingBox::instance(), SupplierBox::instance(),
            UserBox::instance(), ProviderBox::instance(), ServiceBox::instance()}};
    std::shared_ptr<EquipmentElementServices> services;
    // Filled inside a lambda so that it can stay const. It holds the process form's views as well
    // as the equipment's, because a custom text borrows views from the first family.
    const ElementViewRegistry views = [] {
        ElementViewRegistry made;
        registerProcessFormElementViews(made);
        registerEquipmentElementViews(made);
        return made;
    }();
    std::unique_ptr<ProcessFormView> form;
};

TEST_F(EquipmentElementsTest, ACommittedTextIsSentOnceWhenLeftAfterAnEdit)
{
    EquipmentRecordView *number = record("31");
    ASSERT_TRUE(number && number->input());
    EXPECT_EQ(number->input()->text(), "N-1");
    EXPECT_FALSE(number->input()->isReadOnly());
    // Leaving without typing sends nothing.
    number->input()->editor()->setFocus();
    number->input()->editor()->clearFocus();
    turn();
    EXPECT_TRUE(sentKeys().isEmpty());
    // The keys are added to "N-1", so the field holds "N-12" when it loses the focus.
    typeAndLeave(number->input(), "2");
    ASSERT_TRUE(server.waitUntil([&] { return sentKeys().size() == 1; }));
    // A further round after the first action arrives, so that a second one sent by mistake would
    // show in the list compared next.
    turn();
    EXPECT_EQ(sentKeys(), QStringList{"numero"});
    // The element's value is the time of the change; the field keeps what was typed.
    EXPECT_TRUE(state().rawData.value("31").isInt());
    EXPECT_EQ(record("31")->input()->text(), "N-12");
}

TEST_F(EquipmentElementsTest, AnEditTheServerRefusesShowsItsReasonAndOneItDoesNotTakeIsKept)
{
    // Takes the place of the fixture's accepting answer for the same prefix. Status 422 is a
    // refusal, and its message is joined to the notice shown to the user.
    server.routePrefix("PUT", "/api/v2/equipements/", [](const RecordedRequest &) {
        return FakeAnswer::json(QByteArray(R"({"message": "Numéro déjà pris"})"), 422);
    });
    EquipmentRecordView *number = record("31");
    ASSERT_TRUE(number && number->input());
    typeAndLeave(number->input(), "2");
    // The notice appears once the answer has been handled, so each try of the wait runs the event
    // loop again.
    ASSERT_TRUE(server.waitUntil([&] {
        turn();
        return !notify.snackBarTexts().isEmpty();
    }));
    EXPECT_EQ(notify.snackBarTexts(),
              QStringList{uiText(u"Modification de l'équipement refusée par le serveur")
                          + " : Numéro déjà pris"});

    // Status 500 is not treated as a refusal: the change is stored to be sent later, and the
    // server's "busy" is not shown.
    server.routePrefix("PUT", "/api/v2/equipements/", [](const RecordedRequest &) {
        return FakeAnswer::json(QByteArray(R"({"message": "busy"})"), 500);
    });
    typeAndLeave(record("31")->input(), "3");
    ASSERT_TRUE(server.waitUntil([&] {
        turn();
        // The first notice stays in the list, so the second edit is done when there are two.
        return notify.snackBarTexts().size() == 2;
    }));
    EXPECT_EQ(notify.snackBarTexts().last(),
              uiText(u"Modification de l'équipement enregistrée sur l'appareil : elle sera "
                     u"envoyée dès que possible"));
    // Two edits were made but one action is waiting: the refused one was dropped and the one
    // answered with 500 was kept.
    EXPECT_EQ(EquipmentBox::instance().get(MapKey(7))->actions->size(), 1);
}

TEST_F(EquipmentElementsTest, TheRfidCodeIsSentAtEveryChange)
{
    EquipmentRecordView *rfid = record("32");
    ASSERT_TRUE(rfid && rfid->input());
    rfid->input()->editor()->setFocus();
    // Two characters make two changes and so two actions. The field keeps the focus throughout,
    // which shows that leaving it is not what sends the code.
    QTest::keyClicks(rfid->input()->editor(), "CD");
    turn();
    ASSERT_TRUE(server.waitUntil([&] { return sentKeys().size() == 2; }));
    EXPECT_EQ(sentKeys(), (QStringList{"code_rfid", "code_rfid"}));
}

TEST_F(EquipmentElementsTest, APositionIsSentOnlyWhenItReads)
{
    EquipmentRecordView *position = record("33");
    ASSERT_TRUE(position && position->input());
    // The field shows two decimals: 48.8566 becomes 48.86 and 2.3522 becomes 2.35.
    EXPECT_EQ(position->input()->text(), "48.86, 2.35");
    position->input()->controller()->clear();
    // With commas as decimal signs the text does not read as a position, so leaving the field
    // sends nothing.
    typeAndLeave(position->input(), "48,8566 2,3522");
    EXPECT_TRUE(sentKeys().isEmpty());
    position->input()->controller()->clear();
    typeAndLeave(position->input(), "48.8566, 2.3522");
    ASSERT_TRUE(server.waitUntil([&] { return sentKeys().size() == 1; }));
    EXPECT_EQ(sentKeys(), QStringList{"coordonnees"});
}

TEST_F(EquipmentElementsTest, AStatusOrAnIconPickedIsSentAtOnce)
{
    struct Case
    {
        const char *element;
        qint64 picked;
        const char *key;
    };
    const Case cases[] = {{"35", 4, "etat_en_cours"}, {"36", 2, "icone"}};
    // Requests add up over the cases, so the expected count grows by one for each pick instead of
    // starting again.
    int sent = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.element);
        EquipmentRecordView *view = record(c.element);
        ASSERT_TRUE(view && view->picker());
        EXPECT_FALSE(view->input());
        // Goes straight to the record's choice, without opening the picker's sheet.
        view->pickRecord(c.picked);
        ++sent;
        ASSERT_TRUE(server.waitUntil([&] { return sentKeys().size() == sent; }));
        EXPECT_EQ(sentKeys().last(), QString::fromLatin1(c.key));
        EXPECT_TRUE(state().rawData.value(QString::fromLatin1(c.element)).isInt());
    }
}

// No type is configured in this test, and the text goes out as type "text" together with its
// value, not as a bare string.
TEST_F(EquipmentElementsTest, ACustomTextOfTheTextTypeIsSentAsACustomTextOnLeaving)
{
    EquipmentRecordView *text = record("37");
    ASSERT_TRUE(text && text->input());
    EXPECT_FALSE(text->input()->isReadOnly());
    typeAndLeave(text->input(), "lot 4");
    ASSERT_TRUE(server.waitUntil([&] { return sentKeys().size() == 1; }));
    EXPECT_EQ(sentKeys(), QStringList{"text1"});
    // Keeps the body of the last equipment request. Taking the first action below is fine because
    // one action is known to have been sent by then.
    Value body;
    for (const RecordedRequest &r : server.requests()) {
        if (r.path.startsWith(u"/api/v2/equipements/"))
            body = parseJson(r.body);
    }
    const Value action = body["actions"].toList().first();
    EXPECT_EQ(action["value"]["type"].textForm(), "text");
    EXPECT_EQ(action["value"]["value"].textForm(), "lot 4");
}

TEST_F(EquipmentElementsTest, TheAssociatedRoutinesGoOutOnceTheSheetClosesAfterAChange)
{
    Associated offered;
    offered.id = 61;
    offered.libelle = QStringLiteral("Graissage");
    offered.isValid = true;
    offered.equipmentConcern = TypedList<qint64>(QList<qint64>{7});
    // A copy that differs in its id and in the equipment it concerns: 61 belongs to the pump, 7,
    // while 62 belongs to equipment 8 and must not be offered.
    Associated other = offered;
    other.id = 62;
    other.equipmentConcern = TypedList<qint64>(QList<qint64>{8});
    AssociatedBox::instance().addAll(QList<Associated>{offered, other});
    // Checks the premise first: of the two stored routines one fits the pump.
    ASSERT_EQ(associatedRoutinesFor(pump(), AssociatedBox::instance()).size(), 1);
    EquipmentRecordView *routines = record("38");
    ASSERT_TRUE(routines && routines->picker());
    // A sheet closed without a change sends nothing.
    Q_EMIT routines->picker()->closed();
    turn();
    EXPECT_TRUE(sentKeys().isEmpty());
    // The pick changes the choice, and the closing signal that follows sends it. The signal is
    // emitted by hand, so no sheet has to be open.
    routines->pickRecord(61);
    Q_EMIT routines->picker()->closed();
    ASSERT_TRUE(server.waitUntil([&] { return sentKeys().size() == 1; }));
    EXPECT_EQ(sentKeys(), QStringList{"associee"});
}

TEST(EquipmentPicker, ChosenIdsReadFromTheValueOrFromTheTreesKeys)
{
    struct Case
    {
        Value value;
        QList<qint64> ids;
    };
    // A list may mix numbers and text: 2 and "3" give 2 and 3. Text that is no number and a null
    // value both give an empty list, not a zero id.
    const Case cases[] = {
            {Value(qint64(5)), {5}},
            // What the tree holds after a choice made in it: its key.
            {Value(QStringLiteral("5")), {5}},
            {Value(ValueList{Value(qint64(2)), Value(QStringLiteral("3"))}), {2, 3}},
            {Value(QStringLiteral("x")), {}},
            {Value(), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(chosenEquipmentIds(c.value), c.ids) << c.value.textForm().toStdString();
}

TEST(EquipmentIconSheet, TheSearchIgnoresAccents)
{
    QStringList names;
    for (const PinIcon &pin : pinsMatching(QStringLiteral("pylone")))
        names.append(pin.name);
    EXPECT_EQ(names, QStringList{QStringLiteral("Pylône")});
    // An empty search filters nothing out.
    EXPECT_EQ(pinsMatching(QString()).size(), pinIcons().size());
}

TEST(EquipmentCoordinates, OnlyDecimalPointsSeparatedByACommaRead)
{
    struct Case
    {
        const char *text;
        bool reads;
    };
    // "-1,2" reads as latitude -1 and longitude 2, so the comma separates the two numbers and is
    // not a decimal sign. One number alone, letters and an empty text are turned down.
    for (const Case &c :
         {Case{"48.8566, 2.3522", true}, Case{"-1,2", true}, Case{"48,8566 2,3522", false},
          Case{"48.8566", false}, Case{"a, b", false}, Case{"", false}}) {
        const std::optional<Position> p = parseCoordinate(QString::fromLatin1(c.text));
        EXPECT_EQ(p.has_value(), c.reads) << c.text;
    }
    const std::optional<Position> p = parseCoordinate("48.8566, 2.3522");
    ASSERT_TRUE(p);
    // The first number is the latitude and the second the longitude.
    EXPECT_DOUBLE_EQ(*p->lat, 48.8566);
    EXPECT_DOUBLE_EQ(*p->lng, 2.3522);
}

TEST_F(EquipmentElementsTest, AReadingsRecordShowsTheReadingsBlock)
{
    EquipmentRecordView *readings = record("34");
    ASSERT_TRUE(readings);
    // This element names a reading beside the equipment's name, and the record then holds the
    // readings block in place of a text field.
    EXPECT_TRUE(readings->surveys());
    EXPECT_FALSE(readings->input());
}

TEST_F(EquipmentElementsTest, WithoutEquipmentTheRecordIsAnEmptyReadOnlyField)
{
    // A null value for element 30 undoes the choice of equipment 7 that the process was loaded
    // with. The records follow that element, so they lose their equipment.
    bloc->add(
            ProcessValueChangeEvent{30, Value(), std::nullopt, QStringLiteral("equipment_picker")});
    turn();
    EquipmentRecordView *number = record("31");
    ASSERT_TRUE(number && number->input());
    EXPECT_TRUE(number->input()->isReadOnly());
    EXPECT_EQ(number->input()->text(), "");
    EXPECT_EQ(number->shownEquipment(), std::nullopt);
}

TEST_F(EquipmentElementsTest, ThePickersDetailOpensTheBuiltInTabs)
{
    auto *picker = qobject_cast<EquipmentPickerView *>(form->viewFor("30"));
    ASSERT_TRUE(picker);
    // isVisibleTo asks whether the button would show along with the picker, whatever the state of
    // the windows around it.
    EXPECT_TRUE(picker->detailButton()->isVisibleTo(picker));
    picker->detailButton()->click();
    // Stops here when nothing was recorded, because last() needs a list that is not empty.
    ASSERT_FALSE(navigator.calls().isEmpty());
    const auto &call = navigator.calls().last();
    EXPECT_EQ(call.route, QString::fromLatin1(kEquipmentDetailRoute));
    EXPECT_EQ(call.value["equipmentId"].toInt(), 7);
    EXPECT_EQ(call.value["tabs"].textForm(), "builtIn");
}

TEST_F(EquipmentElementsTest, TheFamilyRegistersFromItsOwnFolderAlone)
{
    // Holds the equipment views and nothing of the process form, so a lookup that succeeds here
    // does not depend on the other family.
    ElementViewRegistry alone;
    registerEquipmentElementViews(alone);
    Metric picker;
    picker.dataType = QStringLiteral("equipment_picker");
    Metric record;
    record.dataType = QStringLiteral("details_installations");
    EXPECT_EQ(alone.viewCode(picker), kEquipmentView.toString());
    EXPECT_EQ(alone.viewCode(record, true), kEquipmentRecordView.toString());
    EXPECT_EQ(alone.viewCode(record, false), kEmptySpaceView.toString())
            << "nothing without a process";

    StepForm scratch;
    FormParts parts(alone);
    // The views find their services through these parts. The same registry without them gives
    // another view, as the last case of this test shows.
    parts.add(services);
    // The caller owns the view that make returns, hence the unique_ptr.
    const std::unique_ptr<ElementView> tree(
            alone.make(kEquipmentView, ElementPlace::Step, scratch, parts));
    EXPECT_TRUE(qobject_cast<EquipmentPickerView *>(tree.get()));
    const std::unique_ptr<ElementView> shown(
            alone.make(kEquipmentRecordView, ElementPlace::Cell, scratch, parts));
    EXPECT_TRUE(qobject_cast<EquipmentRecordView *>(shown.get()));
    // Without the equipment holders the form shows the placeholder.
    const std::unique_ptr<ElementView> bare(
            alone.make(kEquipmentView, ElementPlace::Step, scratch, FormParts(alone)));
    // A view is still made, so a form can place it without a null check; it is just not the
    // equipment picker.
    ASSERT_TRUE(bare);
    EXPECT_FALSE(qobject_cast<EquipmentPickerView *>(bare.get()));
}

TEST_F(EquipmentElementsTest, WithoutAWindowThePickerOffersNoDetail)
{
    // The same holders as the fixture's, but with noEquipmentDetail in the place of the navigator.
    const auto windowless = std::make_shared<EquipmentElementServices>(
            EquipmentElementServices{*equipmentBloc, *surveysBloc, *bloc, timers, statuses, records,
                                     noEquipmentDetail(), notify});
    ElementInputs in;
    in.metric = state().process->processSteps.first().metrics.value().at(0);
    in.key = QStringLiteral("30");
    in.label = QStringLiteral("Équipement");
    in.value = Value(qint64(7));
    StepForm scratch;
    EquipmentPickerView picker(scratch, windowless);
    picker.setInputs(in);
    // The button stays in its place but is disabled, so the user sees it and cannot press it.
    EXPECT_TRUE(picker.detailButton()->isVisibleTo(&picker));
    EXPECT_FALSE(picker.detailButton()->isEnabled());
    // A missing part is reported once. Forgetting earlier reports keeps the count below
    // independent of the tests that ran before.
    forgetReportedAbsentParts();
    LogCapture log;
    // Called directly, since the disabled button gives no click. The second call must not add a
    // second message.
    picker.openDetail(7);
    picker.openDetail(7);
    EXPECT_EQ(log.messages("tarvik.core").size(), 1) << "said once";
    EXPECT_TRUE(navigator.calls().isEmpty());
}

TEST_F(EquipmentElementsTest, AnotherEquipmentChosenReplacesTheRecordsField)
{
    // A copy of the pump with another id, name and number; the number tells the two apart in the
    // record's field.
    Equipment valve = pump();
    valve.id = 8;
    valve.name = QStringLiteral("Vanne");
    valve.general->number = QStringLiteral("V-2");
    EquipmentBox::instance().put(MapKey(qint64(8)), valve);
    EquipmentState s = equipmentBloc->state();
    s.data = {pump(), valve};
    equipmentBloc->emitState(s);
    turn();
    // A second equipment in the list changes nothing yet: the record follows the chosen one, which
    // is still 7.
    ASSERT_EQ(record("31")->input()->text(), "N-1");
    auto *picker = qobject_cast<EquipmentPickerView *>(form->viewFor("30"));
    ASSERT_TRUE(picker);
    picker->choose(Value(qint64(8)));
    turn();
    // The record is fetched again because its field has been rebuilt for the new equipment, and an
    // older pointer may be gone.
    ASSERT_TRUE(record("31") && record("31")->input());
    EXPECT_EQ(record("31")->shownEquipment(), std::optional<qint64>(8));
    EXPECT_EQ(record("31")->input()->text(), "V-2");
}

TEST_F(EquipmentElementsTest, EachCustomTextTypeIsSentInTheShapeItIsStoredIn)
{
    struct Case
    {
        const char *key;
        const char *type;
        // What the user does in the type's view.
        std::function<void(ElementView *)> pick;
        const char *value; // the stored value, as JSON
    };
    // Keys 37 and 41 stand for the first and the second custom text, and element 41 allows several
    // choices. The type comes from the setting that the loop writes, and it decides which view is
    // built and what shape its value takes.
    const Case cases[] = {
            {"37", "date",
             [](ElementView *v) {
                 auto *date = qobject_cast<DateFieldView *>(v);
                 ASSERT_TRUE(date);
                 // 9 March 2026 at 08:00 is stored as the text "09/03/26": day, month and two
                 // digits of the year, without the time.
                 Q_EMIT date->picker()->changed(QDateTime(QDate(2026, 3, 9), QTime(8, 0)));
             },
             R"("09/03/26")"},
            {"37", "supplier",
             [](ElementView *v) {
                 auto *supplier = qobject_cast<SupplierPickerView *>(v);
                 ASSERT_TRUE(supplier);
                 // A supplier is stored as its bare id, unlike the companies further down, which
                 // are stored as a list even when there is one.
                 supplier->tap(22);
             },
             "22"},
            {"37", "select",
             [](ElementView *v) {
                 auto *select = qobject_cast<DropdownView *>(v);
                 ASSERT_TRUE(select);
                 // Element 37 takes a single choice, yet the value sent is a list of one.
                 select->select(Value(QStringLiteral("Bleu")));
             },
             R"(["Bleu"])"},
            {"41", "select",
             [](ElementView *v) {
                 auto *select = qobject_cast<DropdownView *>(v);
                 ASSERT_TRUE(select);
                 // With several choices allowed the view is given a list, and it goes out in the
                 // same order.
                 select->select(Value(
                         ValueList{Value(QStringLiteral("Rouge")), Value(QStringLiteral("Bleu"))}));
             },
             R"(["Rouge", "Bleu"])"},
            {"37", "personal",
             [](ElementView *v) {
                 auto *people = qobject_cast<MultipleUserView *>(v);
                 ASSERT_TRUE(people);
                 // The ids go out in the order of the taps, 6 before 5, although the people were
                 // listed with 5 first.
                 people->tap(6);
                 people->tap(5);
             },
             "[6, 5]"},
            {"37", "company",
             [](ElementView *v) {
                 auto *companies = qobject_cast<MultipleProviderView *>(v);
                 ASSERT_TRUE(companies);
                 companies->tap(42);
             },
             "[42]"},
            {"37", "company_service",
             [](ElementView *v) {
                 auto *both = qobject_cast<ServicePickerView *>(v);
                 ASSERT_TRUE(both);
                 // Companies and departments share one tree here, so their keys carry a prefix:
                 // "prestataire_42" and "service_61". The sheet has to be open for its rows to
                 // exist.
                 both->sheet()->open();
                 ASSERT_TRUE(both->sheet()->sheet());
                 tapNode(QStringLiteral("prestataire_42"));
                 tapNode(QStringLiteral("service_61"));
                 // Closing the sheet ends the choice. Companies go out as plain ids and
                 // departments as objects holding an id.
                 both->sheet()->sheet()->close();
             },
             R"({"companyId": [42], "serviceId": [{"id": 61}]})"},
            {"37", "service",
             [](ElementView *v) {
                 auto *departments = qobject_cast<ServicePickerView *>(v);
                 ASSERT_TRUE(departments);
                 departments->sheet()->open();
                 ASSERT_TRUE(departments->sheet()->sheet());
                 // With departments alone the keys have no prefix: department 61 is "61".
                 tapNode(QStringLiteral("61"));
                 departments->sheet()->sheet()->close();
             },
             R"([{"id": 61}])"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.type);
        // Turned into a std::string so that the characters are compared, not the addresses of two
        // literals.
        const QString key = QString::fromLatin1(c.key == std::string("37") ? "text1" : "text2");
        // The same options are given to every type; the two select cases choose from them.
        configure(key, QString::fromLatin1(c.type), parseJson(R"({"options": ["Rouge", "Bleu"]})"));
        open();
        // Drops the actions of the case before, so that the wait below cannot be satisfied by an
        // old value.
        server.clearRequests();
        // The local variable hides the method of the same name, hence the explicit this.
        EquipmentRecordView *record = this->record(c.key);
        ASSERT_TRUE(record && record->customView());
        // A custom text has either a plain input or a view of its type, and here it is the view.
        EXPECT_FALSE(record->input());
        c.pick(record->customView());
        turn();
        ASSERT_TRUE(server.waitUntil([&] { return !lastActionValue().isNull(); }));
        const Value sent = lastActionValue();
        EXPECT_EQ(sent["name"].textForm(), key == u"text1" ? "Lot" : "Teintes");
        EXPECT_EQ(sent["type"].textForm(), QString::fromLatin1(c.type));
        // Compared as parsed JSON, so spacing in the table does not matter.
        EXPECT_EQ(sent["value"], parseJson(c.value));
        EXPECT_TRUE(state().rawData.value(QString::fromLatin1(c.key)).isInt());
    }
}

TEST_F(EquipmentElementsTest, AStoredCustomTextShowsInItsTypesView)
{
    Equipment e = pump();
    // Stored as ids with the type they were chosen under. The type matters when showing them, as
    // the second half of this test checks.
    e.general->customText1 = EquipmentCustomText{QStringLiteral("Lot"), QStringLiteral("personal"),
                                                 parseJson("[6, 5]")};
    EquipmentBox::instance().put(MapKey(qint64(7)), e);
    EquipmentState s = equipmentBloc->state();
    s.data = {e};
    equipmentBloc->emitState(s);
    // The configured type has to match the stored one for the people to show, and the form is
    // opened again to take the setting in.
    configure(QStringLiteral("text1"), QStringLiteral("personal"));
    open();
    auto *people = qobject_cast<MultipleUserView *>(record("37")->customView());
    ASSERT_TRUE(people);
    // In the list's order, whatever the order they were ticked in.
    EXPECT_EQ(people->sheet()->controller()->text(), QStringLiteral("Durand Anne, Petit Marc"));
    // Stored under another type than the one configured now: an empty view.
    configure(QStringLiteral("text1"), QStringLiteral("company"));
    open();
    auto *companies = qobject_cast<MultipleProviderView *>(record("37")->customView());
    ASSERT_TRUE(companies);
    EXPECT_EQ(companies->sheet()->controller()->text(), QString());
}

TEST_F(EquipmentElementsTest, StoredCompaniesAndDepartmentsShowByNameAndPath)
{
    Equipment e = pump();
    // The ids are stored as 42, 41. The field sorts the companies by name for display, while the
    // stored order is what goes out again at the end.
    e.general->customText1 = EquipmentCustomText{
            QStringLiteral("Lot"), QStringLiteral("company_service"),
            parseJson(R"({"companyId": [42, 41], "serviceId": [{"id": 62}]})")};
    e.general->customText2
            = EquipmentCustomText{QStringLiteral("Teintes"), QStringLiteral("service"),
                                  parseJson(R"([{"id": 62}, {"id": 61}])")};
    EquipmentBox::instance().put(MapKey(qint64(7)), e);
    EquipmentState s = equipmentBloc->state();
    s.data = {e};
    equipmentBloc->emitState(s);
    configure(QStringLiteral("text1"), QStringLiteral("company_service"));
    // The second call keeps the first text's type, because configure starts from the stored
    // setting.
    configure(QStringLiteral("text2"), QStringLiteral("service"));
    open();
    auto *both = qobject_cast<ServicePickerView *>(record("37")->customView());
    auto *own = qobject_cast<ServicePickerView *>(record("41")->customView());
    ASSERT_TRUE(both && own);
    // Companies sorted, then department paths.
    EXPECT_EQ(both->text(), QStringLiteral("Acier Est, Zinc Sud, Usine/Atelier"));
    // Here the departments follow the stored order, 62 then 61, so the child's path stands before
    // its parent.
    EXPECT_EQ(own->text(), QStringLiteral("Usine/Atelier, Usine"));
    // The sheet offers the companies and the company's own departments only.
    both->sheet()->open();
    // Collects the keys of the tree rows found in the application, hidden ones included, so a
    // department that is merely folded away would be noticed too.
    QStringList keys;
    for (QWidget *w : QApplication::allWidgets()) {
        if (w->objectName() == u"treeRow")
            keys.append(w->property("nodeKey").toString());
    }
    EXPECT_TRUE(keys.contains(QStringLiteral("prestataire_41")));
    EXPECT_TRUE(keys.contains(QStringLiteral("service_61")));
    // Department 63 was made for company 42, so it must not be among the company's own.
    EXPECT_FALSE(keys.contains(QStringLiteral("service_63")));
    // Closed without a tap: the same value goes out again, as the view gives it.
    server.clearRequests();
    both->sheet()->sheet()->close();
    turn();
    ASSERT_TRUE(server.waitUntil([&] { return !lastActionValue().isNull(); }));
    EXPECT_EQ(lastActionValue()["value"],
              parseJson(R"({"companyId": [42, 41], "serviceId": [{"id": 62}]})"));
}

TEST_F(EquipmentElementsTest, WithoutTheElementsEditRightEveryRecordIsReadOnly)
{
    // One reading, "Pressione" aside, is enough: it gives the readings block an input whose
    // read-only state can be checked.
    server.route("GET", "/api/releves/get-all-values/7/Releves", FakeAnswer::json(QByteArray(R"([
        {"object_propriete_id": 1, "name": "Pression", "type": 1, "equipement_id": 7, "idx": 1}])")));
    // The readings are loaded before the form opens, so the block has its content when the loop
    // asks for it.
    surveysBloc->add(SurveyGetByEquipmentEvent{pump()});
    runSync(surveysBloc->idle());
    configure(QStringLiteral("text1"), QStringLiteral("service"));
    // Runs the same checks with and without the right, so that a field which is read-only for some
    // other reason fails the first round.
    for (const bool canEdit : {true, false}) {
        SCOPED_TRACE(canEdit);
        open(canEdit);
        ASSERT_TRUE(record("31") && record("31")->input());
        EXPECT_EQ(record("31")->input()->isReadOnly(), !canEdit);
        ASSERT_TRUE(record("32") && record("32")->input());
        EXPECT_EQ(record("32")->input()->isReadOnly(), !canEdit);
        EquipmentSurveyRecord *readings = record("34")->surveys();
        ASSERT_TRUE(readings && readings->content());
        BaseInput *pressure = readings->content()->inputOf(1);
        ASSERT_TRUE(pressure);
        EXPECT_EQ(pressure->isReadOnly(), !canEdit);
        auto *departments = qobject_cast<ServicePickerView *>(record("37")->customView());
        ASSERT_TRUE(departments);
        departments->sheet()->open();
        // Without the right, open does nothing and there is no sheet; with it the sheet appears,
        // and is closed again before the next round.
        EXPECT_EQ(departments->sheet()->sheet() != nullptr, canEdit);
        if (departments->sheet()->sheet())
            departments->sheet()->sheet()->close();
        turn();
    }
}

TEST_F(EquipmentElementsTest, RecordsWithoutContentShowTheirFixedTextAndUnknownOnesNothing)
{
    struct Case
    {
        const char *key;
        const char *text; // none: no field at all
    };
    const Case cases[] = {
            {"codeArticle", "EquipmentArticleCodeRecord"},
            {"quantiteDisponible", "EquipmentAvailableQuantityRecord"},
            {"emplacement", "EquipmentLocationRecord"},
            {"coutUnitaire", nullptr},
            {"image", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // Element 31 taken as a copy and pointed at another key, so a record of this kind is tried
        // without a process of its own and the loaded one stays unchanged.
        Metric element = state().process->processSteps.first().metrics.value().at(1);
        MetricConfig config = element.config.value_or(MetricConfig{});
        config.parametresCible = QStringList{QString::fromLatin1(c.key)};
        element.config = config;
        // The right to edit is given, so a read-only field below comes from the record itself.
        element.canEdit = true;
        ElementInputs in;
        in.metric = element;
        in.key = QStringLiteral("31");
        in.label = QStringLiteral("Champ");
        StepForm scratch;
        EquipmentRecordView view(scratch, services);
        view.setInputs(in);
        if (!c.text) {
            EXPECT_FALSE(view.input());
            // Looks among the children as well, in case a field was built without being handed out
            // by input().
            EXPECT_TRUE(view.findChildren<BaseInput *>().isEmpty());
            continue;
        }
        ASSERT_TRUE(view.input());
        EXPECT_EQ(view.input()->text(), QString::fromLatin1(c.text));
        EXPECT_TRUE(view.input()->isReadOnly());
    }
}

TEST_F(EquipmentElementsTest, ASelectOffersTheOptionsTheCompanySetForTheKey)
{
    // Position 11 is element 41, the second custom text.
    Metric own = state().process->processSteps.first().metrics.value().at(11);
    MetricConfig config = own.config.value_or(MetricConfig{});
    // An option of the element's own, to tell whether the list came from the element or from the
    // company's setting.
    config.options = QStringList{QStringLiteral("Propre")};
    own.config = config;
    const TypeTextConfig setting{
            QStringLiteral("select"),
            parseJson(
                    R"({"options": ["Rouge", "Bleu"], "optionsByLanguage": {"ar": ["أحمر", "أزرق"]}})")};
    const Metric shown = customTextElement(own, setting);
    ASSERT_TRUE(shown.config);
    // The company's options replace "Propre" instead of being added to it, and the Arabic ones
    // come along for display.
    EXPECT_EQ(shown.config->options, (QStringList{"Rouge", "Bleu"}));
    EXPECT_TRUE(shown.config->optionsByLanguage);
    // Without options of its own in the setting the element keeps its own.
    const Metric kept = customTextElement(own, TypeTextConfig{QStringLiteral("select"), Value()});
    EXPECT_EQ(kept.config->options, QStringList{"Propre"});
}

TEST_F(EquipmentElementsTest, WithoutEditRightTheCustomTextAndArticleViewsDoNotOpen)
{
    configure(QStringLiteral("text1"), QStringLiteral("supplier"));
    // Positions 7 and 9 are used below: element 37, the first custom text, and element 39, the
    // article.
    const QList<Metric> elements = state().process->processSteps.first().metrics.value();
    // The form's read-only flag reaches the record as it reaches every element.
    ElementInputs in;
    in.metric = elements.at(7);
    in.key = QStringLiteral("37");
    in.label = QStringLiteral("Lot");
    in.readOnly = true;
    // The custom text's view is the form's: the supplier picker of the process form.
    const FormParts parts(processFormElementViews());
    // The inputs keep a pointer to the parts, so these are declared before the view and outlive
    // it.
    in.parts = &parts;
    StepForm scratch;
    EquipmentRecordView view(scratch, services);
    view.setInputs(in);
    auto *supplier = qobject_cast<SupplierPickerView *>(view.customView());
    ASSERT_TRUE(supplier);
    supplier->sheet()->open();
    // open is called on the field itself, so the refusal is in the field and not merely in a
    // disabled button.
    EXPECT_EQ(supplier->sheet()->sheet(), nullptr);
    in.metric = elements.at(9);
    in.key = QStringLiteral("39");
    // The same view gets the inputs of another element and has to build the article picker in
    // place of the supplier's.
    view.setInputs(in);
    ASSERT_TRUE(view.articlePicker());
    view.articlePicker()->sheet()->open();
    EXPECT_EQ(view.articlePicker()->sheet()->sheet(), nullptr);
    // A direct tap goes past the sheet that did not open, and must still send nothing.
    view.articlePicker()->tap(90);
    turn();
    EXPECT_TRUE(sentKeys().isEmpty());
}

TEST_F(EquipmentElementsTest, AnArticleOrAFamilyChosenIsSentAsItsId)
{
    Equipment article;
    article.id = 90;
    article.name = QStringLiteral("Joint torique");
    // The type is what makes this an article. The pump is in the same box without it, and the open
    // sheet lists a single row.
    article.type = QStringLiteral("Article");
    General code;
    code.id = 91;
    code.serial = QStringLiteral("JT-20");
    article.general = code;
    EquipmentBox::instance().put(MapKey(qint64(90)), article);
    ArticleFamily family;
    family.id = 15;
    family.name = QStringLiteral("Étanchéité");
    ArticleFamilyBox::instance().addAll(QList<ArticleFamily>{family});
    // The article and the family were stored after the fixture opened its form, so the form is
    // built again with both in the boxes.
    open();
    EquipmentRecordView *articleRecord = record("39");
    ASSERT_TRUE(articleRecord && articleRecord->articlePicker());
    CodeArticleActionSheet *picker = articleRecord->articlePicker();
    picker->sheet()->open();
    // Found by its code as well as by its name.
    ASSERT_EQ(articlesMatching({article}, QStringLiteral("jt-2")).size(), 1);
    ASSERT_EQ(picker->openRows().size(), 1);
    picker->openRows().first()->tap();
    // The field shows the article's name as soon as it is tapped, while the value sent is its id,
    // 90.
    EXPECT_EQ(picker->sheet()->controller()->text(), QStringLiteral("Joint torique"));
    ASSERT_TRUE(server.waitUntil([&] { return sentKeys().size() == 1; }));
    EXPECT_EQ(sentKeys(), QStringList{"article"});
    EXPECT_EQ(lastActionValue(), Value(qint64(90)));
    // One tap is a complete choice here, so the sheet is gone without a separate closing step.
    EXPECT_EQ(picker->sheet()->sheet(), nullptr);

    EquipmentRecordView *familyRecord = record("40");
    ASSERT_TRUE(familyRecord && familyRecord->familyPicker());
    TreeSheetField *field = familyRecord->familyPicker()->field();
    field->openSheet();
    ASSERT_NE(field->sheet(), nullptr);
    QWidget *label = nullptr;
    // The family tree uses the family's id as its key, so "15" finds the row of the family stored
    // above.
    for (QWidget *w : QApplication::allWidgets()) {
        if (w->objectName() == u"treeRow" && w->property("nodeKey").toString() == u"15")
            label = w->findChild<QWidget *>(QStringLiteral("treeLabel"));
    }
    ASSERT_TRUE(label);
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, label->height() / 2));
    turn();
    // The article's action is still in the list, so the family's is the second one.
    ASSERT_TRUE(server.waitUntil([&] { return sentKeys().size() == 2; }));
    EXPECT_EQ(sentKeys().last(), "articleFamily");
}

} // namespace
