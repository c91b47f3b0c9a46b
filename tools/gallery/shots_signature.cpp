// The signature elements of a form (signed, and failing their mandatory check), the pad dialog
// with its photo, commitment and refusal notice, and the step signature dialog with its signer
// chooser.

#include "form_samples.h"
#include "gallery.h"

#include "blocs/organisation/provider_bloc.h"
#include "blocs/organisation/service_bloc.h"
#include "blocs/process_form/process_formula_bloc.h"
#include "blocs/user/user_bloc.h"
#include "components/sheets/action_sheet.h"
#include "components/signature/signature_dialog.h"
#include "components/signature/signature_pad.h"
#include "config/api_client.h"
#include "core/json.h"
#include "core/quiet_notify.h"
#include "database/store.h"
#include "modules/app/stacked_navigator.h"
#include "modules/process_form/element_views.h"
#include "modules/process_form/process_form_look.h"
#include "modules/process_form/process_form_view.h"
#include "modules/process_form/signature_dialogs.h"
#include "repositories/equipment_repository.h"
#include "repositories/fichier_repository.h"
#include "repositories/organisation_repositories.h"
#include "repositories/process_repository.h"
#include "repositories/user_repository.h"
#include "storages/abstract_box.h"
#include "storages/access_boxes.h"
#include "storages/organisation_boxes.h"
#include "storages/store_layout.h"
#include "theme/theme.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtMath>

namespace tarvik::gallery {

namespace shots_signature {
namespace {

// Captures signature elements inside a form, then the pad dialog and the step dialog with its
// signer choosers, all from made-up data. SignatureHolders sets up a temporary store, a session, a
// signed process and the company's people, and the form and step shots read from it. The ids tie
// the samples together: process signatures are keyed by element id, and people are grouped under
// company ids. Dialog shots let the layout settle, scale strokes to the pad, capture, then finish
// the dialog while the objects it refers to still exist.
const char *kSignedProcess = R"({
  "id": 800, "nomCourt": "Réception", "version": 2,
  "processModele": {"id": 3, "libelle": "Intervention"},
  "signatures": {
    "31": [
      {"id": 5, "processId": 800, "content": "Conforme, rien à signaler",
       "signature": {"id": 1, "timestamp": "2024-03-05T08:30:00Z"},
       "utilisateur": {"id": 21, "nom": "Durand", "prenom": "Alice"}},
      {"id": 6, "processId": 800, "content": "",
       "signature": {"id": 2, "timestamp": "2024-03-05T09:10:00Z"},
       "utilisateur": {"id": 22, "nom": "Petit", "prenom": "Bruno"}}]}
})";

QList<Metric> signatureSamples()
{
    // Element 31 has two signatures in the sample process and element 35 has none, though both are
    // mandatory. Element 33 points at 31 through targetId, so its signatories are those two
    // signers.
    return {
            element(R"({"id": 31, "nom": "Visa du technicien", "dataType":
                "signature_field", "idx": 0, "propertyValues": {"obligatoire": true,
                "signatureNoComment": false, "displayDateAndTime": true,
                "language": {"fr": "Visa du technicien", "ar": "توقيع الفني"}}})"),
            element(R"({"id": 35, "nom": "Visa du client", "dataType":
                "signature_field", "idx": 1, "propertyValues": {"obligatoire": true,
                "language": {"fr": "Visa du client", "ar": "توقيع العميل"}}})"),
            element(R"({"id": 33, "nom": "Signataires", "dataType": "signatory",
                "idx": 2, "propertyValues": {"targetId": 31,
                "language": {"fr": "Signataires", "ar": "الموقعون"}}})"),
            element(R"({"id": 34, "nom": "Validé par", "dataType": "validate_by",
                "idx": 3})"),
    };
}

// The engine with a signed process, a session and the client company's people; nothing is sent.
struct SignatureHolders
{
    // The order of the members matters. Each is built after those it refers to, and destruction
    // runs in reverse: the blocs go before their repositories, the repositories before the client,
    // and the store before the directory that holds its files.
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    std::unique_ptr<ScopedBoxStore> scoped;
    ApiClient client;
    EquipmentRepository equipment{client};
    FichierRepository fichiers{client};
    ProcessRepository processes{client};
    UserRepository userRepository{client};
    StackedNavigator navigator{RouteTable()};
    QuietNotify notify;
    ProcessFormulaBloc engine{equipment, fichiers, processes, navigator, notify};
    StateHolder<AuthenticationState> auth;
    UserBloc users{userRepository, UserBox::instance()};

    SignatureHolders()
    {
        // The element's rights are read from the device's records.
        store = std::make_unique<Store>();
        // The store lives in the temporary directory, so the records written here disappear with
        // the holders. The path and adapters are set before the first box is opened.
        store->setHomePath(dir.path());
        registerStoreAdapters(store->codec());
        for (const BoxLayoutEntry &e : storeBoxes())
            store->openBox(e.name, e.kind);
        scoped = std::make_unique<ScopedBoxStore>(*store);
        // A state is copied, changed and emitted as a whole; the engine's other values are kept
        // and only the process is replaced.
        ProcessFormulaState s = engine.state();
        s.process = Process::fromJson(parseJson(QByteArray(kSignedProcess)).toMap());
        engine.emitState(s);
        AuthenticationState a;
        Authentication session;
        session.idUser = 5;
        // The company id has to match the key used for companyUsers below, which makes those two
        // people colleagues of the session's user.
        session.idCompany = 12;
        session.fullName = QStringLiteral("Claire Petit");
        a.authentication = session;
        auth.emitState(a);
        // The session goes both into the emitted state and into the box, since the form reads the
        // first and the rights come from the stored records. The box can only be filled after the
        // store is opened.
        AuthenticationBox::instance().put(session);
        UserState people;
        for (const auto &[id, name] :
             {std::pair{qint64(41), "Roy Anne"}, {qint64(42), "Dumas Léa"}}) {
            User u;
            u.id = id;
            u.fullName = QString::fromUtf8(name);
            people.companyUsers[12].append(u);
        }
        people.status = StatusEnum::success;
        users.emitState(people);
    }
};

// A hand-written "C. Petit" of a few strokes, scaled to the pad.
QList<SignaturePadController::Stroke> sampleStrokes(int width, int height)
{
    QList<SignaturePadController::Stroke> strokes;
    // The drawing keeps margins relative to the pad. On a pad of 400 by 200, w is 240, h is 60 and
    // the origin is (80, 70), so the strokes stay between x = 80 and x = 320.
    const qreal w = width * 0.6;
    const qreal h = height * 0.3;
    const qreal x0 = width * 0.2;
    const qreal y0 = height * 0.35;
    SignaturePadController::Stroke loop;
    for (int i = 0; i <= 40; ++i) {
        // The angle runs from 54 to 306 degrees in 41 points, which leaves the loop open on the
        // right like a C. Since y grows downwards, 1 - sin puts 90 degrees at the top (y0) and 270
        // degrees at the bottom (y0 + h).
        const qreal t = M_PI * 0.3 + i * (M_PI * 1.4) / 40;
        loop.append({x0 + w * 0.12 * (1 + qCos(t)), y0 + h * 0.5 * (1 - qSin(t))});
    }
    strokes.append(loop);
    SignaturePadController::Stroke wave;
    for (int i = 0; i <= 60; ++i) {
        const qreal u = i / 60.0;
        // Two and a half waves to the right of the loop. On the 400 by 200 pad, x goes from 152 to
        // 320 and y swings 21 either side of 106.
        wave.append({x0 + w * (0.3 + 0.7 * u), y0 + h * (0.6 + 0.35 * qSin(u * M_PI * 5))});
    }
    strokes.append(wave);
    // A two-point underline that rises slightly, from y = 142 to y = 136 in the same example, just
    // below the loop's bottom at 130.
    strokes.append({{x0 + w * 0.25, y0 + h * 1.2}, {x0 + w * 1.0, y0 + h * 1.1}});
    return strokes;
}

// A small picture standing for the camera's photo.
QString samplePhoto(const QTemporaryDir &dir)
{
    QImage image(160, 160, QImage::Format_RGB32);
    image.fill(QColor(0x8F, 0xA9, 0xC4));
    QPainter p(&image);
    p.fillRect(20, 90, 120, 50, QColor(0x4E, 0x6E, 0x4A));
    p.setBrush(QColor(0xF2, 0xD1, 0x6B));
    p.drawEllipse(QPoint(110, 45), 22, 22);
    // Painting has to end before the image is saved.
    p.end();
    // The file lasts only as long as the directory object, so the caller must keep dir alive while
    // it uses the path.
    const QString path = dir.filePath(QStringLiteral("photo.png"));
    image.save(path);
    return path;
}

bool signatureElements(Shot &shot)
{
    // The services below refer to the engine and the session inside the holders, so the holders
    // must outlive the capture.
    SignatureHolders holders;
    ProcessFormServices services{holders.engine, holders.auth, &shot.translations()};
    return captureElementColumn(
            shot, shot.wide() ? 760 : 1100,
            {QStringLiteral("signature-elements"), QStringLiteral("signature-elements-error")},
            signatureSamples(), services, [&shot](int invalid, ElementInputs &in) {
                const qint64 id = in.metric.id;
                // Only the "validated by" element takes its value from here; the others get an
                // empty one, as the signatures of element 31 are in the engine's process.
                in.value = id == 34 ? Value(ValueMap{{"fullName", Value("Marc Leroy")}}) : Value();
                // With invalid at 1, only the client's unsigned element is marked as failing; the
                // technician's signed one stays valid.
                in.valid = !(invalid == 1 && id == 35);
                in.landscape = shot.wide();
                in.formLock = false;
            });
}

bool signaturePad(Shot &shot)
{
    bool ok = true;
    QTemporaryDir dir;
    const QString photo = samplePhoto(dir);
    SignaturePadController pad;
    shot.setPage(new QWidget);
    QWidget &window = shot.window();
    // The pad dialog with a photo taken, the commitment ticked and a drawing.
    {
        auto *dialog = new SignatureDialog(
                window, pad,
                {true, true,
                 QStringLiteral("Je certifie l'exactitude des informations saisies et m'engage "
                                "à respecter les consignes de sécurité du site."),
                 true},
                {}, {});
        // The pad gets its final size only once the dialog is laid out; strokes scaled before that
        // would not fit it.
        Shot::settle(50);
        const QSize area = dialog->pad()->size();
        pad.setStrokes(sampleStrokes(area.width(), area.height()));
        dialog->setPhoto(photo);
        dialog->commitment()->setTicked(true);
        ok &= shot.capture(QStringLiteral("signature-pad"));
        dialog->finish();
    }
    // Empty, a photo asked for and missing: the notice, the validate button disabled.
    {
        // Both dialogs share this controller, so without clearing it the first drawing would show
        // up in the second dialog.
        pad.clear();
        auto *dialog = new SignatureDialog(window, pad, {true, false, {}, true}, {}, {});
        Shot::settle(50);
        // The notice is raised directly, without going through a click on the validate button.
        dialog->showToast(uiText(SignatureDialog::kPhotoRequired));
        ok &= shot.capture(QStringLiteral("signature-pad-photo-missing"));
        dialog->finish();
    }
    // Lets the finished dialogs complete their pending work while the pad controller and the
    // photo's directory still exist.
    Shot::settle(20);
    return ok;
}

bool stepSignatureDialog(Shot &shot)
{
    SignatureHolders holders;
    SignaturePadController pad;
    shot.setPage(new QWidget);
    StepSignatureContext context;
    context.parent = &shot.window();
    context.translations = &shot.translations();
    context.signers.users = &holders.users;
    context.signers.authentication = &holders.auth;
    const Metric metric = element(R"({"id": 31, "nom": "Visa", "dataType":
        "signature_field", "propertyValues": {"nominatif": true, "signatureCommitment": true,
        "signatureCommitmentText": {"name": "J'atteste avoir contrôlé l'installation.",
        "language": {"ar": "أشهد أنني فحصت التركيب."}}}})");
    // Ids 41 and 42 are the two colleagues that SignatureHolders puts under company 12. The empty
    // provider and service lists leave the choice to named staff alone.
    const ValueMap nominated{
            {"providerIds", Value(ValueList())},
            {"personnelIds", Value(ValueList{Value(qint64(41)), Value(qint64(42))})},
            {"serviceIds", Value(ValueList())}};
    StepSignatureDialog *dialog
            = dialogSignature(context, pad, metric, nominated,
                              QStringLiteral("my_company_employee_simple_picker"), {});
    Shot::settle(50);
    const QSize area = dialog->pad()->size();
    pad.setStrokes(sampleStrokes(area.width(), area.height()));
    // The chooser's type depends on the picker kind passed to dialogSignature, so it is checked
    // before use. Selecting 42 puts "Dumas Léa" in the field.
    if (auto *personnel = qobject_cast<Personnel *>(dialog->chooser()))
        personnel->sheet()->setSelected(42);
    const bool ok = shot.capture(QStringLiteral("signature-step-dialog"));
    dialog->finish();
    Shot::settle(20);
    return ok;
}

// The contractors' and departments' staff to choose the signer from, under their names.
bool stepSignatureContractors(Shot &shot)
{
    SignatureHolders holders;
    ProviderRepository providerRepository{holders.client};
    ServiceRepository serviceRepository{holders.client};
    // Declared after the holders and repositories they refer to, so they are destroyed first.
    ProviderBloc providers{providerRepository, ProviderBox::instance()};
    ServiceBloc departments{serviceRepository, ServiceBox::instance()};
    ProviderState contractors;
    Provider contractor;
    contractor.id = 2;
    contractor.libelle = QStringLiteral("Techniserv Sud");
    contractors.data = {contractor};
    contractors.status = StatusEnum::success;
    providers.emitState(contractors);
    ServiceState units;
    Service unit;
    unit.id = 11;
    unit.libelle = QStringLiteral("Maintenance électrique");
    units.data = {unit};
    units.status = StatusEnum::success;
    departments.emitState(units);
    UserState people = holders.users.state();
    // The index relies on the holders having added two people to company 12: entry 1 is "Dumas
    // Léa", who becomes the staff of department 11.
    people.companyUsers[12][1].serviceId = 11;
    for (const auto &[id, name] :
         {std::pair{qint64(61), "Morel Luc"}, {qint64(62), "Garnier Inès"}}) {
        User u;
        u.id = id;
        u.fullName = QString::fromUtf8(name);
        // The contractor's people are stored under its own id, 2, the same id the nominated
        // providerIds list names below.
        people.companyUsers[2].append(u);
    }
    holders.users.emitState(people);

    SignaturePadController pad;
    shot.setPage(new QWidget);
    StepSignatureContext context;
    context.parent = &shot.window();
    context.translations = &shot.translations();
    context.signers = signerDirectory(&holders.users, &holders.auth, &providers, &departments);
    const Metric metric = element(R"({"id": 31, "nom": "Visa", "dataType":
        "signature_field", "propertyValues": {"nominatif": true}})");
    const ValueMap nominated{{"providerIds", Value(ValueList{Value(qint64(2))})},
                             {"personnelIds", Value(ValueList())},
                             {"serviceIds", Value(ValueList{Value(qint64(11))})}};
    StepSignatureDialog *dialog = dialogSignature(context, pad, metric, nominated,
                                                  QStringLiteral("prestataire_picker"), {});
    Shot::settle(50);
    // Stays false if the dialog offers another kind of chooser, so a missing contractor list
    // counts as a failed shot instead of being skipped.
    bool ok = false;
    if (auto *chooser = qobject_cast<signing::ProviderUser *>(dialog->chooser())) {
        chooser->sheet()->sheet()->open();
        // The list opens over the dialog, so it is given time to appear before the capture.
        Shot::settle(400);
        ok = shot.capture(QStringLiteral("signature-step-contractors"));
    }
    dialog->finish();
    Shot::settle(20);
    return ok;
}

const Registrar a("signature-1-elements", signatureElements);
const Registrar b("signature-2-pad", signaturePad);
const Registrar c("signature-3-step-dialog", stepSignatureDialog);
const Registrar d("signature-4-step-contractors", stepSignatureContractors);

} // namespace
} // namespace shots_signature

} // namespace tarvik::gallery
