// The client of the offline fault run (see fault_run.h), one program run per step:
//
//   fault_client queue  STORE URL EXISTING CREATED MANIFEST
//       loads EXISTING processes (ids 10, 11, ...) from the server at URL, the routine types of
//       the routine model and the readings of EXISTING equipment (ids 7100, ...), then, with the
//       server out of reach, works on each process and on CREATED processes made on the device:
//       values typed and saved, a routine row added with a picture and pointed, an element
//       signed, a file added, a risk added, the step signed and validated, and a child process
//       made from the form and worked on in the same way; makes a routine type with a picture
//       row and validates it, adds a picture row to one of the server's and validates it; takes
//       each equipment's readings twice with a photo in between, and renames it; changes the
//       comment of each equipment pointed from the form of its process; reads an equipment twice
//       in the activity capture of each process worked on (an instance of the server's for its
//       processes, one made on the device for a process made there). Writes what was queued to
//       MANIFEST.
//   fault_client replay STORE URL ROUNDS TIMEOUT_MS EDIT_PERCENT SEED EXISTING
//       replays the queues ROUNDS times as the shell does on reconnection; prints "round" after
//       each and "empty" once every queue is empty. Before a round, EDIT_PERCENT of the times,
//       the user opens one of the server's processes (or goes on in the form left open) and
//       changes a value, online as far as the server lets it; each change is written to
//       STORE/typed.log ("typed" before it is made, "kept" once the form has kept it). Exit code
//       0 when empty, 2 when work is left.

#include "fault_model.h"

#include "blocs/activity/activity_capture_bloc.h"
#include "blocs/activity/activity_capture_steps.h"
#include "blocs/equipment/equipment_actions.h"
#include "blocs/equipment/equipment_bloc.h"
#include "blocs/equipment/equipment_services.h"
#include "blocs/equipment/equipment_survey_bloc.h"
#include "blocs/gamme/gamme_services.h"
#include "blocs/gamme/gamme_type_bloc.h"
#include "blocs/process_form/process_formula_bloc.h"
#include "blocs/process_form/process_formula_calls.h"
#include "blocs/process_form/process_formula_routines.h"
#include "blocs/shell/shell_steps.h"
#include "config/api_client.h"
#include "config/environment.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/json.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/notify.h"
#include "core/quiet_notify.h"
#include "core/registry.h"
#include "models/routine/gamme_value.h"
#include "repositories/activity_capture_repository.h"
#include "repositories/activity_instance_repository.h"
#include "repositories/asset_repository.h"
#include "repositories/equipment_repository.h"
#include "repositories/fichier_repository.h"
#include "repositories/gamme_repository.h"
#include "repositories/log_repository.h"
#include "repositories/process_repository.h"
#include "repositories/survey_repository.h"
#include "services/activity/activity_service.h"
#include "services/offline/activity_capture_queue.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/offline_replay.h"
#include "services/offline/process_replay_service.h"
#include "services/process/process_service.h"
#include "storages/abstract_box.h"
#include "storages/access_boxes.h"
#include "storages/activity_boxes.h"
#include "storages/asset_boxes.h"
#include "storages/box_registry.h"
#include "storages/organisation_boxes.h"
#include "storages/process_boxes.h"
#include "storages/routine_boxes.h"
#include "storages/store_layout.h"
#include "support/recording_navigator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTcpServer>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <random>

using namespace tarvik;
using namespace tarvik::faults;

namespace {

// The one server client of this program run.
ApiClient &api()
{
    static ApiClient client;
    return client;
}

std::unique_ptr<Store> openStore(const QString &folder)
{
    QDir().mkpath(folder);
    auto store = std::make_unique<Store>();
    store->setHomePath(folder);
    registerStoreAdapters(store->codec());
    for (const BoxLayoutEntry &entry : storeBoxes())
        store->openBox(entry.name, entry.kind);
    return store;
}

QUrl unreachable()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

void pointAt(const QUrl &url, int timeoutMs)
{
    api().clearHooks();
    api().setBaseUrl(url);
    api().setTimeouts(timeoutMs, timeoutMs);
}

[[noreturn]] void fail(const QString &why)
{
    std::fprintf(stderr, "fault_client: %s\n", qPrintable(why));
    std::fflush(stderr);
    std::_Exit(3);
}

// The user who works offline and replays.
constexpr qint64 kFaultUser = 7;

GammeModeleMetrique routineColumn(qint64 id, const char *dataType)
{
    GammeMetric metric;
    metric.id = id;
    metric.dataType = QString::fromLatin1(dataType);
    GammeModeleMetrique link;
    link.id = id;
    link.metrique = metric;
    return link;
}

// A routine row's cells are under their columns' ids as text.
MapKey cell(qint64 column)
{
    return MapKey(QString::number(column));
}

QList<GammeModeleMetrique> routineColumns()
{
    return {routineColumn(kTextColumn, "short_text"),
            routineColumn(kEquipmentColumn, "equipment_picker"),
            routineColumn(kStateColumn, "etat_picker"), routineColumn(kOrderColumn, "number_field"),
            routineColumn(kPictureColumn, "file_uploader")};
}

Equipment readEquipment(qint64 id)
{
    Equipment e;
    e.id = id;
    e.name = QStringLiteral("Pompe %1").arg(id);
    return e;
}

// What an earlier session stored of an equipment and the states it can be in.
void storeEquipment(qint64 id)
{
    EquipmentBox::instance().put(
            id,
            Equipment::fromJson(
                    parseJson(equipmentJson(id, QStringLiteral("Pompe %1").arg(id), QString(), 1))
                            .toMap(),
                    ReadContext::forServer(api().baseUrl())));
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) < 0)
        fail(QStringLiteral("file not written: ") + path);
    return path;
}

// The registry with the box classes over `store`.
Registry &withBoxesOver(Registry &registry, Store &store)
{
    provideBoxes(registry, store);
    return registry;
}

// No window either: the run judges the queues and the server, not the notices. The engine
// replays through the one replay, with the queues the program registers.
class Client
{
public:
    explicit Client(Store &store)
        : m_replays(m_replay), m_engine(m_equipment, m_fichiers, m_processes, m_screens, m_notices,
                                        ProcessFormBoxes::from(withBoxesOver(m_registry, store)),
                                        ProcessFormulaServices{&m_clock, nullptr, &m_replays}),
          m_calls(m_engine),
          m_types(m_gammes,
                  GammeTypeBoxes{m_registry.get<GammeTypeBox>(), m_registry.get<GammeModeleBox>(),
                                 m_registry.get<GammeMetricBox>()},
                  m_clock),
          m_readings(m_surveys, m_assets, m_fichiers, m_registry.get<SurveyBox>()),
          m_equipmentEdits(m_equipment, m_registry.get<EquipmentBox>(), m_clock),
          m_capture(ActivityCaptureDeps{m_captures, m_instances, m_assets, m_fichiers, m_logs,
                                        m_registry.get<ActivityCaptureBox>(),
                                        m_registry.get<ActivityBox>(),
                                        m_registry.get<ActivityInstanceBox>(), m_clock})
    {
        m_registry.use<ApiClient>(api());
        m_registry.use<ProcessFormulaBloc>(m_engine);
        m_registry.use<GammeRepository>(m_gammes);
        m_registry.use<GammeTypeBloc>(m_types);
        m_registry.use<EquipmentBloc>(m_equipmentEdits);
        m_registry.use<ActivityCaptureBloc>(m_capture);
        // The queues read the box classes the registry serves over the run's store.
        // Every queue of the program, as each feature registers its own.
        ShellSteps steps;
        registerProcessEngineSteps(steps);
        registerGammeSteps(steps);
        registerEquipmentSteps(steps);
        registerActivityCaptureSteps(steps);
        steps.queues.run(m_registry, m_replay);
        m_capture.useOfflineReplay(m_replay);
        // The run's rounds are its own: no replay starts by itself in between.
        m_replay.setRetryDelays(600000, 600000);
        m_replay.setSessionUser(kFaultUser);
    }

    void settle()
    {
        runSync(m_engine.idle(), 600000);
        runSync(m_types.idle(), 600000);
        runSync(m_readings.idle(), 600000);
        runSync(m_equipmentEdits.idle(), 600000);
        runSync(m_capture.idle(), 600000);
    }

    // The activity instance of the process's capture.
    void attachInstance(qint64 processId, qint64 instanceId)
    {
        m_instanceOf.insert(processId, instanceId);
    }

    void open(qint64 processId)
    {
        m_engine.add(ProcessGetOneEvent{processId, kBoardId});
        settle();
        if (!m_engine.state().process || m_engine.state().process->id != processId)
            fail(QStringLiteral("process %1 did not open").arg(processId));
    }

    // Everything a user does on the open process; `withChild` also makes a child from the form
    // and works on it.
    void work(qint64 processId, bool withChild, const QString &folder)
    {
        open(processId);
        const QString tag = QString::number(processId);
        type(kTitleElement, QStringLiteral("titre %1").arg(tag));
        type(kNoteElement, QStringLiteral("note %1").arg(tag));
        type(kTitleElement, QStringLiteral("titre %1 revu").arg(tag));
        routine(processId, folder);
        if (m_instanceOf.contains(processId))
            capture(processId, m_instanceOf.value(processId));

        ProcessAddSignature signature;
        signature.elementId = kSignatureElement;
        signature.processId = processId;
        signature.userId = 7;
        signature.signature = QStringLiteral("signature-%1.png").arg(tag);
        signature.signedAt = QStringLiteral("2026-01-01 10:00");
        signature.signer.id = 7;
        m_engine.add(signature);
        settle();

        const QString picture = folder + QStringLiteral("/picture-%1.png").arg(tag);
        QFile f(picture);
        if (!f.open(QIODevice::WriteOnly) || f.write(fileContent(processId)) < 0)
            fail(QStringLiteral("picture not written"));
        f.close();
        ProcessFichierUploadEvent upload;
        upload.file = picture;
        upload.elementId = kFileElement;
        upload.data = ValueMap{{"titre", QStringLiteral("photo %1").arg(tag)},
                               {"tracks", ValueList{ValueMap{{"type", "image"}}}}};
        m_engine.add(upload);
        settle();

        m_engine.add(ProcessRiskCreateEvent{
                kRiskElement, -1, {}, QStringLiteral("chute %1").arg(tag), {}, {}});
        settle();

        ProcessSignatureValidateStepEvent sign;
        sign.processId = processId;
        sign.stepId = kFirstStep;
        sign.signature = QStringLiteral("visa-%1.png").arg(tag);
        sign.signedAt = QStringLiteral("2026-01-01 10:05");
        sign.action = QStringLiteral("valid");
        m_engine.add(sign);
        settle();

        if (!withChild)
            return;
        SubProcessCreateEvent child;
        child.workflowModelId = kWorkflowId;
        child.origin = QStringLiteral("journal");
        m_engine.add(child);
        settle();
        const std::optional<qint64> made = m_engine.state().subProcessId;
        if (!made)
            fail(QStringLiteral("no child made from process %1").arg(processId));
        work(*made, false, folder);
    }

    // A row with a picture added to the routine of the open process, then pointed, which moves
    // its equipment's state; saved with the values.
    void routine(qint64 processId, const QString &folder)
    {
        const qint64 equipment = kFirstPointedEquipment + m_pointed++;
        const QString tag = QString::number(equipment);
        const QString text = QStringLiteral("Photographier ") + tag;
        const QString picture = writeFile(folder + QStringLiteral("/routine-%1.png").arg(tag),
                                          routinePictureContent(tag));
        const QString model = QString::number(kRoutineModel);
        m_engine.add(ProcessAddRowToGammeEvent{nullptr, QString::number(kRoutineElement), model,
                                               ValueMap{{cell(kTextColumn), text},
                                                        {cell(kEquipmentColumn), equipment},
                                                        {cell(kStateColumn), kPointedState},
                                                        {cell(kPictureColumn), picture}},
                                               std::nullopt, routineColumns(), false});
        settle();
        const ValueMap entry
                = gamme::routineEntry(m_engine.state().rawData, kRoutineElement, model);
        ValueMap row;
        for (const Value &r : entry.value("manoeuvres").toList()) {
            if (r[cell(kTextColumn)] == Value(text))
                row = r.toMap();
        }
        if (row.isEmpty())
            fail(QStringLiteral("no routine row added to process %1").arg(processId));
        ProcessPointGammeEvent point;
        point.rowId = row.value("id").textForm();
        point.gammeModeleId = model;
        point.metricId = QString::number(kRoutineElement);
        point.user.idUser = kFaultUser;
        point.user.fullName = QStringLiteral("Dupont Jean");
        point.firstMetricId = kRoutineElement;
        point.row = row;
        point.columns = routineColumns();
        point.phaseIndex = 1;
        point.processId = processId;
        m_engine.add(point);
        settle();
        m_engine.add(ProcessUpdateEvent{true, std::nullopt});
        settle();

        // The pointed equipment's comment changed from the form.
        Metric element;
        element.id = kRoutineElement;
        element.dataType = QStringLiteral("gamme_type_picker");
        edit(equipment,
             std::make_shared<InProcessAction>(
                     *m_engine.state().process, element,
                     std::make_shared<UpdateCommentAction>(QStringLiteral("commentaire ") + tag)));
    }

    // Offline, in the process's form: an equipment of the capture read twice, the second value
    // replacing the first on the device.
    void capture(qint64 processId, qint64 instanceId)
    {
        const qint64 equipment = kFirstCaptureEquipment + m_captured++;
        ActivityInstance instance;
        instance.id = instanceId;
        instance.activityId = kCaptureActivity;
        m_capture.setActivityInstance(instance);
        ActivityCaptureState s = m_capture.state();
        Equipment inHand;
        inHand.id = equipment + 1000;
        inHand.equipmentId = equipment;
        inHand.activiteId = kCaptureActivity;
        inHand.name = QStringLiteral("Vanne %1").arg(equipment);
        s.equipment = inHand;
        Survey reading;
        reading.id = captureReadingOf(equipment);
        reading.name = QStringLiteral("Pression %1").arg(equipment);
        reading.type = 1;
        reading.equipmentId = equipment;
        s.surveys = {reading};
        s.status = StatusEnum::success;
        m_capture.emitState(s);
        for (const QString &value :
             {QStringLiteral("1%1").arg(equipment), QStringLiteral("2%1").arg(equipment)}) {
            m_capture.add(
                    ActivityCaptureSurveyChangeEvent{reading.id, value, processId, kFirstStep});
            settle();
            if (m_capture.state().status != StatusEnum::updated)
                fail(QStringLiteral("the capture of process %1 did not keep its reading")
                             .arg(processId));
        }
    }

    void edit(qint64 equipment, EquipmentActionPtr action)
    {
        const std::optional<Equipment> stored = EquipmentBox::instance().get(equipment);
        if (!stored)
            fail(QStringLiteral("equipment %1 is not stored").arg(equipment));
        m_equipmentEdits.add(PutEquipmentActionEvent{*stored, std::move(action)});
        settle();
    }

    // The routine types of the model as the editor lists them, online.
    void loadRoutineTypes()
    {
        m_types.add(GammeTypeGetEvent{kRoutineModel});
        m_types.add(GammeTypeGetMetricGammeEvent{kRoutineModel});
        settle();
        if (m_types.state().gammeTypes.isEmpty() || m_types.state().gammeMetrics.isEmpty())
            fail(QStringLiteral("the routine types did not load"));
    }

    // Offline: a routine type made with a picture row and validated; one of the server's given a
    // picture row and validated.
    void workOnRoutineTypes(const QString &folder)
    {
        m_types.add(GammeTypeAddNewGammeEvent{QStringLiteral("Gamme hors ligne"), kRoutineModel});
        settle();
        std::optional<qint64> made;
        for (const GammeType &t : m_types.state().gammeTypes) {
            if (t.libelle == u"Gamme hors ligne")
                made = t.id;
        }
        if (!made)
            fail(QStringLiteral("no routine type made on the device"));
        for (const auto &[id, text] :
             {std::pair{*made, QStringLiteral("Isoler")},
              std::pair{kServerRoutineType, QStringLiteral("Ajout hors ligne")}}) {
            const QString key = QString::number(id);
            const QString picture = writeFile(folder + QStringLiteral("/type-%1.png").arg(key),
                                              typePictureContent(text));
            m_types.add(GammeTypeActiveEvent{id});
            m_types.add(GammeTypeCellAddEvent{key, QString::number(kTextColumn), text});
            m_types.add(GammeTypeCellAddEvent{key, QString::number(kPictureColumn), picture});
            m_types.add(GammeTypeAddRowEvent{id, kOrderColumn});
            settle();
            m_types.add(GammeTypeValidEvent{id});
            settle();
        }
    }

    void loadReadings(qint64 equipment)
    {
        m_readings.add(SurveyGetByEquipmentEvent{readEquipment(equipment)});
        settle();
        if (m_readings.state().data.size() != 2)
            fail(QStringLiteral("the readings of equipment %1 did not load").arg(equipment));
    }

    // Offline: a reading saved, a photo taken, the reading saved again with the photo's.
    void takeReadings(qint64 equipment, const QString &folder)
    {
        loadReadings(equipment);
        const auto save = [&](const QString &value) {
            m_readings.add(SurveyChangeEvent{numberReadingOf(equipment), value});
            m_readings.add(SurveyUpdateEvent{readEquipment(equipment)});
            settle();
        };
        save(QStringLiteral("1%1").arg(equipment));
        Survey photo;
        for (const Survey &s : m_readings.state().data) {
            if (s.id == photoReadingOf(equipment))
                photo = s;
        }
        const QString shot = writeFile(folder + QStringLiteral("/reading-%1.png").arg(equipment),
                                       QByteArray("photo of ") + QByteArray::number(equipment));
        m_readings.add(SurveyUploadDrawingPhotoEvent{
                shot,
                ValueMap{{"titre", QStringLiteral("Schéma %1").arg(equipment)},
                         {"mergedFile", QStringLiteral("data:image/png;base64,UE5H")},
                         {"tracks", ValueList{ValueMap{{"x", 1}}}}},
                photo});
        settle();
        save(QStringLiteral("2%1").arg(equipment));
        edit(equipment,
             std::make_shared<UpdateNameAction>(
                     QStringLiteral("Pompe %1 renommée").arg(equipment)));
    }

    void type(qint64 element, const QString &text)
    {
        m_engine.add(
                ProcessValueChangeEvent{element, text, std::nullopt, QStringLiteral("short_text")});
        m_engine.add(ProcessUpdateEvent{true, element});
        settle();
    }

    // A value changed by the user on the process, saved as the form saves it; the log says
    // what the server should end up with. Without `reopen` the user goes on in the form left
    // open since an earlier round, replays in between, when it shows that process.
    void edit(qint64 processId, qint64 element, const QString &text, QFile &log, bool reopen)
    {
        const QString line = QStringLiteral("id:%1 %2 ").arg(processId).arg(element) + text;
        log.write(("typed " + line + QLatin1Char('\n')).toUtf8());
        log.flush();
        if (reopen || !m_engine.state().process || m_engine.state().process->id != processId) {
            m_engine.add(ProcessGetOneEvent{processId, kBoardId});
            settle();
        }
        if (!m_engine.state().process || m_engine.state().process->id != processId)
            return;
        type(element, text);
        log.write(("kept " + line + QLatin1Char('\n')).toUtf8());
        log.flush();
    }

    // One synchronisation as the shell makes it: the one replay, through the engine when
    // process work is queued, else on its own.
    void synchronise()
    {
        if (!processQueuesEmpty())
            m_calls.sync();
        else
            runSync(m_replay.run(), 600000);
        settle();
        // As the shell does once the process work is replayed.
        m_capture.add(ActivityCaptureSyncEvent{});
        settle();
    }

private:
    SystemClock m_clock;
    // Without a window: a step that leaves the form has no screen to close.
    testing::RecordingNavigator m_screens;
    QuietNotify m_notices;
    EquipmentRepository m_equipment{api()};
    FichierRepository m_fichiers{api()};
    ProcessRepository m_processes{api()};
    Registry m_registry{Unprovided::Refuse};
    offline::OfflineReplay m_replay;
    ProcessReplayService m_replays;
    ProcessFormulaBloc m_engine;
    ProcessFormulaCalls m_calls;
    GammeRepository m_gammes{api()};
    GammeTypeBloc m_types;
    SurveyRepository m_surveys{api()};
    AssetRepository m_assets{api()};
    EquipmentSurveyBloc m_readings;
    EquipmentBloc m_equipmentEdits;
    ActivityCaptureRepository m_captures{api()};
    ActivityInstanceRepository m_instances{api(), m_registry.get<ActivityBox>()};
    LogRepository m_logs{api()};
    ActivityCaptureBloc m_capture;
    qint64 m_pointed = 0;
    qint64 m_captured = 0;
    QMap<qint64, qint64> m_instanceOf;
};

int queue(const QStringList &args)
{
    const QString folder = args.value(0);
    const QUrl url(args.value(1));
    const int existing = args.value(2).toInt();
    const int created = args.value(3).toInt();
    const QString manifestPath = args.value(4);
    const std::unique_ptr<Store> store = openStore(folder);
    ScopedBoxStore use(*store);
    // The pictures the user takes stay on the device: a reading's photo is queued by its path.
    const QString files = folder + QStringLiteral("/pictures");
    QDir().mkpath(files);

    // What an earlier session stored: the workflow, and the processes opened online.
    WorkflowBox::instance().addAll({Workflow::fromJson(parseJson(workflowJson()).toMap())});
    GammeModele model;
    model.id = kRoutineModel;
    model.name = QStringLiteral("Pompes");
    GammeModeleBox::instance().addAll({model});
    GammeMetricBox::instance().put(kRoutineModel, routineColumns());
    StatusBox::instance().addAll(
            {Status::fromJson(parseJson(R"({"id": 4, "libelle": "Consigné"})").toMap()),
             Status::fromJson(parseJson(R"({"id": 1, "libelle": "Ouvert"})").toMap())});
    for (qint64 i = 0; i < 2 * (existing + created); ++i)
        storeEquipment(kFirstPointedEquipment + i);
    for (qint64 i = 0; i < existing; ++i)
        storeEquipment(kFirstReadEquipment + i);
    pointAt(url, 5000);
    Client client(*store);
    for (int i = 0; i < existing; ++i)
        client.open(kFirstExistingId + i);
    client.loadRoutineTypes();
    for (int i = 0; i < existing; ++i)
        client.loadReadings(kFirstReadEquipment + i);

    pointAt(unreachable(), 2000);
    Activity activity;
    activity.id = kCaptureActivity;
    activity.name = QStringLiteral("Tournée vannes");
    ActivityBox(*store).put(MapKey(activity.id), activity);
    for (int i = 0; i < existing; ++i) {
        client.attachInstance(kFirstExistingId + i, kFirstServerInstance + kFirstExistingId + i);
        client.work(kFirstExistingId + i, true, files);
    }
    WorkflowBox workflows(*store);
    ProcessBox processes(*store);
    ActivityInstanceBox instances(*store);
    EquipmentBox equipment(*store);
    const UserBox users(*store);
    const ProviderBox providers(*store);
    const ServiceBox services(*store);
    for (int i = 0; i < created; ++i) {
        const std::optional<Process> made = ProcessService::createProcess(
                {workflows, processes, instances, equipment, {users, providers, services}},
                ValueMap{{"processModeleId", kWorkflowId},
                         {"tableauId", kBoardId},
                         {"description", QString()},
                         {"dateDebut", QStringLiteral("2026-01-01")}},
                std::nullopt, SystemClock(), {});
        if (!made)
            fail(QStringLiteral("no process made on the device"));
        // Its capture's instance, made on the device with it.
        const std::optional<ActivityInstance> instance = ActivityService::createActivityInstance(
                ActivityBox(*store), instances, kCaptureActivity, kCaptureElement, made->id,
                kFirstStep);
        if (!instance)
            fail(QStringLiteral("no activity instance made on the device"));
        instances.put(MapKey(instance->id), *instance);
        Process withInstance = *made;
        withInstance.rawData.insert(MapKey(QString::number(kCaptureElement)),
                                    ValueMap{{MapKey(QString::number(kFirstStep)), instance->id}});
        processes.put(MapKey(made->id), withInstance);
        client.attachInstance(made->id, instance->id);
        client.work(made->id, true, files);
    }
    client.workOnRoutineTypes(files);
    for (int i = 0; i < existing; ++i)
        client.takeReadings(kFirstReadEquipment + i, files);

    const Manifest manifest = Manifest::fromQueues();
    const QString problem = manifest.check(existing, created);
    if (!problem.isEmpty())
        fail(problem);
    QFile out(manifestPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(toJson(Value(manifest.toMap()))) < 0)
        fail(QStringLiteral("manifest not written"));
    return 0;
}

int replay(const QStringList &args)
{
    const QString folder = args.value(0);
    const QUrl url(args.value(1));
    const int rounds = args.value(2).toInt();
    const int timeoutMs = args.value(3).toInt();
    const int editPercent = args.value(4).toInt();
    std::mt19937 random(args.value(5).toUInt());
    const std::unique_ptr<Store> store = openStore(folder);
    ScopedBoxStore use(*store);
    pointAt(url, timeoutMs);
    QFile log(folder + QStringLiteral("/typed.log"));
    if (!log.open(QIODevice::Append))
        fail(QStringLiteral("no log of the values typed"));
    const int existing = args.value(6).toInt();
    Client client(*store);
    for (int i = 0; i < rounds; ++i) {
        if (existing > 0 && int(random() % 100) < editPercent) {
            const qint64 processId = kFirstExistingId + qint64(random() % quint32(existing));
            const qint64 element = random() % 2 ? kTitleElement : kNoteElement;
            const QString text = QStringLiteral("changed online %1").arg(random() % 1000000);
            client.edit(processId, element, text, log, random() % 2 == 0);
        }
        client.synchronise();
        std::printf("round\n");
        std::fflush(stdout);
        if (allQueuesEmpty()) {
            std::printf("empty\n");
            std::fflush(stdout);
            return 0;
        }
    }
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // As in the program, the environment is set before anything can make the shared client; the
    // server's address comes with each mode.
    EnvironmentConfig config;
    config.apiHost = QStringLiteral("http://127.0.0.1:9");
    config.mercureHost = QStringLiteral("http://127.0.0.1:9/.well-known/mercure");
    Environment::instance().initConfig(config);
    // The replays log every refused and lost request: this run makes thousands.
    QLoggingCategory::setFilterRules(QStringLiteral("tarvik.*.warning=false\ntarvik.*.info=false"));
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    if (mode == u"queue")
        return queue(args.mid(1));
    if (mode == u"replay")
        return replay(args.mid(1));
    std::fprintf(stderr, "usage: fault_client queue|replay ...\n");
    return 1;
}
