/*
 * Drives the process form's bloc through uploading, updating, linking, removing and reading the
 * files of one element, against a fake HTTP server and an offline queue. The fixture loads a
 * process with two files, then clears the recorded requests and published states, so each test
 * sees only what its own events caused. An event goes into the bloc, and the tests then check up
 * to four places: requests received, statuses published, files listed and entries queued. With the
 * client pointed at an unreachable address, the same events must fill the queue instead, and one
 * test replays that queue to the server. Several tests chain events on one loaded process, so the
 * order of their steps matters.
 */
#include "process_form_fixture.h"

#include "blocs/process_form/process_formula_selector.h"
#include "services/offline/offline_files.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/offline_replay.h"
#include "services/offline/process_upload_file_service.h"
#include "services/offline/queue_replay.h"
#include "support/api_test_helpers.h"
#include "support/multipart_parts.h"
#include "support/own_temporary_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// One step (40, order 1) with a file element 31, holding a photo (12) and a recording (13).
const char *kFilesProcess = R"({
  "id": 700, "nomCourt": "Pompe", "version": 1,
  "processModele": {"id": 3, "libelle": "Intervention"},
  "etapes": [
    {"id": 40, "nom": "Constat", "ordre": 1, "metriques": [
      {"id": 31, "nom": "Pièces", "dataType": "file_uploader", "idx": 0}]}],
  "processFiles": [
    {"id": 12, "stepId": 40, "metriqueId": 31,
     "file": {"id": 70, "nom": "plan.jpg", "path": "/files/plan.jpg"}},
    {"id": 13, "stepId": 40, "metriqueId": 31,
     "file": {"id": 71, "nom": "rec.mp3", "path": "/files/rec.mp3"}}],
  "rawData": {}
})";

// Each path serves both to register a fake answer and to state the expected request, so the two
// can't drift apart. The remove and fetch paths end in a slash because the tests append ids to
// them.
const QString kUploadAll = QStringLiteral("/api/fichier/uploadAll");
const QString kUpload = QStringLiteral("/api/process_detail_fichier/upload");
const QString kFilesUpdate = QStringLiteral("/api/process_detail_fichier/update");
const QString kRecorder = QStringLiteral("/api/process_detail_fichier/recorder/update");
const QString kLink = QStringLiteral("/api/v3/process_file/upload");
const QString kRemove = QStringLiteral("/api/v3/process_file/remove/");
const QString kFetch = QStringLiteral("/api/process_detail_fichier/fetch/");

// Compared as text, not as parsed JSON, so the key order and the absence of spaces count.
const QString kGeoData = QStringLiteral(R"({"coordinates":null,"type":"point"})");

// The bytes are read up to the first NUL, so only plain text samples fit. For example "SRC" gives
// "U1JD".
QString b64(const char *bytes)
{
    return QString::fromLatin1(QByteArray(bytes).toBase64());
}

// Keeps the order of the list, so comparing with {501, 12, 13} also checks where a new file is
// placed.
QList<qint64> idsOf(const QList<ProcessFile> &files)
{
    QList<qint64> ids;
    for (const ProcessFile &f : files)
        ids.append(f.id);
    return ids;
}

// Opens the queue on the file box at each call, so the tests look at what is stored there and not
// at anything the bloc remembers.
QStringList queuedKeys()
{
    QStringList out;
    for (const auto &[k, v] : offline::OfflineQueue(offline::kFileBox).entries())
        out.append(k.toString());
    return out;
}

// Takes the key in its written form, process-element-file: "700-31-12" is file 12 of element 31 in
// process 700.
std::optional<ValueMap> queued(const QString &key)
{
    return offline::OfflineQueue(offline::kFileBox).get(MapKey(key));
}

// Compares the parent folder of the path with the offline folder, so the file must lie directly in
// it. A file one folder deeper fails the check, as does one that climbed out. The file itself need
// not exist.
bool insideOfflineFolder(const QString &path)
{
    return QFileInfo(path).absolutePath() == QFileInfo(offline::offlineFolder()).absoluteFilePath();
}

// Gives each test a loaded process 700, working answers for every change, and builders for the
// events. The builders write small files with distinct contents such as "SRC" and "DRAWN", so an
// assertion can tell which file ended up in which request or queue field.
class ProcessFormFilesTest : public ProcessFormTest
{
protected:
    // The base set-up runs first because the routes and the load rely on its server, client and
    // bloc. The routes must be in place before load(700) asks for the process. A fatal failure
    // here makes GoogleTest skip the test body, so no test runs on a half-loaded form.
    void SetUp() override
    {
        ProcessFormTest::SetUp();
        ASSERT_TRUE(files.isValid());
        pointClientAt(client, server.baseUrl());
        server.route("GET", "/api/v3/process/get/700", FakeAnswer::json(QByteArray(kFilesProcess)));
        server.route("GET", "/api/etape/get_log/700/40", FakeAnswer::json(QByteArray("[]")));
        // The path in this answer comes back in the tests: an image track sent with the following
        // upload must carry "/up/pic.png".
        server.route("POST", kUploadAll,
                     FakeAnswer::json(QByteArray(R"([{"id": 1, "path": "/up/pic.png"}])")));
        // A flat answer without step or element, so those two must come from the app. The link
        // answer below differs: it nests the whole file under "content".
        server.route("POST", kUpload, FakeAnswer::json(QByteArray(R"({"id": 501, "fileId": 601,
                         "nom": "photo.png", "path": "/files/photo.png"})")));
        server.route("POST", kFilesUpdate, FakeAnswer::json(QByteArray(R"({"id": 12})")));
        server.route("POST", kRecorder, FakeAnswer::json(QByteArray(R"({"id": 13, "fileId": 613,
                         "nom": "rec2.mp3", "path": "/files/rec2.mp3"})")));
        server.route("POST", kLink, FakeAnswer::json(QByteArray(R"({"content": {"id": 502,
                         "stepId": 40, "metriqueId": 31,
                         "file": {"id": 602, "nom": "notice.pdf", "path": "/docs/notice.pdf"}}})")));
        server.route("DELETE", kRemove + "12", FakeAnswer::json(QByteArray(R"({"content": 12})")));
        load(700);
        ASSERT_TRUE(state().process);
        ASSERT_EQ(idsOf(selectProcessFiles(state())), (QList<qint64>{12, 13}));
        // Drops the traffic and states of the load itself. Without this, the exact comparisons of
        // paths and statuses would also see the two GET requests.
        server.clearRequests();
        published.clear();
    }

    // Uses EXPECT because ASSERT can't be used in a function that returns a value. The QFile
    // closes when it goes out of scope, so the bytes are on disk before the path is handed out.
    // Writing the same name again replaces the content.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // Searches the current list at the time of the call, so the event builders that use it pick up
    // earlier changes. An unknown id is recorded as a test failure and yields a default file,
    // since a function with a return value can't use a fatal assertion.
    ProcessFile listed(qint64 id) const
    {
        for (const ProcessFile &f : selectProcessFiles(state())) {
            if (f.id == id)
                return f;
        }
        ADD_FAILURE() << "file " << id << " not listed";
        return {};
    }

    // Only the client's address changes. The fake server keeps running and the loaded process
    // stays in the state, so a test can go back online by setting the server's address again.
    void offline() { client.setBaseUrl(unreachableBaseUrl()); }

    // A template so that the event keeps its concrete type on its way into the bloc. It settles
    // before returning, so the next line can assert on the result. Tests that need two events
    // under way at once call add themselves.
    template<class Event>
    void send(Event event)
    {
        bloc->add(std::move(event));
        settle();
    }

    // Covers the states published since the last clear, which is why the tests clear the list
    // before each step. Comparing the whole sequence also catches a status published twice.
    std::vector<StatusEnum> statuses() const
    {
        std::vector<StatusEnum> out;
        for (const ProcessFormulaState &s : published)
            out.push_back(s.status);
        return out;
    }

    // Written as "POST /api/..." in the order of arrival, so one comparison covers the number,
    // method, path and order of the requests.
    QStringList paths() const
    {
        QStringList out;
        for (const RecordedRequest &r : server.requests())
            out.append(QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path);
        return out;
    }

    // Carries two files: the picture as picked and the copy with the drawing on it. The title has
    // no extension, so the tests can see the one that gets added.
    ProcessFichierUploadEvent photo()
    {
        ProcessFichierUploadEvent e;
        e.pickedFile = file("photo.jpg", "SRC");
        e.file = file("drawn.png", "DRAWN");
        e.elementId = 31;
        e.data = jsonObject(R"({"titre": "photo", "description": "fuite",
                                "tracks": [{"type": "image"}]})");
        return e;
    }

    // Has no picked file, so the drawing must serve both as the source picture and as the file
    // itself. It has no description either, which must still be sent as an empty field.
    ProcessFichierUploadEvent drawing()
    {
        ProcessFichierUploadEvent e;
        e.file = file("sketch.png", "SKETCH");
        e.elementId = 31;
        e.data = jsonObject(R"({"titre": "croquis", "tracks": [{"type": "image"}]})");
        return e;
    }

    // Has no tracks, so it needs no picture upload beforehand and goes out in a single request.
    ProcessFichierUploadEvent recording()
    {
        ProcessFichierUploadEvent e;
        e.file = file("voice.m4a", "REC");
        e.elementId = 31;
        e.data = jsonObject(R"({"titre": "audio_mobile"})");
        e.uploadType = 5;
        return e;
    }

    // Reads file 12 from the current list, so the process must be loaded and the file not yet
    // removed. Online only the drawn file is sent; offline both files are kept in the queue entry.
    ProcessFichierUpdateEvent drawingUpdate()
    {
        ProcessFichierUpdateEvent e;
        e.processFile = listed(12);
        e.baseFile = file("base.jpg", "BASE");
        e.drawnFile = file("redrawn.png", "REDRAWN");
        e.data = jsonObject(R"({"titre": "plan", "tracks": [{"type": "line"}]})");
        return e;
    }

    // Takes file 13 from the current list. The new file's own name, "again.mp3", must not appear
    // in the request, which keeps the listed name "rec.mp3".
    ProcessFichierUpdateRecorderEvent recordingUpdate()
    {
        return {listed(13), file("again.mp3", "REC2")};
    }

    // The offered document always has file id 5, whatever is asked for. Passing 9 therefore gives
    // a link to a document that isn't offered, and passing nullopt gives one without an id.
    ProcessFileUploadEvent link(std::optional<qint64> fileId = 5)
    {
        Document notice;
        notice.nom = QStringLiteral("notice");
        notice.type = QStringLiteral("pdf");
        Asset a;
        a.id = 5;
        a.path = QStringLiteral("/docs/notice.pdf");
        notice.file = a;
        return {fileId, 31, {notice}};
    }

    // Removes its folder when the fixture is destroyed, so the paths from file() hold for the
    // length of one test.
    QTemporaryDir files;
};

} // namespace

// The cases differ in the number of requests: an upload with image tracks first posts the source
// picture, then posts the file with the path it got back, while a recording skips the first step.
TEST_F(ProcessFormFilesTest, UploadsSendTheirExactFormsAndShowTheServersFileFirst)
{
    struct Case
    {
        const char *name;
        ProcessFichierUploadEvent event;
        QStringList requests;
        QList<QStringList> forms;
    };
    // The expected second request. The title "photo" became "photo.png" after the drawn file,
    // although the picked file is a JPEG, and the track gained the path answered by the first
    // request. The drawn bytes are sent here; the picked ones went out in the first request.
    const QStringList photoUpload{"process_id=700",
                                  "step_order=-1",
                                  "metrique_id=31",
                                  "upload_type=1",
                                  "titre=photo.png",
                                  "file_description=fuite",
                                  R"(tracks=[{"type":"image","path":"/up/pic.png"}])",
                                  "file:photo.png:image/png:DRAWN"};
    const Case cases[] = {
            {"photo with its drawn copy",
             photo(),
             {"POST " + kUploadAll, "POST " + kUpload},
             {{"upload_type=3", "file_img:photo.jpg:image/jpeg:SRC"}, photoUpload}},
            {"drawing alone",
             drawing(),
             {"POST " + kUploadAll, "POST " + kUpload},
             {{"upload_type=3", "file_img:sketch.png:image/png:SKETCH"},
              {"process_id=700", "step_order=-1", "metrique_id=31", "upload_type=1",
               "titre=croquis.png",
               "file_description=", R"(tracks=[{"type":"image","path":"/up/pic.png"}])",
               "file:croquis.png:image/png:SKETCH"}}},
            // An "audio/mp4" recording is titled ".mp3".
            {"recording",
             recording(),
             {"POST " + kUpload},
             {{"process_id=700", "step_order=-1", "metrique_id=31", "upload_type=5",
               "titre=audio_mobile.mp3",
               "file_description=", "tracks=", "blob:audio_mobile.mp3:audio/mp4:REC"}}},
    };
    // Loading again restores the list to 12 and 13. Otherwise the 501 added by the first case
    // would already be known in the next one and would not be added again.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        load(700);
        server.clearRequests();
        published.clear();
        send(c.event);

        EXPECT_EQ(paths(), c.requests);
        // Bounded by both sizes because the check on the paths above doesn't stop the test. If a
        // request were never sent, indexing by the forms alone would run past the end.
        for (qsizetype i = 0; i < c.forms.size() && i < server.requests().size(); ++i)
            EXPECT_EQ(describe(server.requests()[i]), c.forms[i]);
        EXPECT_EQ(statuses(), (std::vector<StatusEnum>{StatusEnum::loading, StatusEnum::success}));
        // A file confirmed by the server goes to the front. Offline placeholders go to the end
        // instead.
        ASSERT_EQ(idsOf(selectProcessFiles(state())), (QList<qint64>{501, 12, 13}));
        const ProcessFile fresh = selectProcessFiles(state()).first();
        // The answer holds neither step nor element: 31 comes from the event and 40 from the form.
        // The answer's "fileId", 601, becomes the id of the inner file, while its "id", 501, is
        // that of the entry in the list.
        EXPECT_EQ(fresh.stepId, 40);
        EXPECT_EQ(fresh.metriqueId, 31);
        ASSERT_TRUE(fresh.file);
        EXPECT_EQ(fresh.file->id, 601);
        EXPECT_EQ(fresh.file->nom, QStringLiteral("photo.png"));
        EXPECT_EQ(fresh.file->path, QStringLiteral("/files/photo.png"));
        EXPECT_FALSE(fresh.file->isLocal);
    }
    // Nothing went to the queue.
    EXPECT_TRUE(queuedKeys().isEmpty());
}

// Neither answer may add a row, and both still count as success. The known id comes with the path
// "/x" so that overwriting the existing entry would show, not just a duplicate.
TEST_F(ProcessFormFilesTest, AnUploadAnsweredWithAKnownIdOrNothingLeavesTheList)
{
    struct Case
    {
        const char *name;
        QByteArray answer;
    };
    const Case cases[] = {
            {"known id", R"({"id": 12, "fileId": 70, "nom": "plan.jpg", "path": "/x"})"},
            {"no content", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        published.clear();
        // Registering the same route again puts this answer in place of the one from the set-up.
        server.route("POST", kUpload, FakeAnswer::text(c.answer));
        send(recording());
        EXPECT_EQ(statuses(), (std::vector<StatusEnum>{StatusEnum::loading, StatusEnum::success}));
        EXPECT_EQ(idsOf(selectProcessFiles(state())), (QList<qint64>{12, 13}));
        EXPECT_EQ(listed(12).file->path, QStringLiteral("/files/plan.jpg"));
    }
}

// The steps build on each other: the list goes from {12, 13} to {502, 12, 13} after the link and
// to {502, 13} after the removal. Moving a step changes what the later ones must expect.
TEST_F(ProcessFormFilesTest, UpdatesLinksAndRemovalsSendTheirExactRequests)
{
    send(drawingUpdate());
    ASSERT_EQ(paths(), QStringList{"POST " + kFilesUpdate});
    // The form names both the entry (12) and its inner file (70). The description is the fixed
    // word "drawer", and the title in the event's data is not sent.
    EXPECT_EQ(describe(server.lastRequest()),
              (QStringList{"id=12", "metricId=31", "fileId=70", "description=drawer",
                           "geoData=" + kGeoData, R"(tracks=[{"type":"line"}])",
                           "file:redrawn.png:image/png:REDRAWN"}));
    // The list stays as it was: the drawing shows once the process is loaded again.
    EXPECT_EQ(statuses(), (std::vector<StatusEnum>{StatusEnum::loading, StatusEnum::success}));
    EXPECT_EQ(listed(12).file->path, QStringLiteral("/files/plan.jpg"));

    server.clearRequests();
    published.clear();
    send(recordingUpdate());
    ASSERT_EQ(paths(), QStringList{"POST " + kRecorder});
    EXPECT_EQ(describe(server.lastRequest()),
              (QStringList{"uploadType=5", "titre=rec.mp3", "processDetailFichierId=13",
                           "metricId=31", "fichierId=71", "blob:rec.mp3:audio/mpeg:REC2"}));
    EXPECT_EQ(statuses(), (std::vector<StatusEnum>{StatusEnum::loading, StatusEnum::success}));
    // Here the answer does change the list: the inner file is replaced as a whole, from 71 to 613,
    // while the entry keeps its id, step and element, of which the answer repeats only the id.
    const ProcessFile rec = listed(13);
    EXPECT_EQ(rec.stepId, 40);
    EXPECT_EQ(rec.metriqueId, 31);
    EXPECT_EQ(rec.file,
              (Asset{613, QStringLiteral("rec2.mp3"), QStringLiteral("/files/rec2.mp3")}));

    server.clearRequests();
    published.clear();
    send(link());
    ASSERT_EQ(paths(), QStringList{"POST " + kLink});
    EXPECT_EQ(describe(server.lastRequest()),
              (QStringList{"processId=700", "stepId=40", "metriqueId=31", "fileId=5"}));
    EXPECT_EQ(statuses(), (std::vector<StatusEnum>{StatusEnum::loading, StatusEnum::success}));
    EXPECT_EQ(idsOf(selectProcessFiles(state())), (QList<qint64>{502, 12, 13}));
    EXPECT_EQ(listed(502).file->path, QStringLiteral("/docs/notice.pdf"));

    server.clearRequests();
    published.clear();
    // The first number is the entry in the list, the second its element. Only the first goes into
    // the path, and the request has no body.
    send(ProcessFileRemoveEvent{12, 31});
    ASSERT_EQ(paths(), QStringList{"DELETE " + kRemove + "12"});
    EXPECT_TRUE(server.lastRequest().body.isEmpty());
    EXPECT_EQ(statuses(), (std::vector<StatusEnum>{StatusEnum::loading, StatusEnum::success}));
    EXPECT_EQ(idsOf(selectProcessFiles(state())), (QList<qint64>{502, 13}));
    EXPECT_TRUE(queuedKeys().isEmpty());
}

// Each failure must leave the list and the queue alone. Queuing is for a server that can't be
// reached; a server that answered with a refusal must not be asked again by the replay.
TEST_F(ProcessFormFilesTest, ARefusedOrEmptyAnswerIsAnErrorAndChangesNothing)
{
    struct Case
    {
        const char *name;
        QString method;
        QString path;
        FakeAnswer answer;
        std::function<void()> act;
        QString notice;
    };
    // Two reasons are told apart: a 500 answer is a refusal, while a successful answer without the
    // needed content is unreadable. Each is appended to a sentence that names the failed action.
    const QString refusedWhy = QStringLiteral("Le serveur a refusé la demande.");
    const QString unreadWhy = QStringLiteral("La réponse du serveur n'a pas pu être lue.");
    const FakeAnswer refused = FakeAnswer::json(QByteArray(R"({"message": "non"})"), 500);
    const Case cases[] = {
            {"upload refused", "POST", kUpload, refused, [this] { send(photo()); },
             "La photo n'a pas été envoyée. " + refusedWhy},
            {"drawing update refused", "POST", kFilesUpdate, refused,
             [this] { send(drawingUpdate()); }, "Le dessin n'a pas été enregistré. " + refusedWhy},
            {"recording update refused", "POST", kRecorder, refused,
             [this] { send(recordingUpdate()); },
             "L'enregistrement n'a pas été envoyé. " + refusedWhy},
            {"recording update without content", "POST", kRecorder, FakeAnswer::text(""),
             [this] { send(recordingUpdate()); },
             "L'enregistrement n'a pas été envoyé. " + unreadWhy},
            {"link refused", "POST", kLink, refused, [this] { send(link()); },
             "Le document n'a pas été joint. " + refusedWhy},
            {"link answered without a file", "POST", kLink, FakeAnswer::json(QByteArray("{}")),
             [this] { send(link()); }, "Le document n'a pas été joint. " + unreadWhy},
            {"removal refused", "DELETE", kRemove + "12", refused,
             [this] {
                 send(ProcessFileRemoveEvent{12, 31});
             },
             "Le fichier n'a pas été supprimé. " + refusedWhy},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        load(700);
        published.clear();
        notify.clear();
        // The replaced answers stay in force for the later cases. That works because a case either
        // uses a route of its own or sets it anew, as the two recording cases do. The picture
        // upload keeps its normal answer, so the photo case fails at the second request.
        server.route(c.method.toLatin1(), c.path, c.answer);
        c.act();
        // Said on screen, in the user's words.
        EXPECT_EQ(notify.snackBarTexts(), QStringList{c.notice});
        EXPECT_EQ(statuses(), (std::vector<StatusEnum>{StatusEnum::loading, StatusEnum::error}));
        EXPECT_EQ(idsOf(selectProcessFiles(state())), (QList<qint64>{12, 13}));
        // The recording still has its old inner file 71; an update applied too early would show as
        // another id.
        EXPECT_EQ(listed(13).file->id, 71);
        EXPECT_TRUE(queuedKeys().isEmpty());
    }
}

// The last resort has failed here: the server can't be reached and the change can't be stored.
// Showing it as done would lose it, so it must end as an error with the list unchanged.
TEST_F(ProcessFormFilesTest, OfflineChangesWhoseQueueWriteFailsAreAnErrorAndChangeNothing)
{
    struct Case
    {
        const char *name;
        std::function<void()> act;
    };
    const Case cases[] = {
            {"upload",
             [this] {
                 send(photo());
             }},
            {"drawing update",
             [this] {
                 send(drawingUpdate());
             }},
            {"recording update",
             [this] {
                 send(recordingUpdate());
             }},
            {"removal",
             [this] {
                 send(ProcessFileRemoveEvent{12, 31});
             }},
    };
    // Closed once for all the cases, so that every write to the file queue fails from here on. The
    // process itself must still load in each round.
    boxStore().box(offline::kFileBox).close();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: the client must reach the server for the load, and only then go
        // offline for the change under test.
        client.setBaseUrl(server.baseUrl());
        load(700);
        offline();
        published.clear();
        c.act();
        EXPECT_EQ(statuses(), (std::vector<StatusEnum>{StatusEnum::loading, StatusEnum::error}));
        EXPECT_EQ(idsOf(selectProcessFiles(state())), (QList<qint64>{12, 13}));
        EXPECT_EQ(listed(13).file->id, 71);
    }
}

// Uses only events that can be built without a listed file, as the list is empty after the reset.
// The client is still online, so an empty request list shows that the change was stopped before
// sending.
TEST_F(ProcessFormFilesTest, WithoutAnOpenProcessNothingIsSentAndTheChangeFails)
{
    bloc->add(ProcessResetEvent{});
    settle();
    server.clearRequests();
    published.clear();
    send(photo());
    send(ProcessFileRemoveEvent{12, 31});
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(state().status, StatusEnum::error);
    EXPECT_TRUE(selectProcessFiles(state()).isEmpty());
    EXPECT_TRUE(queuedKeys().isEmpty());
}

// Checks both halves of an offline upload: the placeholder the user sees and the entry the replay
// will send. They are tied together by an id made up on the device.
TEST_F(ProcessFormFilesTest, OfflineUploadsAreQueuedAndShownAsLocalFilesLast)
{
    struct Case
    {
        const char *name;
        ProcessFichierUploadEvent event;
        // An empty value is expected for a recording, which is neither an image nor a document
        // here.
        Value type;
        QString name_;
        Value file; // base64 of what the entry keeps as "file"
        Value drawn;
        QByteArray shown; // the bytes of the placeholder's file
    };
    const Case cases[] = {
            {"photo", photo(), "image", "photo.png", b64("SRC"), b64("DRAWN"), "DRAWN"},
            {"drawing", drawing(), "image", "croquis.png", b64("SKETCH"), b64("SKETCH"), "SKETCH"},
            {"recording", recording(), Value(), "audio_mobile.mp3", b64("REC"), b64("REC"), "REC"},
    };
    offline();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        published.clear();
        send(c.event);
        EXPECT_EQ(statuses(), (std::vector<StatusEnum>{StatusEnum::loading, StatusEnum::success}));

        // The three cases run without loading again, so the placeholders pile up and the newest is
        // the last one.
        const QList<ProcessFile> shown = selectProcessFiles(state());
        const ProcessFile &local = shown.last();
        EXPECT_EQ(local.stepId, 40);
        EXPECT_EQ(local.metriqueId, 31);
        ASSERT_TRUE(local.file && local.file->path);
        // There is no server id yet, so the placeholder and its inner file share the local one.
        // The queue key is built from it as well, which is how a later removal finds the entry.
        EXPECT_EQ(local.file->id, local.id);
        EXPECT_EQ(local.file->nom, c.name_);
        EXPECT_TRUE(local.file->isLocal);
        QFile written(*local.file->path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), c.shown);

        const std::optional<ValueMap> entry = queued(offline::fileKey(700, 31, local.id));
        ASSERT_TRUE(entry);
        // "file" holds the picked picture and "drawedFile" the one drawn on. When the event has a
        // single file, both hold the same bytes, as with "SKETCH". The placeholder shows the drawn
        // one.
        EXPECT_EQ(entry->value("file"), c.file);
        EXPECT_EQ(entry->value("drawedFile"), c.drawn);
        EXPECT_EQ(entry->value("uploadType"), Value(c.event.uploadType));
        EXPECT_EQ(entry->value("id"), Value(local.id));
        EXPECT_EQ(entry->value("name"), Value(c.name_));
        EXPECT_EQ(entry->value("type"), c.type);
        EXPECT_EQ(entry->value("metricId"), Value(31));
        EXPECT_EQ(entry->value("stepId"), Value(40));
        EXPECT_EQ(entry->value("tracks"), c.event.data.value("tracks"));
        EXPECT_EQ(entry->value("processId"), Value(700));
        // The form fields for the later request, with the names the online upload uses. The keys
        // are compared as a list, so their order counts too.
        const ValueMap map = entry->value("map").toMap();
        EXPECT_EQ(map.keys(),
                  (QList<MapKey>{"process_id", "step_order", "metrique_id", "upload_type", "titre",
                                 "file_description", "tracks"}));
        EXPECT_EQ(map.value("process_id"), Value(700));
        EXPECT_EQ(map.value("step_order"), Value(-1));
        EXPECT_EQ(map.value("titre"), Value(c.name_));
    }
    // Three keys for three uploads also shows that the local ids differ; a repeated id would have
    // overwritten an earlier entry.
    EXPECT_EQ(idsOf(selectProcessFiles(state())).mid(0, 2), (QList<qint64>{12, 13}));
    EXPECT_EQ(queuedKeys().size(), 3);
}

// Each kind of change has its own entry shape, and the placeholders differ as well: a drawing
// replaces its file, a recording update leaves the list alone, and a link adds a row.
TEST_F(ProcessFormFilesTest, OfflineUpdatesAndLinksAreQueuedAsTheReplayReadsThem)
{
    offline();
    send(drawingUpdate());
    EXPECT_EQ(statuses(), (std::vector<StatusEnum>{StatusEnum::loading, StatusEnum::success}));
    // The drawing takes the file's place as a placeholder of the same id, shown last.
    EXPECT_EQ(idsOf(selectProcessFiles(state())), (QList<qint64>{13, 12}));
    const ProcessFile drawn = listed(12);
    EXPECT_TRUE(drawn.file->isLocal);
    EXPECT_EQ(drawn.file->nom, QStringLiteral("plan.jpeg"));
    QFile shown(drawn.file->path.value_or(QString()));
    ASSERT_TRUE(shown.open(QIODevice::ReadOnly));
    EXPECT_EQ(shown.readAll(), QByteArray("REDRAWN"));
    std::optional<ValueMap> entry = queued("700-31-12");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->value("file"), Value(b64("BASE")));
    EXPECT_EQ(entry->value("drawedFile"), Value(b64("REDRAWN")));
    EXPECT_EQ(entry->value("type"), Value("image"));
    EXPECT_EQ(entry->value("fileId"), Value(70));
    EXPECT_EQ(entry->value("tracks"), Value(ValueList{Value(ValueMap{{"type", "line"}})}));
    // "geoData" is a string that contains JSON, not a nested object, just as the online form sends
    // it. The title is the listed file's name, "plan.jpg", and not the "plan" from the event.
    EXPECT_EQ(entry->value("map").toMap(),
              jsonObject(R"({"process_id": 700, "step_order": -1, "metrique_id": 31,
                  "upload_type": 1, "titre": "plan.jpg", "file_description": "drawer",
                  "tracks": [{"type": "line"}],
                  "geoData": "{\"coordinates\":null,\"type\":\"point\"}"})"));

    published.clear();
    send(recordingUpdate());
    EXPECT_EQ(statuses(), (std::vector<StatusEnum>{StatusEnum::loading, StatusEnum::success}));
    // The new recording isn't shown before it is sent: the entry still points at the server's old
    // file.
    EXPECT_EQ(listed(13).file->path, QStringLiteral("/files/rec.mp3"));
    entry = queued("700-31-13");
    ASSERT_TRUE(entry);
    // Compared as a whole, so a field too many fails as well. "isUpdate" sets this entry apart
    // from a new upload, and the new bytes are found only under "drawedFile".
    EXPECT_EQ(*entry,
              (ValueMap{{"drawedFile", b64("REC2")},
                        {"map", jsonObject(R"({"uploadType": 5, "titre": "rec.mp3",
                            "processDetailFichierId": 13, "metricId": 31, "fichierId": 71})")},
                        {"isUpdate", true},
                        {"name", "rec.mp3"},
                        {"uploadType", qint64(5)}}));

    published.clear();
    send(link());
    EXPECT_EQ(statuses(), (std::vector<StatusEnum>{StatusEnum::loading, StatusEnum::success}));
    const ProcessFile document = selectProcessFiles(state()).last();
    EXPECT_EQ(document.file->nom, QStringLiteral("notice.pdf"));
    // The placeholder of a link keeps the document's server path, since no bytes were picked on
    // the device. It is still marked as local until the link is sent.
    EXPECT_EQ(document.file->path, QStringLiteral("/docs/notice.pdf"));
    EXPECT_TRUE(document.file->isLocal);
    entry = queued(offline::fileKey(700, 31, document.id));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->value("type"), Value("pdf"));
    EXPECT_EQ(entry->value("map").toMap(),
              jsonObject(R"({"processId": 700, "stepId": 40, "metriqueId": 31, "fileId": 5})"));

    // A document not among those offered is queued without a placeholder; without a file id
    // there is nothing the replay could link.
    published.clear();
    // By now the queue holds the drawing, the recording and the first link. The unknown document
    // makes it four without adding a row, and the link without an id must leave it at four.
    const qsizetype before = selectProcessFiles(state()).size();
    send(link(9));
    EXPECT_EQ(selectProcessFiles(state()).size(), before);
    EXPECT_EQ(queuedKeys().size(), 4);
    published.clear();
    send(link(std::nullopt));
    EXPECT_EQ(statuses(), (std::vector<StatusEnum>{StatusEnum::loading, StatusEnum::error}));
    EXPECT_EQ(queuedKeys().size(), 4);
}

// A removal can follow three histories: a file known to the server, one with an update still
// queued, and one that exists only on the device. The test goes through them in turn, then replays
// what is left.
TEST_F(ProcessFormFilesTest, ARemovalOfflineIsQueuedForTheServerUnlessTheFileNeverReachedIt)
{
    offline();
    // A file the server has.
    send(ProcessFileRemoveEvent{12, 31});
    EXPECT_EQ(statuses(), (std::vector<StatusEnum>{StatusEnum::loading, StatusEnum::success}));
    EXPECT_EQ(idsOf(selectProcessFiles(state())), QList<qint64>{13});
    EXPECT_EQ(queued("700-31-12"),
              (std::optional<ValueMap>{ValueMap{{"type", "remove"},
                                                {"id", qint64(12)},
                                                {"processId", qint64(700)},
                                                {"metricId", qint64(31)}}}));

    // A recording update still queued gives way to the removal of its file.
    send(recordingUpdate());
    // Confirms that the update is queued first. The removal uses the same key, "700-31-13", so it
    // takes the update's place instead of standing beside it.
    ASSERT_EQ(queued("700-31-13").value_or(ValueMap()).value("isUpdate"), Value(true));
    send(ProcessFileRemoveEvent{13, 31});
    EXPECT_EQ(queued("700-31-13").value_or(ValueMap()).value("type"), Value("remove"));

    // A file queued offline just leaves the queue.
    send(photo());
    // The local id isn't known in advance, so it is read from the placeholder, which is shown
    // last.
    const qint64 local = selectProcessFiles(state()).last().id;
    ASSERT_TRUE(queued(offline::fileKey(700, 31, local)));
    published.clear();
    send(ProcessFileRemoveEvent{local, 31});
    EXPECT_EQ(statuses(), (std::vector<StatusEnum>{StatusEnum::loading, StatusEnum::success}));
    EXPECT_TRUE(selectProcessFiles(state()).isEmpty());
    EXPECT_EQ(queuedKeys(), (QStringList{"700-31-12", "700-31-13"}));

    // Back online, the replay removes both files on the server; the queue empties.
    pointClientAt(client, server.baseUrl());
    // Only file 13 needs a new route, as the set-up already answers the removal of file 12.
    server.route("DELETE", kRemove + "13", FakeAnswer::json(QByteArray(R"({"content": 13})")));
    server.clearRequests();
    offline::OfflineReplay replay;
    offline::addFileQueue(replay, client, boxes.get<ProcessBox>(), {});
    replay.setSessionUser(7);
    const offline::ReplaySummary summary = runSync(replay.run());
    // Two entries were sent, not three: the photo added and removed offline never leads to a
    // request.
    EXPECT_EQ(summary.sent, 2);
    EXPECT_EQ(summary.left(), 0);
    EXPECT_EQ(paths(), (QStringList{"DELETE " + kRemove + "12", "DELETE " + kRemove + "13"}));
    EXPECT_TRUE(queuedKeys().isEmpty());
}

// Titles and stored names end up in file names, so parts such as ".." and "/" must not lead a
// write out of the offline folder. Both ways in are checked: the upload that writes the
// placeholder, and the later read that writes the queued bytes to a file.
TEST_F(ProcessFormFilesTest, QueuedAndServerNamesStayInsideTheOfflineFolder)
{
    offline();
    for (const char *title : {"../../x", "/etc/passwd", "..", "a/../../b\\..\\c"}) {
        SCOPED_TRACE(title);
        ProcessFichierUploadEvent e = photo();
        // Replaces the title "photo" from the builder; the files and the tracks stay the same.
        e.data.insert("titre", QString::fromUtf8(title));
        send(e);
        const ProcessFile local = selectProcessFiles(state()).last();
        ASSERT_TRUE(local.file && local.file->path);
        EXPECT_TRUE(insideOfflineFolder(*local.file->path)) << local.file->path->toStdString();
        EXPECT_FALSE(local.file->nom->contains(QLatin1Char('/')));

        // Read back for the element's file list.
        const std::optional<QList<Fichier>> back = runSync(bloc->getProcessFichiers(31, local.id));
        ASSERT_TRUE(back);
        ASSERT_EQ(back->size(), 1);
        ASSERT_TRUE(back->first().path);
        EXPECT_TRUE(insideOfflineFolder(*back->first().path));
    }
    // A name queued by hand, as an older record could hold it.
    ValueMap entry = jsonObject(R"({"id": 88, "name": "../../../etc/evil.png", "type": "image",
        "tracks": [{"type": "image"}]})");
    entry.insert("file", b64("EVIL"));
    // Put straight into the queue, so the name doesn't pass through the upload code and reaches
    // the reading side with its "../" parts intact.
    offline::OfflineQueue(offline::kFileBox).put(MapKey("700-31-88"), entry);
    const std::optional<QList<Fichier>> back = runSync(bloc->getProcessFichiers(31, 88));
    ASSERT_TRUE(back && back->size() == 1);
    const Fichier &f = back->first();
    ASSERT_TRUE(f.path);
    EXPECT_TRUE(insideOfflineFolder(*f.path)) << f.path->toStdString();
    // The last part of the name is kept, so "../../../etc/evil.png" still gives a file ending in
    // "evil.png".
    EXPECT_TRUE(f.path->endsWith(QStringLiteral("evil.png")));
    // The track had no path in the queue. It must get that of the file just written, so that both
    // point at the same picture.
    EXPECT_EQ(f.tracks.value(0).value("path"), Value(*f.path));
    QFile written(*f.path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("EVIL"));
    EXPECT_FALSE(QFile::exists(QDir::temp().absoluteFilePath("../etc/evil.png")));
}

// The second argument picks the source: 0 asks the server, while a local id is looked up in the
// queue. The fetch path "700/1/31" holds the process, the order of the step (1, not its id 40) and
// the element.
TEST_F(ProcessFormFilesTest, AnElementsFilesComeFromTheCurrentStepOrTheQueue)
{
    server.route("GET", kFetch + "700/1/31", FakeAnswer::json(QByteArray(R"([
        {"id": 3, "fileId": 70, "metriqueId": 31, "nom": "plan.jpg", "path": "/files/plan.jpg"}])")));
    std::optional<QList<Fichier>> got = runSync(bloc->getProcessFichiers(31, 0));
    ASSERT_EQ(paths(), QStringList{"GET " + kFetch + "700/1/31"});
    ASSERT_TRUE(got && got->size() == 1);
    EXPECT_EQ(got->first().id, 3);
    EXPECT_EQ(got->first().path, QStringLiteral("/files/plan.jpg"));

    // A JSON null is a valid answer meaning no files, so it gives an empty list. The 500 answer
    // further down gives no list at all, which lets the caller tell "none" from "failed".
    server.route("GET", kFetch + "700/1/31", FakeAnswer::json(QByteArray("null")));
    got = runSync(bloc->getProcessFichiers(31, 0));
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->isEmpty());

    server.route("GET", kFetch + "700/1/31", FakeAnswer::json(QByteArray("{}"), 500));
    EXPECT_FALSE(runSync(bloc->getProcessFichiers(31, 0)));

    // Offline with nothing queued under that id.
    offline();
    // An id that isn't queued is no failure either: the result is an empty list, even though the
    // server can't be reached.
    got = runSync(bloc->getProcessFichiers(31, 12345));
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->isEmpty());
}

// If the upload put back a list remembered from before its request, file 12 would reappear once
// the answer came in. The expected {501, 13} holds only if the answer is applied to the list as it
// is at that moment.
TEST_F(ProcessFormFilesTest, AChangeMadeWhileARequestIsOnItsWayIsKept)
{
    FakeAnswer slow = FakeAnswer::json(QByteArray(R"({"id": 501, "fileId": 601,
        "nom": "audio_mobile.mp3", "path": "/files/audio_mobile.mp3"})"));
    // The delay holds the upload's answer back long enough for the removal to be handled in the
    // meantime.
    slow.delayMs = 200;
    server.route("POST", kUpload, slow);
    // Both events are added before settling; send() would wait for the upload to finish and the
    // two would never overlap.
    bloc->add(recording());
    bloc->add(ProcessFileRemoveEvent{12, 31});
    settle();
    EXPECT_EQ(idsOf(selectProcessFiles(state())), (QList<qint64>{501, 13}));
    EXPECT_EQ(state().status, StatusEnum::success);
}
