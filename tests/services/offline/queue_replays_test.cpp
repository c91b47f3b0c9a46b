#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/process_signature_service.h"
#include "services/offline/process_upload_file_service.h"
#include "services/offline/queue_replay.h"

#include "blocs/shell/feature_calls.h"
#include "config/api_client.h"
#include "core/async.h"
#include "core/json.h"
#include "repositories/fichier_repository.h"
#include "repositories/process_repository.h"
#include "storages/abstract_box.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/multipart_parts.h"
#include "support/own_temporary_folder.h"
#include "support/test_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace tarvik;
using namespace tarvik::testing;
using offline::ReplayOutcome;

namespace {

const qint64 kNow = 1'700'000'000'000;

// The form engine as a replay sees it: the open process, and everything shown.
class RecordingView
{
public:
    std::optional<Process> open;
    QList<std::optional<StatusEnum>> statuses; // none: a change of the open process alone

    offline::ReplayView view()
    {
        offline::ReplayView v;
        v.holder = &m_holder;
        v.openProcess = [this] {
            return open;
        };
        v.show = [this](std::optional<StatusEnum> status, std::optional<Process> process) {
            statuses.append(status);
            if (process)
                open = std::move(process);
        };
        return v;
    }

private:
    QObject m_holder;
};

// What the server does with one request of an entry: registers it (the default), or fails.
enum class Fault { none, socket, status500, empty, snapshot };

FakeAnswer faulty(Fault fault, const QByteArray &good)
{
    switch (fault) {
    case Fault::socket: {
        FakeAnswer a;
        a.closeWithoutAnswer = true;
        return a;
    }
    case Fault::status500:
        return FakeAnswer::json(QByteArray(R"({"message": "down"})"), 500);
    case Fault::empty:
        return FakeAnswer::text(QByteArray(), 200);
    case Fault::none:
    case Fault::snapshot:
        break;
    }
    return FakeAnswer::json(good);
}

// A store over a folder of its own, which a test can reopen from its files as a restarted
// program would.
class ReplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_files.isValid());
        openStore(m_dir.path());
        ASSERT_TRUE(server.listen());
        client.setBaseUrl(server.baseUrl());
    }
    void TearDown() override
    {
        m_use.reset();
        m_store.reset();
    }

    void openStore(const QString &folder)
    {
        m_use.reset();
        m_store.reset();
        m_store = openTestStore(folder);
        m_use = std::make_unique<ScopedBoxStore>(*m_store);
    }

    // The store's files as they are on disk now, copied to a folder of their own: what a
    // program killed at this moment would find when it starts again.
    void snapshotStore()
    {
        ASSERT_TRUE(m_snapshot.isValid());
        const QDir from(m_dir.path());
        for (const QString &name : from.entryList({"*.box", "*.boxc"}, QDir::Files)) {
            QFile::remove(m_snapshot.filePath(name));
            ASSERT_TRUE(QFile::copy(from.filePath(name), m_snapshot.filePath(name)));
        }
    }
    void restartFromSnapshot() { openStore(m_snapshot.path()); }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // The server's side: each entry (named by `labelOf`) is registered by a good answer, unless
    // `faults` names it: then every attempt fails (the network layer resends a request whose
    // connection closed unanswered) until the test clears the fault.
    void serve(const QByteArray &method, const QString &path,
               std::function<QString(const RecordedRequest &)> labelOf, QByteArray good)
    {
        server.route(method, path,
                     [this, labelOf = std::move(labelOf),
                      good = std::move(good)](const RecordedRequest &r) {
                         const QString label = labelOf(r);
                         ++attempts[label];
                         const Fault fault = faults.value(label, Fault::none);
                         if (fault == Fault::snapshot) {
                             if (!m_snapshotTaken)
                                 snapshotStore();
                             m_snapshotTaken = true;
                             return faulty(Fault::socket, good);
                         }
                         if (fault == Fault::none)
                             ++accepted[label];
                         return faulty(fault, good);
                     });
    }

    FakeServer server;
    ApiClient client;
    ProcessRepository processes{client};
    FichierRepository files{client};
    FixedClock clock{kNow};
    QMap<QString, int> attempts;
    QMap<QString, int> accepted; // registered by the server
    QMap<QString, Fault> faults;

private:
    bool m_snapshotTaken = false;
    QTemporaryDir m_dir;
    QTemporaryDir m_snapshot;
    QTemporaryDir m_files;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<ScopedBoxStore> m_use;
};

QStringList keys(const char *box)
{
    QStringList out;
    for (const auto &[k, v] : offline::OfflineQueue(box).entries())
        out.append(k.toString());
    return out;
}

// ---- signatures ----

const QByteArray kRegistered = R"({"id": 900, "content": "ok", "processId": 2500,
    "utilisateur": {"id": 7, "nom": "Dupont", "prenom": "Jean"}})";

class SignatureReplay : public ReplayTest
{
protected:
    void SetUp() override
    {
        ReplayTest::SetUp();
        serve("POST", "/api/v2/signature/register", &labelOf, kRegistered);
    }

    // "e31" for the signature of element 31, "s40" for that validating step 40.
    static QString labelOf(const RecordedRequest &r)
    {
        const ValueMap body = parseJson(r.body).toMap();
        if (body.contains("metrique_id"))
            return QStringLiteral("e%1").arg(body.value("metrique_id").toInt());
        return QStringLiteral("s%1").arg(body.value("step_id").toInt());
    }

    void queueElement(qint64 processId, qint64 elementId, const char *tab = nullptr)
    {
        OfflineElementSignature event;
        event.processId = processId;
        event.elementId = elementId;
        event.signer.id = 7;
        ValueMap body;
        body.insert("content", "ok");
        body.insert("metrique_id", elementId);
        body.insert("process_id", processId);
        body.insert("userNominative", 7);
        if (tab) {
            ProviderService t;
            t.id = QString::fromLatin1(tab);
            event.tab = t;
            ValueMap tabMap;
            tabMap.insert("id", t.id);
            body.insert("tab", tabMap);
        } else {
            body.insert("tab", Value());
        }
        ProcessSignatureService::saveLocalSignature(event, body);
    }

    void queueStep(qint64 processId, qint64 stepId)
    {
        ValueMap body;
        body.insert("etat_etape", "sign");
        body.insert("process_id", processId);
        body.insert("step_id", stepId);
        body.insert("tab", Value());
        ProcessSignatureService::saveLocalValidSignature({processId, stepId, std::nullopt}, body);
    }
};

struct FaultCase
{
    const char *name;
    Fault fault;
    ReplayOutcome outcome;
    QStringList keptAfterFirstRun;
};

TEST_F(SignatureReplay, EveryEntryIsRegisteredOnceAndFailedOnesStay)
{
    const FaultCase cases[] = {
            {"socket error",
             Fault::socket,
             ReplayOutcome::failed,
             {"2500-element-32", "2500-element-33", "2500-step-40"}},
            // Refused: only that one stays, the others still go.
            {"500", Fault::status500, ReplayOutcome::someKept, {"2500-element-32", "2500-step-40"}},
            {"empty answer",
             Fault::empty,
             ReplayOutcome::someKept,
             {"2500-element-32", "2500-step-40"}},
    };
    for (const FaultCase &c : cases) {
        SCOPED_TRACE(c.name);
        attempts.clear();
        accepted.clear();
        faults = {{"e32", c.fault}};
        for (qint64 element : {31, 32, 33})
            queueElement(2500, element);
        queueStep(2500, 40);

        RecordingView engine;
        EXPECT_EQ(runSync(ProcessSignatureService::syncElementSignatures(processes, engine.view())),
                  c.outcome);
        EXPECT_EQ(keys(offline::kSignatureBox), c.keptAfterFirstRun);
        EXPECT_EQ(engine.statuses.first(), StatusEnum::loading);
        EXPECT_EQ(engine.statuses.last(), StatusEnum::error);
        EXPECT_EQ(attempts.value("s40"), 0) << "the step signature is not the element replay's";

        // The next run sends what stayed, and only that.
        faults.clear();
        EXPECT_EQ(runSync(ProcessSignatureService::syncElementSignatures(processes, engine.view())),
                  ReplayOutcome::allSent);
        EXPECT_EQ(engine.statuses.last(), StatusEnum::updated);
        EXPECT_EQ(runSync(ProcessSignatureService::syncStepSignatures(processes, engine.view())),
                  ReplayOutcome::allSent);
        EXPECT_TRUE(offline::OfflineQueue(offline::kSignatureBox).isEmpty());
        EXPECT_EQ(accepted, (QMap<QString, int>{{"e31", 1}, {"e32", 1}, {"e33", 1}, {"s40", 1}}));

        // Nothing queued: nothing sent, nothing shown.
        const qsizetype shown = engine.statuses.size();
        const qsizetype sent = server.requests().size();
        EXPECT_EQ(runSync(ProcessSignatureService::syncElementSignatures(processes, engine.view())),
                  ReplayOutcome::nothingQueued);
        EXPECT_EQ(engine.statuses.size(), shown);
        EXPECT_EQ(server.requests().size(), sent);
    }
}

TEST_F(SignatureReplay, WorkOfAProcessStillToBeCreatedOrAValidationStillQueuedWaits)
{
    offline::OfflineQueue(offline::kCreationBox)
            .put(MapKey(qint64(5000)), jsonObject(R"({"processId": 5000})"));
    offline::OfflineQueue(offline::kActionBox)
            .put(MapKey(offline::validationKey(2500, 41, std::nullopt)),
                 jsonObject(R"({"id": 2500, "processId": 2500, "stepId": 41,
                     "actionType": "validated"})"));
    queueElement(5000, 31);
    queueElement(2500, 32);
    queueStep(5000, 40);
    queueStep(2500, 40);
    // Its validation is queued: the process replay sends it right before that validation.
    queueStep(2500, 41);

    RecordingView engine;
    EXPECT_EQ(runSync(ProcessSignatureService::syncElementSignatures(processes, engine.view())),
              ReplayOutcome::someKept);
    EXPECT_EQ(runSync(ProcessSignatureService::syncStepSignatures(processes, engine.view())),
              ReplayOutcome::someKept);
    EXPECT_EQ(accepted, (QMap<QString, int>{{"e32", 1}, {"s40", 1}}));
    EXPECT_EQ(keys(offline::kSignatureBox),
              (QStringList{"2500-step-41", "5000-element-31", "5000-step-40"}));
    // Nothing failed: waiting is no error.
    EXPECT_EQ(engine.statuses.last(), StatusEnum::updated);
}

TEST_F(SignatureReplay, BothReplaysStartedTogetherSendEachEntryOnce)
{
    queueElement(2500, 31);
    queueElement(2500, 32, "p7");
    queueStep(2500, 40);

    RecordingView engine;
    QCoro::Task<ReplayOutcome> elements
            = ProcessSignatureService::syncElementSignatures(processes, engine.view());
    QCoro::Task<ReplayOutcome> steps
            = ProcessSignatureService::syncStepSignatures(processes, engine.view());
    // A second request for a running replay joins it.
    QCoro::Task<ReplayOutcome> again
            = ProcessSignatureService::syncElementSignatures(processes, engine.view());
    EXPECT_EQ(runSync(std::move(elements)), ReplayOutcome::allSent);
    EXPECT_EQ(runSync(std::move(steps)), ReplayOutcome::allSent);
    EXPECT_EQ(runSync(std::move(again)), ReplayOutcome::allSent);

    EXPECT_EQ(server.requests().size(), 3);
    EXPECT_EQ(accepted, (QMap<QString, int>{{"e31", 1}, {"e32", 1}, {"s40", 1}}));
    EXPECT_TRUE(offline::OfflineQueue(offline::kSignatureBox).isEmpty());
}

TEST_F(SignatureReplay, RegisteredSignatureReachesOnlyItsOwnOpenProcess)
{
    SignatureModel earlier;
    earlier.id = -1;
    earlier.utilisateur.id = 7;
    SignatureModel otherSigner;
    otherSigner.id = 5;
    otherSigner.utilisateur.id = 8;

    struct Case
    {
        const char *name;
        qint64 openId;
        qint64 queuedBodyProcessId; // rewritten to the server id by the process replay
        bool shown;
    };
    const Case cases[] = {
            {"another process is open", 7, 2500, false},
            {"its process is open", 2500, 2500, true},
            {"its process, created offline, is open under its server id", 812, 812, true},
            {"its process, created offline, is open under its local id", 2500, 812, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        queueElement(2500, 31);
        ProcessSignatureService::updateProcessIdForSignature(2500, c.queuedBodyProcessId);

        Process open;
        open.id = c.openId;
        open.signatures = SignatureGroups{{"31", {otherSigner, earlier}}};
        RecordingView engine;
        engine.open = open;
        runSync(ProcessSignatureService::syncElementSignatures(processes, engine.view()));

        const QList<SignatureModel> &list = engine.open->signatures->value("31");
        ASSERT_EQ(list.size(), 2);
        EXPECT_EQ(list[1].id, c.shown ? 900 : -1) << "the placeholder gives way to the server's";
        EXPECT_EQ(list[0].id, 5);
        EXPECT_EQ(engine.statuses.contains(StatusEnum::success), c.shown);
    }
}

TEST(SignatureMerge, SameSignerAndTabReplacesOtherwiseAppends)
{
    SignatureModel inTab;
    inTab.id = 1;
    inTab.utilisateur.id = 7;
    inTab.tab = jsonObject(R"({"id": "p7"})");
    SignatureModel noTab;
    noTab.id = 2;
    noTab.utilisateur.id = 7;
    const SignatureGroups start{{"31", {inTab, noTab}}};
    SignatureModel fresh;
    fresh.id = 3;

    struct Case
    {
        const char *name;
        qint64 signer;
        std::optional<QString> tab;
        QList<qint64> ids;
    };
    const Case cases[] = {
            {"same signer and tab", 7, QStringLiteral("p7"), {3, 2}},
            {"same signer, no tab", 7, std::nullopt, {1, 3}},
            {"same signer, other tab", 7, QStringLiteral("p9"), {1, 2, 3}},
            {"other signer", 8, QStringLiteral("p7"), {1, 2, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SignatureGroups merged
                = ProcessSignatureService::mergeSignature(start, 31, c.signer, c.tab, fresh);
        QList<qint64> ids;
        for (const SignatureModel &s : merged.value("31"))
            ids.append(s.id);
        EXPECT_EQ(ids, c.ids);
    }
    EXPECT_EQ(ProcessSignatureService::mergeSignature({}, 40, 7, std::nullopt, fresh)
                      .value("40")
                      .size(),
              1);
}

// ---- files ----

const QString kNewFile = QStringLiteral("/api/process_detail_fichier/upload");
const QString kDocument = QStringLiteral("/api/v3/process_file/upload");
const QString kDrawing = QStringLiteral("/api/process_detail_fichier/update");
const QString kRecording = QStringLiteral("/api/process_detail_fichier/recorder/update");

class FileReplay : public ReplayTest
{
protected:
    void SetUp() override
    {
        ReplayTest::SetUp();
        server.route("POST", "/api/fichier/uploadAll",
                     FakeAnswer::json(QByteArray(R"([{"id": 1, "path": "/up/pic.png"}])")));
        const auto byPath = [](const RecordedRequest &r) {
            return r.path;
        };
        serve("POST", kNewFile, byPath,
              R"({"id": 501, "fileId": 601, "nom": "photo.png", "path": "/files/photo.png"})");
        serve("POST", kDocument, byPath,
              R"({"content": {"id": 502, "stepId": 40, "metriqueId": 32,
                  "file": {"id": 602, "nom": "plan.pdf", "path": "/files/plan.pdf"}}})");
        serve("POST", kDrawing, byPath, R"({"id": 12})");
        serve("POST", kRecording, byPath,
              R"({"id": 13, "fileId": 613, "nom": "rec.mp3", "path": "/files/rec.mp3"})");
    }

    static ProcessFile stored(qint64 id, qint64 elementId, qint64 fileId, const char *nom)
    {
        ProcessFile f;
        f.id = id;
        f.stepId = 40;
        f.metriqueId = elementId;
        Asset a;
        a.id = fileId;
        a.nom = QString::fromLatin1(nom);
        a.path = QStringLiteral("/files/") + a.nom.value();
        f.file = a;
        return f;
    }

    // One entry of each kind for process 2500, queued as the form queues them: a drawn photo
    // on element 31, a library document on 32, a new drawing of file 12 on 33, a new recording
    // of file 13 on 34. Gives the open process with its placeholders.
    Process queueOneOfEach()
    {
        OfflineFileFrame frame;
        frame.processId = 2500;
        frame.stepId = 40;
        frame.processFiles = {stored(12, 33, 70, "plan.jpg"), stored(13, 34, 71, "rec.mp3")};

        OfflineUpload upload;
        upload.sourceFile = writeFile("photo.jpg", "SRC");
        upload.secondFile = writeFile("drawn.png", "DRAWN");
        upload.elementId = 31;
        upload.eventData = jsonObject(R"({"titre": "photo", "tracks": [{"type": "image"}]})");
        ValueMap uploadMap = jsonObject(R"({"process_id": 2500, "step_order": -1,
            "metrique_id": 31, "upload_type": 1, "titre": "photo.png", "file_description": "",
            "tracks": [{"type": "image"}]})");
        frame.processFiles = ProcessUploadFileService::saveLocalFile(
                upload, uploadMap, frame, QStringLiteral("image"), clock);

        Document plan;
        plan.nom = QStringLiteral("plan");
        plan.type = QStringLiteral("pdf");
        plan.file = stored(0, 0, 5, "plan.pdf").file;
        frame.processFiles = ProcessUploadFileService::saveLocalPDF(
                2500, 32,
                jsonObject(R"({"processId": 2500, "stepId": 40, "metriqueId": 32, "fileId": 5})"),
                5, frame, {plan}, clock);

        OfflineFileUpdate update;
        update.file = frame.processFiles.first();
        update.sourceFile = writeFile("base.jpg", "BASE");
        update.drawnFile = writeFile("drawn2.png", "DRAWN2");
        update.eventData = jsonObject(R"({"titre": "plan", "tracks": [{"type": "image"}]})");
        frame.processFiles = ProcessUploadFileService::updateLocalFile(
                12, update, jsonObject(R"({"process_id": 2500, "step_order": -1, "metrique_id": 33,
                    "upload_type": 1, "titre": "plan.jpg", "file_description": "drawer",
                    "tracks": [{"type": "image"}],
                    "geoData": "{\"coordinates\":null,\"type\":\"point\"}"})"),
                frame, clock);

        ProcessUploadFileService::updateLocalRecorder(
                13, stored(13, 34, 71, "rec.mp3"), writeFile("new.mp3", "REC"),
                jsonObject(R"({"uploadType": 5, "titre": "rec.mp3", "processDetailFichierId": 13,
                    "metricId": 34, "fichierId": 71})"),
                2500);

        Process open;
        open.id = 2500;
        open.processFiles = frame.processFiles;
        return open;
    }

    static QList<qint64> fileIds(const Process &p)
    {
        QList<qint64> ids;
        for (const ProcessFile &f : p.processFiles)
            ids.append(f.id);
        return ids;
    }
};

TEST_F(FileReplay, EachKindIsSentAsItselfWithItsExactForm)
{
    RecordingView engine;
    engine.open = queueOneOfEach();
    const QList<qint64> before = fileIds(*engine.open);
    ASSERT_EQ(before.size(), 4);
    const qint64 photoPlaceholder = before[1];
    const qint64 documentPlaceholder = before[2];
    ASSERT_EQ(keys(offline::kFileBox).size(), 4);

    EXPECT_EQ(runSync(ProcessUploadFileService::syncFiles(processes, files, engine.view())),
              ReplayOutcome::allSent);
    EXPECT_TRUE(offline::OfflineQueue(offline::kFileBox).isEmpty());

    QStringList paths;
    for (const RecordedRequest &r : server.requests())
        paths.append(r.path);
    EXPECT_EQ(paths,
              (QStringList{"/api/fichier/uploadAll", kNewFile, kDocument, kDrawing, kRecording}));
    const QList<RecordedRequest> &sent = server.requests();
    EXPECT_EQ(describe(sent[0]),
              (QStringList{"upload_type=3", "file_img:photo.png:image/png:SRC"}));
    EXPECT_EQ(describe(sent[1]),
              (QStringList{"process_id=2500", "step_order=-1", "metrique_id=31", "upload_type=1",
                           "titre=photo.png",
                           "file_description=", R"(tracks=[{"type":"image","path":"/up/pic.png"}])",
                           "file:photo.png:image/png:DRAWN"}));
    EXPECT_EQ(describe(sent[2]),
              (QStringList{"processId=2500", "stepId=40", "metriqueId=32", "fileId=5"}));
    // The drawing updates the stored file: it is not uploaded as a new one.
    EXPECT_EQ(describe(sent[3]),
              (QStringList{"id=12", "metricId=33", "fileId=70", "description=drawer",
                           R"(geoData={"coordinates":null,"type":"point"})",
                           R"(tracks=[{"type":"image"}])", "file:plan.jpeg:image/jpeg:DRAWN2"}));
    EXPECT_EQ(describe(sent[4]),
              (QStringList{"uploadType=5", "titre=rec.mp3", "processDetailFichierId=13",
                           "metricId=34", "fichierId=71", "blob:rec.mp3:audio/mpeg:REC"}));

    // The placeholders gave way to the server's files; the recording took the server's file.
    EXPECT_EQ(fileIds(*engine.open), (QList<qint64>{13, 12, 501, 502}));
    const ProcessFile &photo = engine.open->processFiles[2];
    EXPECT_EQ(photo.stepId, 40);
    EXPECT_EQ(photo.metriqueId, 31);
    EXPECT_EQ(photo.file->id, 601);
    EXPECT_EQ(photo.file->path, QStringLiteral("/files/photo.png"));
    EXPECT_EQ(engine.open->processFiles[0].file->id, 613);
    EXPECT_NE(photoPlaceholder, 501);
    EXPECT_NE(documentPlaceholder, 502);
    EXPECT_EQ(engine.statuses,
              (QList<std::optional<StatusEnum>>{StatusEnum::loading, std::nullopt, std::nullopt,
                                                StatusEnum::success, StatusEnum::success}));
    // The files written for the requests went with them.
    EXPECT_TRUE(QDir(QDir::tempPath()).entryList({"tarvik_replay_*"}, QDir::Dirs).isEmpty());
}

TEST_F(FileReplay, EveryEntryIsSentOnceAndFailedOnesStay)
{
    struct Case
    {
        const char *name;
        QString faultAt;
        Fault fault;
        ReplayOutcome outcome;
        QStringList kept; // by path of the request that sends them
    };
    const Case cases[] = {
            {"socket error",
             kDocument,
             Fault::socket,
             ReplayOutcome::failed,
             {kDocument, kDrawing, kRecording}},
            // Refused: only that one stays, the others still go.
            {"500", kDocument, Fault::status500, ReplayOutcome::someKept, {kDocument}},
            {"empty answer", kDocument, Fault::empty, ReplayOutcome::someKept, {kDocument}},
            {"drawing answered empty", kDrawing, Fault::empty, ReplayOutcome::someKept, {kDrawing}},
            {"recording answered empty",
             kRecording,
             Fault::empty,
             ReplayOutcome::failed,
             {kRecording}},
    };
    const QMap<QString, QString> elementOf{
            {kNewFile, "31"}, {kDocument, "32"}, {kDrawing, "33"}, {kRecording, "34"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        attempts.clear();
        accepted.clear();
        faults = {{c.faultAt, c.fault}};
        RecordingView engine;
        engine.open = queueOneOfEach();

        EXPECT_EQ(runSync(ProcessUploadFileService::syncFiles(processes, files, engine.view())),
                  c.outcome);
        EXPECT_EQ(engine.statuses.last(), StatusEnum::error);
        QStringList keptElements;
        for (const QString &key : keys(offline::kFileBox))
            keptElements.append(key.section(QLatin1Char('-'), 1, 1));
        QStringList expected;
        for (const QString &path : c.kept)
            expected.append(elementOf.value(path));
        EXPECT_EQ(keptElements, expected);

        faults.clear();
        EXPECT_EQ(runSync(ProcessUploadFileService::syncFiles(processes, files, engine.view())),
                  ReplayOutcome::allSent);
        EXPECT_EQ(engine.statuses.last(), StatusEnum::success);
        EXPECT_TRUE(offline::OfflineQueue(offline::kFileBox).isEmpty());
        EXPECT_EQ(accepted,
                  (QMap<QString, int>{
                          {kNewFile, 1}, {kDocument, 1}, {kDrawing, 1}, {kRecording, 1}}));
    }
}

TEST_F(FileReplay, QueuedNamesStayInsideTheReplayFolder)
{
    // Written by hand: the queue's own writers already cut names, an older or foreign record
    // may not have.
    ValueMap entry = jsonObject(R"({"uploadType": 1, "id": 77, "type": "image", "metricId": 31,
        "stepId": 40, "processId": 2500, "name": "../../../evil.png",
        "map": {"process_id": 2500, "titre": "evil.png", "tracks": [{"type": "image"}]}})");
    entry.insert("file", QString::fromLatin1(QByteArray("SRC").toBase64()));
    entry.insert("drawedFile", QString::fromLatin1(QByteArray("DRAWN").toBase64()));
    offline::OfflineQueue(offline::kFileBox).put(MapKey("2500-31-77"), entry);

    EXPECT_EQ(runSync(ProcessUploadFileService::syncFiles(processes, files, {})),
              ReplayOutcome::allSent);
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[0].parts.value(1).fileName, QStringLiteral("evil.png"));
    const QDir temp(QDir::tempPath());
    EXPECT_FALSE(QFile::exists(temp.absoluteFilePath(QStringLiteral("evil.png"))));
    EXPECT_FALSE(QFile::exists(temp.absoluteFilePath(QStringLiteral("../evil.png"))));
    EXPECT_TRUE(temp.entryList({"tarvik_replay_*"}, QDir::Dirs).isEmpty());
}

TEST_F(FileReplay, ATitleTooLongForAFileNameIsCutAndHoldsNoOtherFileBack)
{
    const QString title = QString(130, QChar(0xe9)) + QStringLiteral(".png");
    for (const qint64 id : {77, 78}) {
        ValueMap entry = jsonObject(R"({"uploadType": 1, "type": "image", "metricId": 31,
            "stepId": 40, "processId": 2500,
            "map": {"process_id": 2500, "tracks": [{"type": "image"}]}})");
        entry.insert("id", id);
        entry.insert("name", id == 77 ? title : QStringLiteral("b.png"));
        entry.insert("file", QString::fromLatin1(QByteArray("SRC").toBase64()));
        entry.insert("drawedFile", QString::fromLatin1(QByteArray("DRAWN").toBase64()));
        offline::OfflineQueue(offline::kFileBox)
                .put(MapKey(offline::fileKey(2500, 31, id)), std::move(entry));
    }
    offline::OfflineQueue(offline::kCreationBox)
            .put(MapKey(qint64(5000)), jsonObject(R"({"processId": 5000})"));
    ValueMap waiting = jsonObject(R"({"uploadType": 1, "type": "image", "metricId": 31,
        "stepId": 40, "processId": 5000, "id": 79, "name": "c.png",
        "map": {"process_id": 5000, "processId": 5000}})");
    offline::OfflineQueue(offline::kFileBox).put(MapKey(offline::fileKey(5000, 31, 79)), waiting);

    EXPECT_EQ(runSync(ProcessUploadFileService::syncFiles(processes, files, {})),
              ReplayOutcome::someKept);
    const QList<RecordedRequest> uploads = server.requestsTo(kNewFile);
    ASSERT_EQ(uploads.size(), 2);
    const auto fileNameOf = [](const RecordedRequest &r) {
        for (const auto &part : r.parts) {
            if (!part.fileName.isEmpty())
                return part.fileName;
        }
        return QString();
    };
    const QString sentName = fileNameOf(uploads[0]);
    EXPECT_LE(sentName.toUtf8().size(), 255);
    EXPECT_TRUE(sentName.endsWith(QStringLiteral(".png"))) << sentName.toStdString();
    EXPECT_EQ(fileNameOf(uploads[1]), QStringLiteral("b.png"));
    // The file of the process still to be created waits for it.
    EXPECT_EQ(keys(offline::kFileBox), QStringList{offline::fileKey(5000, 31, 79)});
}

TEST_F(FileReplay, ARemovalMadeOfflineIsSentOnceAndStaysQueuedWhenItFails)
{
    const QString remove12 = QStringLiteral("/api/v3/process_file/remove/12");
    serve(
            "DELETE", remove12, [](const RecordedRequest &r) { return r.path; },
            R"({"content": 12})");
    RecordingView engine;
    engine.open = queueOneOfEach();
    // The drawing update of file 12 is still queued: the removal takes its place. The new photo
    // never reached the server: removing it only drops it from the queue.
    const qint64 photoPlaceholder = fileIds(*engine.open)[1];
    EXPECT_TRUE(ProcessUploadFileService::saveLocalRemoval(12, 2500, 33));
    EXPECT_FALSE(ProcessUploadFileService::saveLocalRemoval(photoPlaceholder, 2500, 31));
    EXPECT_EQ(keys(offline::kFileBox).size(), 3);

    faults = {{remove12, Fault::status500}};
    EXPECT_EQ(runSync(ProcessUploadFileService::syncFiles(processes, files, engine.view())),
              ReplayOutcome::someKept);
    EXPECT_TRUE(keys(offline::kFileBox).contains(QStringLiteral("2500-33-12")));

    faults.clear();
    EXPECT_EQ(runSync(ProcessUploadFileService::syncFiles(processes, files, engine.view())),
              ReplayOutcome::allSent);
    EXPECT_TRUE(offline::OfflineQueue(offline::kFileBox).isEmpty());
    EXPECT_EQ(accepted.value(remove12), 1);
    EXPECT_EQ(accepted.value(kDrawing), 0);
    EXPECT_EQ(accepted.value(kNewFile), 0);
    EXPECT_TRUE(server.requestsTo(remove12).last().body.isEmpty());
    // The open process no longer shows the removed file, whatever it showed meanwhile.
    EXPECT_FALSE(fileIds(*engine.open).contains(12));
}

TEST_F(FileReplay, ARemovalOfAFileTheServerNoLongerHasLeavesTheQueue)
{
    const QString remove12 = QStringLiteral("/api/v3/process_file/remove/12");
    server.route("DELETE", remove12, [](const RecordedRequest &) {
        return FakeAnswer::json(QByteArray(R"({"message": "not found"})"), 404);
    });
    EXPECT_TRUE(ProcessUploadFileService::saveLocalRemoval(12, 2500, 33));

    EXPECT_EQ(runSync(ProcessUploadFileService::syncFiles(processes, files, {})),
              ReplayOutcome::allSent);
    EXPECT_TRUE(offline::OfflineQueue(offline::kFileBox).isEmpty());
    EXPECT_EQ(server.requestsTo(remove12).size(), 1);
}

// ---- restart ----

TEST_F(SignatureReplay, RestartMidReplaySendsOnlyWhatWasNotRegistered)
{
    for (qint64 element : {31, 32, 33})
        queueElement(2500, element);
    // The program stops while the second signature is on its way.
    faults = {{"e32", Fault::snapshot}};
    EXPECT_EQ(runSync(ProcessSignatureService::syncElementSignatures(processes, {})),
              ReplayOutcome::failed);

    faults.clear();
    restartFromSnapshot();
    EXPECT_EQ(keys(offline::kSignatureBox), (QStringList{"2500-element-32", "2500-element-33"}));
    EXPECT_EQ(runSync(ProcessSignatureService::syncElementSignatures(processes, {})),
              ReplayOutcome::allSent);
    EXPECT_EQ(accepted, (QMap<QString, int>{{"e31", 1}, {"e32", 1}, {"e33", 1}}));
}

TEST_F(FileReplay, RestartMidReplaySendsOnlyWhatWasNotAccepted)
{
    queueOneOfEach();
    faults = {{kDrawing, Fault::snapshot}};
    EXPECT_EQ(runSync(ProcessUploadFileService::syncFiles(processes, files, {})),
              ReplayOutcome::failed);

    faults.clear();
    restartFromSnapshot();
    EXPECT_EQ(keys(offline::kFileBox), (QStringList{"2500-33-12", "2500-34-13"}));
    EXPECT_EQ(runSync(ProcessUploadFileService::syncFiles(processes, files, {})),
              ReplayOutcome::allSent);
    EXPECT_EQ(accepted,
              (QMap<QString, int>{{kNewFile, 1}, {kDocument, 1}, {kDrawing, 1}, {kRecording, 1}}));
}

TEST_F(SignatureReplay, WithoutTheFormEngineTheShellStillSendsTheQueues)
{
    queueElement(2500, 31);
    queueStep(2500, 40);
    ProcessEngineCalls unserved(processes, files);
    unserved.syncSignatures();
    unserved.syncStepValidSignatures();
    unserved.syncUploadFiles();
    EXPECT_TRUE(FakeServer::waitUntil(
            [] { return offline::OfflineQueue(offline::kSignatureBox).isEmpty(); }));
    EXPECT_EQ(accepted, (QMap<QString, int>{{"e31", 1}, {"s40", 1}}));
}

} // namespace
