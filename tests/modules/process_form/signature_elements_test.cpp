// When a signature is asked for and whose it is, the signature element and the step action
// signature against the real form engine and the fake company server, and the signer choosers.

#include "blocs/organisation/provider_bloc.h"
#include "blocs/organisation/service_bloc.h"
#include "components/inputs/base_input.h"
#include "components/signature/signature_dialog.h"
#include "components/signature/signature_pad.h"
#include "modules/process_form/process_form_view.h"
#include "modules/process_form/signature_dialogs.h"
#include "modules/process_form/signature_rules.h"
#include "modules/process_form/signature_views.h"
#include "repositories/organisation_repositories.h"
#include "storages/access_boxes.h"
#include "storages/organisation_boxes.h"
#include "support/form_fixture.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Step 40: the signature element 31 (comments allowed, mandatory), a signature element 32 whose
// signatures stand under element 31's id, a pointer to 31 (shown as its signatory) and
// who validated.
ProcessJson signatureProcess()
{
    ProcessJson process(800, "Réception");
    process.with("version", 2);
    process.step(40, "Contrôle")
            .element(7, "Remarque", "short_text")
            .element(31, "Visa", "signature_field",
                     R"({"obligatoire": true, "signatureNoComment": false,
                         "displayDateAndTime": true})")
            .element(32, "Visa copie", "signature_field", R"({"originalMetricId": 31})")
            .element(33, "Signataires", "signatory", R"({"targetId": 31})")
            .element(34, "Validé par", "validate_by");
    process.step(41, "Clôture").element(20, "Note", "short_text");
    // Step 40 is the one listed here, not yet valid, so its elements are the ones the tests open
    // and sign.
    process.withJson("processDetails", R"([
        {"id": 90, "isValid": false, "etape": {"id": 40, "nom": "Contrôle", "ordre": 1}}])");
    // Values are keyed by element id as text. Element 34 holds an object, from which the
    // validator's name is read.
    process.rawData(R"({"7": "RAS", "34": {"fullName": "Marc Leroy"}})");
    // Both signatures are filed under "31" and none under "32", so the copy can show them only by
    // following originalMetricId. They differ on purpose: the first has a comment, a tab and a
    // timestamp, the second has an empty comment and neither of the others, which lets a test see
    // what each missing part does to the display.
    process.withJson("signatures", R"({
      "31": [
        {"id": 5, "processId": 800, "content": "Conforme", "tab": {"id": "p7"},
         "signature": {"id": 1, "timestamp": "2024-03-05T08:30:00Z"},
         "utilisateur": {"id": 21, "nom": "Durand", "prenom": "Alice"}},
        {"id": 6, "processId": 800, "content": "",
         "utilisateur": {"id": 22, "nom": "Petit", "prenom": "Bruno"}}]})");
    return process;
}

// User 5 and company 12 come back in the register request as userNominative and entreprise_id, so
// the tests compare against these numbers.
Authentication signatureUser()
{
    Authentication a;
    a.idUser = 5;
    a.idCompany = 12;
    a.isOwner = true;
    a.fullName = QStringLiteral("Claire Petit");
    return a;
}

// A null tabId leaves the tab unset, which is a case of its own in the tab rules.
SignatureModel signedIn(const char *tabId)
{
    SignatureModel s;
    if (tabId)
        s.tab = ValueMap{{"id", Value(QString::fromLatin1(tabId))}};
    return s;
}

ProviderService shownTab(const char *id)
{
    ProviderService t;
    t.id = QString::fromLatin1(id);
    return t;
}

User signer(qint64 id, const char *name, std::optional<qint64> service = std::nullopt)
{
    User u;
    u.id = id;
    u.fullName = QString::fromUtf8(name);
    u.serviceId = service;
    return u;
}

// Every test starts with the user signed in and process 800 loaded in the bloc, but with no view
// yet: a test that needs the form calls open() itself, after changing any server answers it wants
// different.
class SignatureElementTest : public FormFixture
{
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        // The fake server has to know the process and the routes before load(800) asks for it.
        signatureProcess().serve(server);
        server.route("POST", "/api/v3/process/validate", FakeAnswer::json(QByteArray("{}")));
        // The answer is built from the request, so a new signature in the list shows what the
        // client really sent: the comment, the process and the signer id are echoed, while the
        // signature id 100 and the name Petit Claire are fixed.
        server.route("POST", "/api/v2/signature/register", [](const RecordedRequest &r) {
            const ValueMap body = parseJson(r.body).toMap();
            ValueMap signature;
            signature.insert("id", qint64(100));
            signature.insert("processId", body.value("process_id"));
            signature.insert("content", body.value("content"));
            signature.insert("utilisateur",
                             Value(ValueMap{{"id", body.value("userNominative")},
                                            {"nom", Value("Petit")},
                                            {"prenom", Value("Claire")}}));
            return FakeAnswer::json(toJson(Value(std::move(signature))));
        });
        signIn(signatureUser());
        load(800);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // loaded process without checking for it again.
        ASSERT_TRUE(state().process);
    }

    // The session's user is also the one the device keeps.
    void signIn(const std::optional<Authentication> &a)
    {
        // Signing out with an empty value ends the session but leaves the last user in the box.
        // The tests without a session therefore also show that the stored user does not stand in
        // for a missing session.
        FormFixture::signIn(a);
        if (a)
            AuthenticationBox::instance().put(*a);
    }

    ProcessFormView &open()
    {
        // The recording notifier is passed in so that the tests can read the snack bar texts
        // afterwards. This open() hides the fixture's own, which is called by its qualified name.
        ProcessFormServices services = formServices();
        services.notify = notify;
        ProcessFormView &shown = FormFixture::open(services);
        shown.show();
        return shown;
    }

    StepSignatureDialog *openDialog() const
    {
        // Null means either that no dialog is open over the form or that the open one is of
        // another type, which is why the step action test does its own cast.
        return qobject_cast<StepSignatureDialog *>(SignatureDialogFrame::openOver(form.get()));
    }

    // With no request sent the map is empty, so the field comparisons fail with a readable message
    // where last() on an empty list would be undefined. isNull() checks on a field also pass for
    // an empty map, so they need a positive check beside them.
    ValueMap lastBodyTo(const char *path) const
    {
        const QList<RecordedRequest> sent = server.requestsTo(QString::fromLatin1(path));
        return sent.isEmpty() ? ValueMap() : parseJson(sent.last().body).toMap();
    }
};

} // namespace

TEST(SignatureRules, WhenAStepActionAsksForASignatureAndWhichTabASignatureBelongsTo)
{
    // A commitment set to true asks even with type 0. When it is null or absent the type decides:
    // 1 and 2 ask, 3 does not. An explicit false does not ask, even with a type of "2" given as
    // text.
    const struct
    {
        const char *settings; // null: no map
        bool asks;
    } checks[] = {
            {nullptr, false},
            {"{}", false},
            {R"({"commitment_enabled": true, "signature_type": 0})", true},
            {R"({"commitment_enabled": null, "signature_type": 1})", true},
            {R"({"signature_type": 2})", true},
            {R"({"signature_type": 3})", false},
            {R"({"commitment_enabled": false, "signature_type": "2"})", false},
    };
    for (const auto &c : checks) {
        SCOPED_TRACE(c.settings ? c.settings : "none");
        // No settings at all and an empty map are different inputs, an empty optional and an empty
        // ValueMap, and both have to answer no.
        const std::optional<ValueMap> map = c.settings
                ? std::optional<ValueMap>(parseJson(QByteArray(c.settings)).toMap())
                : std::nullopt;
        EXPECT_EQ(isSignatureCheck(map), c.asks);
    }

    // Without a shown tab every signature belongs, whatever its own tab. Once a tab is shown the
    // ids must match, so a signature without a tab is left out: none against p7 is false, while p7
    // against none is true.
    const struct
    {
        const char *signatureTab;
        const char *shownTab;
        bool belongs;
    } tabs[] = {
            {nullptr, nullptr, true}, {"p7", nullptr, true},  {"p7", "p7", true},
            {"p8", "p7", false},      {nullptr, "p7", false},
    };
    for (const auto &c : tabs) {
        SCOPED_TRACE(std::string(c.signatureTab ? c.signatureTab : "-") + "/"
                     + (c.shownTab ? c.shownTab : "-"));
        const std::optional<ProviderService> tab
                = c.shownTab ? std::optional(shownTab(c.shownTab)) : std::nullopt;
        EXPECT_EQ(isSignatureInProcessForm(signedIn(c.signatureTab), tab), c.belongs);
    }
}

TEST(SignatureRules, TheButtonFollowsTheLockTheRightsAndTheProvisions)
{
    // The last two rows differ only in provisionsComplete: with affichage false, the button is
    // disabled when the provisions are complete and enabled when they are not. With affichage
    // true, the enabled row has complete provisions. Keep both rows when touching the rule, since
    // neither follows from the other.
    const struct
    {
        bool locked, authorized, affichage, provisionsComplete, enabled;
    } cases[] = {
            {false, true, true, true, true},    {true, true, true, false, false},
            {false, false, true, false, false}, {false, true, false, true, false},
            {false, true, false, false, true},
    };
    for (const auto &c : cases) {
        SignatureElementInputs in;
        in.stepLocked = c.locked;
        in.authorized = c.authorized;
        in.provisionsComplete = c.provisionsComplete;
        EXPECT_EQ(signatureButtonEnabled(in, c.affichage), c.enabled)
                << c.locked << c.authorized << c.affichage << c.provisionsComplete;
    }
    // One provision whose config says isAffichage false is enough to turn the answer to false, and
    // a list without elements counts as true.
    Metric provision;
    provision.dataType = QStringLiteral("provision");
    provision.config = MetricConfig::fromJson(parseJson(R"({"isAffichage": false})").toMap());
    EXPECT_FALSE(isAffichage({provision}));
    EXPECT_TRUE(isAffichage({}));
}

TEST(SignatureRules, ValidatedByShowsOnlyATextFullName)
{
    EXPECT_EQ(validatedByName(parseJson(R"({"fullName": "Marc Leroy"})")), u"Marc Leroy");
    // A bare string, null, a number in place of the text and a missing key all give an empty name;
    // the number 3 is not converted to text.
    for (const char *value : {R"("Marc")", "null", R"({"fullName": 3})", "{}"})
        EXPECT_EQ(validatedByName(parseJson(QByteArray(value))), QString()) << value;
}

TEST(SignatureChoosers, PersonsOfTheClientCompanyOrStaffOfContractorsThenDepartments)
{
    // Anne and Hugo share department 70 but belong to companies 12 and 31, and Eva is known only
    // through providerUsers. The two choosers below draw on these groups differently.
    UserState users;
    users.companyUsers.insert(12, {signer(1, "Anne Roy", 70), signer(2, "Paul Roy")});
    users.companyUsers.insert(30, {signer(3, "Léa Dumas")});
    users.companyUsers.insert(31, {signer(4, "Hugo Bon", 70)});
    users.providerUsers.insert(30, {signer(5, "Eva Sol")});

    EXPECT_TRUE(personnelOptions(users, std::nullopt, {Value(qint64(1))}).isEmpty());
    // Nominated persons may be given as a bare id or as an object with an id. The three rows are
    // one header, then Paul (2) from company 12, then Eva (5) from the provider users. Anne is not
    // nominated and is left out, and without a company the list is empty even though id 1 exists.
    const ValueList persons = personnelOptions(
            users, 12, {Value(qint64(2)), Value(ValueMap{{"id", Value(qint64(5))}})});
    ASSERT_EQ(persons.size(), 3);
    EXPECT_TRUE(persons[0].toMap().value("isHeader").toBool());
    EXPECT_EQ(persons[1].toMap().value("value"), Value(qint64(2)));
    EXPECT_EQ(persons[2].toMap().value("label"), Value("Eva Sol"));

    SignerDirectory names;
    // The made-up names contain the id, so each header label shows which id was looked up.
    names.providerName = [](qint64 id) {
        return QStringLiteral("Entreprise %1").arg(id);
    };
    names.serviceName = [](qint64 id) {
        return QStringLiteral("Service %1").arg(id);
    };
    const ValueMap nominated = parseJson(R"({"providerIds": [31, {"id": 30}, {"nom": "x"}],
                                             "serviceIds": [70]})")
                                       .toMap();
    QStringList labels;
    // Contractors come out as 30 then 31 although they are nominated the other way round, and the
    // entry without an id is skipped. Staff are taken from companyUsers, so Eva does not appear
    // under 30. The department section gathers members across companies, which lists Hugo twice:
    // under contractor 31 and under department 70.
    for (const Value &o : providerUserOptions(users, nominated, names))
        labels.append(o.toMap().value("label").textForm());
    EXPECT_EQ(labels,
              (QStringList{"Entreprise 30", "Léa Dumas", "Entreprise 31", "Hugo Bon", "Service 70",
                           "Anne Roy", "Hugo Bon"}));
}

TEST_F(SignatureElementTest, TheChooserHeadersNameTheLoadedContractorsAndDepartments)
{
    server.route("GET", "/api/prestataire/get_prestataires",
                 FakeAnswer::json(QByteArray(R"([{"id": 30, "libelle": "Acier Nord"}])")));
    server.route("GET", "/api/v2/service_modele/client/get",
                 FakeAnswer::json(QByteArray(R"([{"id": 70, "libelle": "Maintenance"}])")));
    ProviderRepository providerRepository(client);
    ServiceRepository serviceRepository(client);
    ProviderBloc providers(providerRepository, ProviderBox::instance());
    ServiceBloc departments(serviceRepository, ServiceBox::instance());
    providers.add(ProviderGetEvent{});
    departments.add(ServiceGetEvent{});
    // Both lists have to be loaded before the directory is used, or the headers would find no
    // names.
    runSync(providers.idle());
    runSync(departments.idle());
    ProcessFormServices services{*bloc, auth, nullptr};
    services.providers = &providers;
    services.departments = &departments;

    UserState users;
    users.companyUsers.insert(30, {signer(3, "Léa Dumas", 70)});
    // Contractor 99 is not in the list: its header stays empty.
    const ValueMap nominated
            = parseJson(R"({"providerIds": [99, 30], "serviceIds": [70]})").toMap();
    // Contractor 99 gives an empty header with nobody below it, after contractor 30 although it is
    // nominated first. Léa appears twice, once as staff of 30 and once as a member of department
    // 70.
    QStringList labels;
    for (const Value &o : providerUserOptions(users, nominated, signerDirectoryOf(services)))
        labels.append(o.toMap().value("label").textForm());
    EXPECT_EQ(labels, (QStringList{"Acier Nord", "Léa Dumas", "", "Maintenance", "Léa Dumas"}));
}

TEST_F(SignatureElementTest, TheElementListsItsSignaturesAndItsNeighboursShowWhoSignedAndValidated)
{
    open();
    SignaturePickerView *visa = view<SignaturePickerView>("31");
    ASSERT_NE(visa, nullptr);
    EXPECT_EQ(visa->shownSigners().size(), 2);
    // Only the start is compared, because a date follows the name and its exact text is not the
    // point here. The second signature has no timestamp, so its name stands alone and can be
    // compared whole.
    EXPECT_TRUE(visa->shownSigners().first().startsWith(QStringLiteral("Durand Alice, ")));
    EXPECT_EQ(visa->shownSigners().last(), QStringLiteral("Petit Bruno"));
    // The second signature's comment is empty and gets no line, so two signers give one comment.
    EXPECT_EQ(visa->shownComments(), QStringList{"Durand Alice: Conforme"});
    EXPECT_TRUE(visa->button()->isEnabled());
    // The copy finds the signatures under its original's id; no dates asked there.
    EXPECT_EQ(view<SignaturePickerView>("32")->shownSigners(),
              (QStringList{"Durand Alice", "Petit Bruno"}));
    // The signatory view is found by its own id and its target's id joined, "33-31".
    EXPECT_EQ(view<SignatoryView>("33-31")->names()->text(),
              QStringLiteral("Durand Alice, Petit Bruno"));
    EXPECT_EQ(view<ValidateByView>("34")->text()->text(), QStringLiteral("Marc Leroy"));
    // Signed already: the mandatory field passes.
    EXPECT_TRUE(form->form().validate().ok);
}

TEST_F(SignatureElementTest, ADrawnSignatureGoesToTheServerAndBackIntoTheList)
{
    open();
    SignaturePickerView *visa = view<SignaturePickerView>("31");
    // The comment is typed in the form before the dialog opens; it is sent later as the content of
    // the signature.
    QTest::keyClicks(visa->comment()->editor(), QStringLiteral("Vu"));
    QTest::mouseClick(visa->button(), Qt::LeftButton);
    // The click first sends a validation to the server, and the dialog opens once that is
    // accepted, so the events have to run before looking for it.
    turn();
    EXPECT_EQ(lastBodyTo("/api/v3/process/validate").value("isSignature"), Value(true));
    StepSignatureDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->chooser(), nullptr) << "not a nominative signature";
    // Nothing drawn yet: nothing to validate.
    EXPECT_TRUE(dialog->validateButton()->isDisabled());
    // The strokes go to the element's own pad controller, which the dialog reads when it
    // validates; no mouse drawing is simulated.
    visa->pad().beginStroke({4, 4});
    visa->pad().addPoint({40, 30});
    dialog->validate();
    turn();

    // Each field can be traced to its source: 31 is the element, 800 the process, 12 and 5 the
    // signed-in company and user, and "Vu" the typed comment.
    const ValueMap body = lastBodyTo("/api/v2/signature/register");
    EXPECT_EQ(body.value("metrique_id"), Value(qint64(31)));
    EXPECT_EQ(body.value("process_id"), Value(qint64(800)));
    EXPECT_EQ(body.value("entreprise_id"), Value(qint64(12)));
    EXPECT_EQ(body.value("userNominative"), Value(qint64(5)));
    EXPECT_EQ(body.value("content"), Value("Vu"));
    EXPECT_EQ(body.value("etat_etape"), Value("sign"));
    // The final "i" shows that image data follows the prefix: a PNG starts with byte 0x89, whose
    // top six bits are 34, and that is "i" in base64.
    EXPECT_TRUE(body.value("signature").toText().startsWith(u"data:image/png;base64,i"));
    EXPECT_TRUE(body.value("tab").isNull());
    EXPECT_TRUE(body.value("photo").isNull());
    EXPECT_EQ(state().currentSignatureMetricId, -1);
    // The view is looked up again by id from here on, so the checks do not rely on the earlier
    // pointer still being the one shown.
    EXPECT_EQ(view<SignaturePickerView>("31")->commentText(), QString());
    // The new signature reaches the list after further event turns, so the condition runs them
    // itself while it polls: two signatures from the process plus the new one make three.
    ASSERT_TRUE(FakeServer::waitUntil([&] {
        turn();
        return view<SignaturePickerView>("31")->shownSigners().size() == 3;
    }));
    EXPECT_EQ(view<SignaturePickerView>("31")->shownComments().last(),
              QStringLiteral("Petit Claire: Vu"));
}

TEST_F(SignatureElementTest, ARefusedValidationOpensNoDialogUntilTheNextValidation)
{
    server.route("POST", "/api/v3/process/validate",
                 FakeAnswer::json(QByteArray(R"({"content": ["Remarque"]})"), 400));
    open();
    QTest::mouseClick(view<SignaturePickerView>("31")->button(), Qt::LeftButton);
    turn();
    EXPECT_EQ(state().status, StatusEnum::error);
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/api/v2/signature/register")).isEmpty());

    // The new answer replaces the refusal. The validation is then started through the bloc and not
    // through the button, so the dialog can open only because the element that asked is still
    // remembered.
    server.route("POST", "/api/v3/process/validate", FakeAnswer::json(QByteArray("{}")));
    bloc->add(ProcessValidateEvent{true});
    turn();
    EXPECT_NE(openDialog(), nullptr) << "still the element that asked";
}

TEST_F(SignatureElementTest, ARefusedCheckWithoutMessagesIsSaidOnScreen)
{
    struct Case
    {
        const char *name;
        int status;
        const char *answer;
        bool said; // else the server's messages are listed elsewhere
    };
    // What decides is whether the refusal carries messages: the two empty answers are announced by
    // the view, while the 400 with a content list stays silent here.
    const Case cases[] = {
            {"no such address", 404, "{}", true},
            {"server fault", 500, "{}", true},
            {"refused with messages", 400, R"({"content": ["Remarque"]})", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The notifier outlives a case, so it is cleared first, or the count would include the
        // previous refusal.
        notify.clear();
        server.route("POST", "/api/v3/process/validate",
                     FakeAnswer::json(QByteArray(c.answer), c.status));
        open();
        QTest::mouseClick(view<SignaturePickerView>("31")->button(), Qt::LeftButton);
        turn();
        EXPECT_EQ(state().status, StatusEnum::error);
        EXPECT_EQ(openDialog(), nullptr);
        const QStringList said = notify.snackBarTexts();
        EXPECT_EQ(said.size(), c.said ? 1 : 0) << said.join(u'|').toStdString();
        if (c.said && !said.isEmpty()) {
            EXPECT_TRUE(said.first().startsWith(u"La signature ne peut pas commencer"));
        }
        // A later refusal this view did not ask for is not its to say.
        server.route("POST", "/api/v3/process/validate", FakeAnswer::json(QByteArray("{}"), 500));
        // This answer is an empty 500 like the "server fault" case, which was announced. The only
        // difference is that the view did not ask for the validation, so the count must not
        // change.
        bloc->add(ProcessValidateEvent{false});
        turn();
        EXPECT_EQ(notify.snackBarTexts().size(), said.size());
    }
}

TEST_F(SignatureElementTest, ASignatureDrawnWithoutASessionIsNotDroppedSilently)
{
    open();
    SignaturePickerView *visa = view<SignaturePickerView>("31");
    QTest::mouseClick(visa->button(), Qt::LeftButton);
    turn();
    ASSERT_NE(openDialog(), nullptr);
    // The session ends after the dialog has opened, so the missing session is met at the moment of
    // registering and not at the button.
    signIn(std::nullopt);
    visa->pad().beginStroke({4, 4});
    visa->pad().addPoint({40, 30});
    openDialog()->validate();
    turn();
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/api/v2/signature/register")).isEmpty());
    EXPECT_EQ(notify.snackBarTexts(),
              QStringList{"Signature non enregistrée : aucune session connectée"});
}

TEST_F(SignatureElementTest, AStepActionSignatureIsRegisteredThenTheActionRuns)
{
    server.route("PUT", "/api/v3/process/sign", FakeAnswer::json(QByteArray("{}")));
    open();
    StepForm &stepForm = form->form();
    // Before signing, the field of element 31 holds a bool. The null found at the end therefore
    // shows that it was cleared and had not been empty from the start.
    ASSERT_TRUE(stepForm.validate().values.value("31").isBool());
    SignaturePadController pad;
    SignatureContext context{*bloc, auth, form.get(), notify};
    // The ids passed here return in the request: 61 as etape_propriete_id and 40 as step_id. The
    // pad is a separate controller of the test, drawn on after the dialog opens and before it
    // validates.
    openSignature(QStringLiteral("valid"), context, pad, &stepForm, 61, false, false, 800,
                  QString(), 40, 1, state().stepMetrics);
    auto *dialog = qobject_cast<SignatureDialog *>(SignatureDialogFrame::openOver(form.get()));
    ASSERT_NE(dialog, nullptr);
    pad.beginStroke({1, 1});
    pad.addPoint({30, 20});
    dialog->validate();
    turn();
    const ValueMap body = lastBodyTo("/api/v2/signature/register");
    EXPECT_EQ(body.value("etape_propriete_id"), Value(qint64(61)));
    EXPECT_EQ(body.value("step_id"), Value(qint64(40)));
    EXPECT_EQ(body.value("entreprise_id"), Value(qint64(12)));
    EXPECT_TRUE(body.value("signature").toText().startsWith(u"data:image/png;base64,"));
    // Nineteen characters is the length of a time such as 2024-03-05T08:30:00, with no fraction
    // and no zone.
    EXPECT_EQ(body.value("signed_time").toText().size(), 19);
    // The action's own request follows the registration, so it is waited for and not expected
    // right after the turn.
    ASSERT_TRUE(FakeServer::waitUntil(
            [&] { return !server.requestsTo(QStringLiteral("/api/v3/process/sign")).isEmpty(); }));
    EXPECT_TRUE(stepForm.validate().values.value("31").isNull()) << "signature fields cleared";

    // Without a session nothing is sent, and the user hears why.
    turn();
    signIn(std::nullopt);
    const auto registered = [&] {
        return server.requestsTo(QStringLiteral("/api/v2/signature/register")).size();
    };
    // One registration has already been sent in this test, so the check compares counts before and
    // after instead of expecting none.
    const qsizetype sent = registered();
    // Called directly, without a dialog or a form, so that the session check of this function
    // itself is what stops the request.
    addSignatureValid(QStringLiteral("foward"), context, nullptr, -1, std::nullopt, std::nullopt,
                      800, QStringLiteral("data:image/png;base64,"), 40);
    turn();
    EXPECT_EQ(registered(), sent);
    EXPECT_EQ(notify.snackBarTexts().last(),
              QStringLiteral("Signature non enregistrée : aucune session connectée"));
}
