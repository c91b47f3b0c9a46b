/*
 * Drives the services that keep uploads, signatures, assignments, risks and photos on the device,
 * then reads back the box records, cache entries and files they leave. OfflineQueues adds a clock
 * that stands still and a folder for source files to the store fixture; OfflineFileDownload puts a
 * server and a repository on top. Record keys are the common thread: built from ids, they decide
 * whether a second write replaces a record or stands beside it. Because the clock does not move,
 * new ids have to differ by other means than time.
 */
#include "services/offline/offline_files.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/process_assign_workflow_service.h"
#include "services/offline/process_releves_service.h"
#include "services/offline/process_signature_service.h"
#include "services/offline/process_upload_file_service.h"
#include "services/process/process_service.h"

#include "../process/process_fixture.h"
#include "storages/access_boxes.h"
#include "storages/organisation_boxes.h"
#include "storages/process_boxes.h"

#include "config/api_client.h"
#include "core/async.h"
#include "repositories/process_repository.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/own_temporary_folder.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

const qint64 kNow = 1'700'000'000'000;

class OfflineQueues : public StoreFixture
{
protected:
    void SetUp() override
    {
        // The base sets up the store that the queues write to, so it has to run before anything of
        // this fixture.
        StoreFixture::SetUp();
        ASSERT_TRUE(m_files.isValid());
    }

    // The file is closed when `f` goes out of scope, so its bytes are on disk by the time a
    // service gets the path.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_files.path() + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    FixedClock m_clock{kNow};
    QTemporaryDir m_files;
};

// Makes a fresh object on every call. The entries live in the named box and not in the object, so
// tests see what the services queued through objects of their own.
offline::OfflineQueue queue(const char *box)
{
    return offline::OfflineQueue(box);
}

// Keeps the order of entries(), so comparing with a list checks the order as well as the keys.
QStringList keys(const char *box)
{
    QStringList out;
    for (const auto &[k, v] : queue(box).entries())
        out.append(k.toString());
    return out;
}

ValueMap uploadMap(qint64 processId, qint64 elementId)
{
    ValueMap m;
    m.insert("process_id", processId);
    m.insert("step_order", -1);
    m.insert("metrique_id", elementId);
    return m;
}

// The frame already shows one file, id 9. A result of two files therefore means that the local one
// was added, and a result of one that nothing new is shown.
OfflineFileFrame frame(qint64 processId = 2500)
{
    OfflineFileFrame f;
    f.processId = processId;
    f.stepId = 40;
    ProcessFile existing;
    existing.id = 9;
    existing.stepId = 40;
    f.processFiles = {existing};
    return f;
}

} // namespace

TEST(OfflineQueueKeys, EveryKindHasItsOwnKey)
{
    using namespace offline;
    // Without a tab its part is left out of the key altogether; with tab p7 it stands between the
    // step and the ending.
    EXPECT_EQ(validationKey(2500, 40, std::nullopt), QStringLiteral("2500-40-validated"));
    EXPECT_EQ(validationKey(2500, 40, QStringLiteral("p7")),
              QStringLiteral("2500-40-p7-validated"));
    EXPECT_EQ(fileKey(2500, 31, 5), QStringLiteral("2500-31-5"));
    EXPECT_EQ(assignmentKey(2500, 31), QStringLiteral("2500-31"));
    // Element 31 and step 31 of one process, and two tabs of one step, never share a key.
    const QStringList signatureKeys = {elementSignatureKey(2500, 31, std::nullopt),
                                       stepSignatureKey(2500, 31, std::nullopt),
                                       elementSignatureKey(2500, 31, QStringLiteral("p7")),
                                       elementSignatureKey(2500, 31, QStringLiteral("p9")),
                                       stepSignatureKey(2500, 31, QStringLiteral("p7"))};
    // The set drops equal texts, so it keeps its five entries only if no two keys match.
    EXPECT_EQ(QSet<QString>(signatureKeys.begin(), signatureKeys.end()).size(),
              signatureKeys.size());
}

TEST(OfflineQueueKeys, LocalIdsDifferWithinOneMillisecond)
{
    const FixedClock clock(kNow);
    // Both calls read the same time, so the second id has to move past the first.
    const qint64 a = offline::nextLocalId(clock);
    const qint64 b = offline::nextLocalId(clock);
    EXPECT_NE(a, b);
    // Not an exact comparison: ids handed out by other tests in the same process may already have
    // passed kNow.
    EXPECT_GE(a, kNow);
    // Once the clock is ahead of the last id given, the time itself is used again. Ten seconds
    // leave room for the ids given before.
    FixedClock later(kNow + 10'000);
    EXPECT_EQ(offline::nextLocalId(later), kNow + 10'000);
}

TEST(OfflineFiles, HostileNamesStayInTheirFolder)
{
    const FixedClock clock(kNow);
    struct Case
    {
        const char *text;
        const char *expected; // null: a generated name
    };
    // The text after the last slash or backslash is what remains, so "../../etc/passwd" gives
    // "passwd". Colons and control characters are dropped from it. When only dots or nothing
    // remain, as with ".." or "dir/", a name is generated.
    const QList<Case> cases = {
            {"photo", "photo"},
            {"../../etc/passwd", "passwd"},
            {"a\\..\\b.png", "b.png"},
            {"..", nullptr},
            {".", nullptr},
            {"dir/", nullptr},
            {"", nullptr},
            {"C:evil\n.png", "Cevil.png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QString name = offline::safeFileName(QString::fromUtf8(c.text), clock);
        if (c.expected)
            EXPECT_EQ(name, QString::fromUtf8(c.expected));
        else
            EXPECT_TRUE(name.startsWith(QStringLiteral("tarvik_"))) << name.toStdString();
        EXPECT_FALSE(name.contains(QLatin1Char('/')));
        EXPECT_NE(name, QStringLiteral(".."));
    }
}

TEST(OfflineFiles, NamesFitEverySystemTheProgramRunsOn)
{
    const FixedClock clock(kNow);
    const QString accented = QString(130, QChar(0xe9)); // 260 bytes of UTF-8
    const QString emoji = QString::fromUtf8("\xF0\x9F\x94\xA7").repeated(70); // 280 bytes
    struct Case
    {
        const char *name;
        QString text;
        QString expected; // empty: only the limits are checked
        QString ending;
    };
    // A device name counts up to the first dot, whatever its case and with trailing blanks
    // ignored, and gets an underscore in front: "nul.txt" and "COM1 .png" do, while COM0, COM10
    // and CONSOLE are left alone. In the last row the part after the dot is 260 bytes, too long to
    // be saved as an extension, so the cut falls at the end of the text.
    const QList<Case> cases = {
            {"device name", "CON", "_CON", {}},
            {"device name with an extension", "nul.txt", "_nul.txt", {}},
            {"numbered device, two extensions", "Lpt9.tar.gz", "_Lpt9.tar.gz", {}},
            {"port with a trailing blank", "COM1 .png", "_COM1 .png", {}},
            {"longer word is no device", "CONSOLE.txt", "CONSOLE.txt", {}},
            {"port without its digit", "COM0.png", "COM0.png", {}},
            {"port of two digits", "COM10", "COM10", {}},
            {"characters Windows refuses", "a<b>c\"d|e?f*.png", "abcdef.png", {}},
            {"accented title, extension kept", accented + ".png", {}, ".png"},
            {"accented title without extension", accented, {}, QString(QChar(0xe9))},
            {"four-byte characters", emoji + ".jpg", {}, ".jpg"},
            {"a tail too long for an extension", "a." + accented, {}, QString(QChar(0xe9))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = offline::safeFileName(c.text, clock);
        const QByteArray bytes = name.toUtf8();
        // The limit is in bytes of UTF-8, not characters: 130 accented letters already take 260.
        EXPECT_LE(bytes.size(), 255);
        // Cut between characters: the bytes read back as the same text.
        EXPECT_EQ(QString::fromUtf8(bytes), name);
        EXPECT_FALSE(name.isEmpty());
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(name, c.expected);
        } else {
            // A whole four-byte character may not fit in the last three bytes, hence 255 - 3 =
            // 252. The emoji row reaches that bound: ".jpg" takes 4 bytes, 62 characters of 4
            // bytes fit in the other 251, and 248 + 4 is 252.
            EXPECT_GE(bytes.size(), 252) << "cut no shorter than needed";
        }
        if (!c.ending.isEmpty()) {
            EXPECT_TRUE(name.endsWith(c.ending)) << name.toStdString();
        }
    }
}

TEST_F(OfflineQueues, AQueueWriteThatFailsIsAnErrorItsCallerSees)
{
    struct Case
    {
        const char *name;
        const char *box;
        std::function<void()> write;
    };
    // Each row pairs a service call with the box it writes to. The pairing matters, because
    // closing a different box would let the write succeed.
    const QList<Case> cases = {
            {"step signature", offline::kSignatureBox,
             [] {
                 ProcessSignatureService::saveLocalValidSignature({2500, 40, std::nullopt},
                                                                  ValueMap{{"process_id", 2500}});
             }},
            {"validation", offline::kActionBox,
             [this] {
                 // The validation takes its boxes as arguments, so they are built here over the
                 // fixture's store; the other writes need nothing from the fixture.
                 const WorkflowBox workflows(*store);
                 const UserBox users(*store);
                 const ProviderBox providers(*store);
                 const ServiceBox services(*store);
                 ProcessService::validateProcess(
                         {workflows, {users, providers, services}}, {},
                         ValueMap{{"id", 2500}, {"processId", 2500}, {"stepId", 40}});
             }},
            {"file removal", offline::kFileBox,
             [] {
                 ProcessUploadFileService::saveLocalRemoval(12, 2500, 33);
             }},
            {"risk", offline::kCacheBox,
             [] {
                 ProcessRiskService::saveRiskProcess(ValueMap{{"risk_item", ValueMap{}}}, 2500);
             }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A box whose file can no longer be written.
        boxStore().box(QString::fromLatin1(c.box)).close();
        // The error has to come through the service unchanged, or the user would believe the work
        // was kept.
        EXPECT_THROW(c.write(), StoreIoError);
        // The failed entry must not be visible in memory either, where it would look queued until
        // the next start.
        EXPECT_TRUE(boxStore().box(QString::fromLatin1(c.box)).isEmpty());
    }
}

TEST_F(OfflineQueues, AudioRecordingIsQueuedWithItsDisplayFileWritten)
{
    OfflineUpload upload;
    upload.uploadType = 5;
    // Only the second file is set and no type is passed. The record then holds the same bytes
    // under "file" and "drawedFile", and its "type" is null.
    upload.secondFile = writeFile(QStringLiteral("rec.mp4"), "sound");
    upload.elementId = 31;
    upload.eventData = jsonObject(R"({"titre": "audio_mobile"})");

    const QList<ProcessFile> shown = ProcessUploadFileService::saveLocalFile(
            upload, uploadMap(2500, 31), frame(), std::nullopt, m_clock);

    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].id, 9);
    const ProcessFile &local = shown[1];
    // The id was made by the service, so the key can only be built from the file it returned.
    const QString key = offline::fileKey(2500, 31, local.id);
    const std::optional<ValueMap> record = queue(offline::kFileBox).get(MapKey(key));
    ASSERT_TRUE(record);
    const QString b64 = QString::fromLatin1(QByteArray("sound").toBase64());
    EXPECT_EQ(record->value("file"), Value(b64));
    EXPECT_EQ(record->value("drawedFile"), Value(b64));
    EXPECT_TRUE(record->value("type").isNull());
    // The name comes from the title in eventData and ends in .mp3, although the recording itself
    // was rec.mp4.
    EXPECT_EQ(record->value("name"), Value("audio_mobile.mp3"));
    EXPECT_EQ(record->value("id"), Value(local.id));
    EXPECT_EQ(record->value("processId"), Value(2500));
    // Lists compare in order, so this fixes the order of the fields as well as their names.
    EXPECT_EQ(record->keys(),
              (QList<MapKey>{"file", "drawedFile", "uploadType", "map", "id", "name", "type",
                             "metricId", "stepId", "tracks", "processId"}));

    // The queue holds the sound as base64, while the screen is given a path; the bytes therefore
    // also have to exist as a file.
    ASSERT_TRUE(local.file && local.file->path);
    EXPECT_TRUE(local.file->isLocal);
    QFile shownFile(*local.file->path);
    ASSERT_TRUE(shownFile.open(QIODevice::ReadOnly)) << local.file->path->toStdString();
    EXPECT_EQ(shownFile.readAll(), QByteArray("sound"));
}

TEST_F(OfflineQueues, UploadsInOneMillisecondKeepBothAndHostileTitlesAreCut)
{
    OfflineUpload upload;
    // The source extension has no influence: with type "image" the shown file ends in .png.
    upload.sourceFile = writeFile(QStringLiteral("a.nothing"), "A");
    upload.secondFile = writeFile(QStringLiteral("b.nothing"), "B");
    upload.elementId = 31;
    upload.eventData = jsonObject(R"({"titre": "../../x"})");

    const auto first = ProcessUploadFileService::saveLocalFile(upload, uploadMap(2500, 31), frame(),
                                                               QStringLiteral("image"), m_clock);
    upload.eventData = jsonObject(R"({"titre": ".."})");
    const auto second = ProcessUploadFileService::saveLocalFile(
            upload, uploadMap(2500, 31), frame(), QStringLiteral("image"), m_clock);
    // Both calls see the same clock time, and equal ids would have given both uploads one key and
    // lost the first.
    EXPECT_NE(first.last().id, second.last().id);
    EXPECT_EQ(keys(offline::kFileBox).size(), 2);
    // The title "../../x" is cut to its last part before the extension is added; the title ".."
    // leaves nothing usable and gets a generated name.
    EXPECT_EQ(first.last().file->nom, QStringLiteral("x.png"));
    EXPECT_TRUE(second.last().file->nom->startsWith(QStringLiteral("tarvik_")));
    for (const auto &list : {first, second}) {
        const QFileInfo shown(*list.last().file->path);
        EXPECT_EQ(shown.absolutePath(), QFileInfo(offline::offlineFolder()).absoluteFilePath());
        EXPECT_TRUE(shown.exists());
    }
}

TEST_F(OfflineQueues, RecordingUpdatedTwiceKeepsOneRecord)
{
    ProcessFile file;
    file.id = 77;
    file.metriqueId = 31;
    ProcessUploadFileService::updateLocalRecorder(77, file, writeFile("r1.mp3", "one"),
                                                  jsonObject(R"({"uploadType": 5})"), 2500);
    ProcessUploadFileService::updateLocalRecorder(77, file, writeFile("r2.mp3", "two"),
                                                  jsonObject(R"({"uploadType": 5})"), 2500);
    // Process 2500, element 31 and file 77 make the same key in both calls, so the second
    // recording takes the place of the first and only "two" would be sent.
    EXPECT_EQ(keys(offline::kFileBox), QStringList{QStringLiteral("2500-31-77")});
    const auto record = queue(offline::kFileBox).get(MapKey("2500-31-77"));
    EXPECT_EQ(record->value("drawedFile"),
              Value(QString::fromLatin1(QByteArray("two").toBase64())));
    // New uploads have no such field, as the field list in the audio test shows, so it sets a
    // change of an existing file apart.
    EXPECT_EQ(record->value("isUpdate"), Value(true));
}

TEST_F(OfflineQueues, DocumentNotOfferedIsQueuedButNotShown)
{
    Document d;
    d.nom = QStringLiteral("../plan");
    d.type = QStringLiteral("pdf");
    Asset a;
    a.id = 5;
    a.path = QStringLiteral("/docs/plan.pdf");
    d.file = a;
    // Document 6 is not among those offered, whose only id is 5, so there is no name or path to
    // show and just file 9 comes back.
    const auto unchanged
            = ProcessUploadFileService::saveLocalPDF(2500, 31, {}, 6, frame(), {d}, m_clock);
    EXPECT_EQ(unchanged.size(), 1);
    const auto shown
            = ProcessUploadFileService::saveLocalPDF(2500, 31, {}, 5, frame(), {d}, m_clock);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown.last().file->nom, QStringLiteral("plan.pdf"));
    // Both choices were queued, also the one that was not shown.
    EXPECT_EQ(keys(offline::kFileBox).size(), 2);
}

TEST_F(OfflineQueues, ReplayRemovesOnlyWhatItSent)
{
    offline::OfflineQueue q(offline::kFileBox);
    q.put(MapKey("a"), jsonObject(R"({"n": 1})"));
    q.put(MapKey("b"), jsonObject(R"({"n": 2})"));
    // This copy stands for what a replay read before it began sending.
    const auto sent = q.entries();
    // Meanwhile: one new entry, and "b" queued again with new content.
    q.put(MapKey("c"), jsonObject(R"({"n": 3})"));
    q.put(MapKey("b"), jsonObject(R"({"n": 4})"));
    // An entry goes only if its content still equals the copy. "a" does and is removed; "b" went
    // from 2 to 4 in the meantime and stays; "c" was not in the copy.
    q.removeSent(sent);
    EXPECT_EQ(keys(offline::kFileBox), (QStringList{"b", "c"}));
    EXPECT_EQ(q.get(MapKey("b"))->value("n"), Value(4));
}

TEST_F(OfflineQueues, SignaturesOfElementsStepsAndTabsDoNotOverwrite)
{
    OfflineElementSignature element;
    element.processId = 2500;
    element.elementId = 31;
    element.signer = user(7, "x", "y");
    // The shown names come from the full name, not from "x" and "y". It is split at the first
    // blank and the extra blank is dropped, giving "Dupont" and "Jean Marc".
    element.signer.fullName = QStringLiteral("Dupont  Jean Marc");
    element.content = QStringLiteral("ok");

    ValueMap body = jsonObject(R"({"content": "ok", "metrique_id": 31, "process_id": 2500})");
    ProcessSignatureService::saveLocalSignature(element, body);
    // Saving again without a tab meets the same key, so the three such calls in this test leave
    // one record.
    const SignatureModel shown = ProcessSignatureService::saveLocalSignature(element, body);
    EXPECT_EQ(shown.id, -1);
    EXPECT_EQ(shown.utilisateur.nom, QStringLiteral("Dupont"));
    EXPECT_EQ(shown.utilisateur.prenom, QStringLiteral("Jean Marc"));
    EXPECT_EQ(shown.certificated, true);

    // A single word is taken as the family name, and the first name is empty instead of missing.
    element.signer.fullName = QStringLiteral("Dupont");
    EXPECT_EQ(ProcessSignatureService::saveLocalSignature(element, body).utilisateur.prenom,
              QString());

    ProviderService p7;
    p7.id = QStringLiteral("p7");
    ProviderService p9;
    p9.id = QStringLiteral("p9");
    element.tab = p7;
    ProcessSignatureService::saveLocalSignature(element, body);
    element.tab = p9;
    ProcessSignatureService::saveLocalSignature(element, body);

    const ValueMap stepBody = jsonObject(R"({"etat_etape": "sign", "process_id": 2500,
                                             "step_id": 31, "tab": null})");
    ProcessSignatureService::saveLocalValidSignature({2500, 31, std::nullopt}, stepBody);

    // Six saves end as four records: one for the element without a tab, one for each of its two
    // tabs, and one for step 31, whose number equals the element's.
    EXPECT_EQ(keys(offline::kSignatureBox),
              (QStringList{"2500-element-31", "2500-element-31-p7", "2500-element-31-p9",
                           "2500-step-31"}));
    // The body is stored as it was passed, without fields added for display, since it is what will
    // be sent.
    EXPECT_EQ(*queue(offline::kSignatureBox).get(MapKey("2500-step-31")), stepBody);
    EXPECT_EQ(*queue(offline::kSignatureBox).get(MapKey("2500-element-31")), body);
}

TEST_F(OfflineQueues, RoutineImageCarriesItsExtensionTwice)
{
    const QString path = writeFile(QStringLiteral("photo.png"), "img");
    const ValueMap out = ProcessGammeTypeService::saveImageToLocal(path, 2500, 31, m_clock);
    // The id is a text that doubles as the record's key: process, element and a part that differs
    // from image to image.
    const QString key = out.value("id").toText();
    EXPECT_TRUE(key.startsWith(QStringLiteral("2500-31-")));
    // The screen keeps using the original file; the copy in the queue is base64.
    EXPECT_EQ(out.value("path"), Value(path));
    const auto record = queue(offline::kRoutineImageBox).get(MapKey(key));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->value("id"), Value(key));
    EXPECT_EQ(record->value("name"), Value("photo.png.png"));
    EXPECT_EQ(record->value("image"), Value(QString::fromLatin1(QByteArray("img").toBase64())));
}

TEST_F(OfflineQueues, ParentCandidatesAndAssignments)
{
    // Stores a process with steps 3 and 4. The text in lastStatus is the name of the step it
    // stands at, and that is how a configured step id is matched with a process.
    auto stored = [](qint64 id, qint64 workflowId, std::optional<qint64> trackId,
                     const char *status, std::optional<QString> name) {
        Process p = process(id, {step(3, 1, {}), step(4, 2, {})});
        p.processSteps[0].nom = QStringLiteral("Préparation");
        p.processSteps[1].nom = QStringLiteral("Clôture");
        p.number = QStringLiteral("12");
        p.name = name;
        p.workflow.id = workflowId;
        p.trackId = trackId;
        p.lastStatus = ValueMap{{"desc", Value(QString::fromUtf8(status))}};
        ProcessBox::instance().put(MapKey(id), p);
        return p;
    };
    stored(1, 5, 1, "Préparation", std::nullopt);
    stored(2, 5, 2, "Préparation", QStringLiteral("12 - Pompe"));
    stored(3, 5, 3, "Préparation", QStringLiteral("Pompe"));
    stored(4, 5, 4, "Clôture", QStringLiteral("x")); // not at a configured step
    stored(5, 5, std::nullopt, "Préparation", QStringLiteral("x")); // not replayed yet
    stored(6, 9, 6, "Préparation", QStringLiteral("x")); // other model

    // Step id 3 is "Préparation", so a process qualifies if it has model 5, that status and a
    // track id. Processes 1, 2 and 3 do.
    Metric element
            = control(31, "affectation_workflow", config(R"({"workflowId": 5, "stepIds": [3]})"));
    ProcessBox processes(*store);
    const QList<Process> candidates
            = ProcessAssignWorkflowService::getProcesses(processes, element);
    ASSERT_EQ(candidates.size(), 3);
    // The highest id comes first, so the candidates are 3, 2 and 1.
    EXPECT_EQ(candidates[0].id, 3);
    // The number is put before the name once: "Pompe" becomes "12 - Pompe", a name that already
    // starts with it is left alone, and a missing name leaves "12 - ".
    EXPECT_EQ(candidates[0].name, QStringLiteral("12 - Pompe"));
    EXPECT_EQ(candidates[1].name, QStringLiteral("12 - Pompe"));
    EXPECT_EQ(candidates[2].name, QStringLiteral("12 - "));
    EXPECT_TRUE(ProcessAssignWorkflowService::getProcesses(processes, std::nullopt).isEmpty());

    Process child = process(20, {});
    child.parentId = 1;
    const auto assigned = ProcessAssignWorkflowService::assignProcesses(
            processes, child, QList<Process>{candidates[0], candidates[1]});
    ASSERT_EQ(assigned.size(), 3);
    // Parents 3 and 2 were passed in that order and a child holds one parent, so the last of them
    // remains, in place of the former 1.
    EXPECT_EQ(ProcessBox::instance().get(MapKey(20))->parentId, 2);
    // Passing no list, unlike passing some processes, clears the parent.
    ProcessAssignWorkflowService::assignProcesses(processes, child, std::nullopt);
    EXPECT_FALSE(ProcessBox::instance().get(MapKey(20))->parentId);

    ProcessAssignWorkflowService::queueAssignment(20, 31, jsonObject(R"({"metricId": 31})"));
    ProcessAssignWorkflowService::queueAssignment(21, 31, jsonObject(R"({"metricId": 31})"));
    // The assignments share one cache entry, and the text key built from process and element picks
    // the one to drop; that of process 21 must survive.
    ProcessAssignWorkflowService::deleteAssignProcessesCache(QStringLiteral("20-31"));
    const auto left = ProcessAssignWorkflowService::getAssignProcessesCache();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].first, QStringLiteral("21-31"));
    ProcessAssignWorkflowService::deleteAssignProcessesCache(QStringLiteral("21-31"));
    // Removing the last assignment removes the cache entry too, instead of leaving an empty map
    // behind.
    EXPECT_TRUE(offline::cacheValue(offline::kAssignmentsCacheKey).isNull());
}

TEST_F(OfflineQueues, QueuedRisksNotAtHand)
{
    auto risk = [](qint64 tmpId) {
        ValueMap item;
        item.insert("tmpId", tmpId);
        item.insert("processId", 2500);
        item.insert("risqueModele", jv(R"({"id": -1})"));
        ValueMap r;
        r.insert("risk_item", item);
        return r;
    };
    EXPECT_TRUE(ProcessRiskService::getProcessRisks(2500, {}).isEmpty());
    ProcessRiskService::saveRiskProcess(risk(111), 2500);
    ProcessRiskService::saveRiskProcess(risk(222), 2500);
    // A queued risk is recognised by its tmpId, which is also the id of the risk shown for it. The
    // one with 111 is already at hand and is left out, so 222 alone comes back.
    RiskProcess atHand;
    atHand.id = 111;
    const QList<RiskProcess> queued = ProcessRiskService::getProcessRisks(2500, {atHand});
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(queued[0].id, 222);
    ValueMap r = risk(333);
    EXPECT_EQ(ProcessRiskService::getProcessRisk(r).id, 333);
    // Asked twice with the same map: reading a risk must not take the tmpId out of the caller's
    // record.
    EXPECT_EQ(ProcessRiskService::getProcessRisk(r).id, 333);
}

TEST_F(OfflineQueues, SecondPhotoOfAReadingReplacesItsIndexEntry)
{
    Survey reading;
    reading.id = 3;
    reading.name = QStringLiteral("Pression");
    const QString photo = writeFile(QStringLiteral("p.jpg"), "photo");
    ValueMap payload;
    // The image track is given the path of the original photo, and the line track gets none.
    payload.insert("tracks", jv(R"([{"type": "image"}, {"type": "line"}])"));
    payload.insert("mergedFile",
                   QStringLiteral("data:image/png;base64,")
                           + QString::fromLatin1(QByteArray("merged").toBase64()));

    const ValueMap first = ProcessRelevesService::saveImageToLocal(1, 10, 20, photo, 30, payload,
                                                                   reading, m_clock);
    // The reading now holds the first photo's local id. The second save finds it there and reuses
    // it, so one queue record and one index entry are replaced instead of doubled.
    reading.value = first.value("id");
    const ValueMap second = ProcessRelevesService::saveImageToLocal(1, 10, 20, photo, 30, payload,
                                                                    reading, m_clock);
    EXPECT_EQ(first.value("id"), second.value("id"));
    EXPECT_EQ(second.value("nom"), Value("p.jpg"));
    EXPECT_EQ(second.value("imageDrawingTrack").toList()[0]["path"], Value(photo));
    EXPECT_TRUE(second.value("imageDrawingTrack").toList()[1]["path"].isNull());
    // The merged picture is written from the data URL: the part after the comma is decoded, which
    // gives back the bytes "merged".
    QFile merged(second.value("path").toText());
    ASSERT_TRUE(merged.open(QIODevice::ReadOnly));
    EXPECT_EQ(merged.readAll(), QByteArray("merged"));

    const Value index = offline::cacheValue(offline::kReadingImagesCacheKey);
    // The index is nested by activity 10 and then equipment 20, with a list of readings inside.
    ASSERT_EQ(index[10][20].toList().size(), 1);
    EXPECT_EQ(index[10][20].toList()[0].record<Survey>()->value, first.value("id"));
    EXPECT_EQ(keys(offline::kReadingImageBox), QStringList{first.value("id").textForm()});

    // Equipment comes before activity here, the reverse of saveImageToLocal. Both are plain
    // numbers, so the compiler would not notice them swapped.
    ProcessRelevesService::deleteImageLocal(first.value("id").toInt(), 3, 20, 10);
    EXPECT_TRUE(offline::cacheValue(offline::kReadingImagesCacheKey)[10][20].toList().isEmpty());
    EXPECT_TRUE(queue(offline::kReadingImageBox).isEmpty());

    // A value that is no number cannot be a local photo id. The call throws before anything is
    // queued, so the box stays empty.
    reading.value = QStringLiteral("texte");
    EXPECT_THROW(ProcessRelevesService::saveImageToLocal(1, 10, 20, photo, 30, payload, reading,
                                                         m_clock),
                 std::invalid_argument);
    EXPECT_TRUE(queue(offline::kReadingImageBox).isEmpty());
}

// Adds the network side: the server has to listen before its address is given to the client. The
// repository is declared after the client it is built on.
class OfflineFileDownload : public OfflineQueues
{
protected:
    void SetUp() override
    {
        OfflineQueues::SetUp();
        ASSERT_TRUE(server.listen());
        client.setBaseUrl(server.baseUrl());
    }
    FakeServer server;
    ApiClient client;
    ProcessRepository processes{client};
};

TEST_F(OfflineFileDownload, DownloadStaysInTheOfflineFolderAndFallsBack)
{
    server.route("GET", "/api/process_detail_fichiers/12/file",
                 FakeAnswer::text(QByteArray("bytes")));
    const QString hostile = QStringLiteral("https://files/a/../../etc/evil.png");
    const QString got
            = runSync(ProcessUploadFileService::loadNetwork(processes, 12, 31, hostile, 2500));
    // The slash at the end keeps a neighbouring folder whose name merely starts the same from
    // passing. The file may lie deeper, since downloads are kept apart by process.
    EXPECT_TRUE(QFileInfo(got).absoluteFilePath().startsWith(
            QFileInfo(offline::offlineFolder()).absoluteFilePath() + u'/'));
    EXPECT_EQ(QFileInfo(got).fileName(), QStringLiteral("evil.png"));
    QFile f(got);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("bytes"));

    // Any other error: the stored path.
    server.route("GET", "/api/process_detail_fichiers/12/file", FakeAnswer::text("no", 500));
    // A server error does not throw; the caller gets back the path it passed in and can still show
    // something.
    EXPECT_EQ(runSync(ProcessUploadFileService::loadNetwork(processes, 12, 31, hostile, 2500)),
              hostile);

    // Unreachable: the queued copy, else the stored path.
    client.setBaseUrl(unreachableBaseUrl());
    EXPECT_EQ(runSync(ProcessUploadFileService::loadNetwork(processes, 12, 31, hostile, 2500)),
              hostile);
    ProcessFile file;
    file.id = 12;
    file.metriqueId = 31;
    // File 12, element 31 and process 2500 give the key that loadNetwork looks for with the same
    // numbers, so the queued bytes become the fallback.
    ProcessUploadFileService::updateLocalRecorder(12, file, writeFile("r.mp3", "queued"), {}, 2500);
    const QString local
            = runSync(ProcessUploadFileService::loadNetwork(processes, 12, 31, hostile, 2500));
    QFile q(local);
    ASSERT_TRUE(q.open(QIODevice::ReadOnly));
    EXPECT_EQ(q.readAll(), QByteArray("queued"));
    client.setBaseUrl(server.baseUrl());
}

TEST_F(OfflineFileDownload, DownloadsOfTwoProcessesWithOneFileNameAreTwoFiles)
{
    server.route("GET", "/api/process_detail_fichiers/12/file",
                 FakeAnswer::text(QByteArray("first process")));
    server.route("GET", "/api/process_detail_fichiers/13/file",
                 FakeAnswer::text(QByteArray("second process")));
    const QString first = runSync(ProcessUploadFileService::loadNetwork(
            processes, 12, 31, QStringLiteral("/uploads/2500/IMG_0001.jpg"), 2500));
    const QString second = runSync(ProcessUploadFileService::loadNetwork(
            processes, 13, 31, QStringLiteral("/uploads/2600/IMG_0001.jpg"), 2600));
    // The folders have to differ, because the file name is kept in both paths and would otherwise
    // collide.
    EXPECT_NE(first, second);
    EXPECT_EQ(QFileInfo(second).fileName(), QStringLiteral("IMG_0001.jpg"));
    // Both files are read only after both downloads, so a second one written over the first would
    // show here.
    for (const auto &[path, bytes] : {std::pair{first, QByteArray("first process")},
                                      std::pair{second, QByteArray("second process")}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bytes);
    }
}
