/*
 * Runs FichierRepository against a fake HTTP server, checking both the requests it sends and how
 * it reads the answers. The fixture writes small files into a temporary directory and registers a
 * default answer for the picture upload. A test then sets the other routes it needs, runs a
 * repository task to its end with runSync and inspects the recorded requests. Drawing uploads are
 * the main subject: the picture goes first, and the path answered for it is put into the first
 * track before the second request is sent. Routes have to be registered before the call that
 * reaches them.
 */
#include "repositories/fichier_repository.h"

#include "config/api_client.h"
#include "core/async.h"
#include "core/json.h"
#include "repositories/answer_shapes.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/multipart_parts.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <vector>

using namespace tarvik;
using tarvik::testing::describe;
using tarvik::testing::FakeAnswer;
using tarvik::testing::FakeServer;
using tarvik::testing::jsonObject;
using tarvik::testing::RecordedPart;
using tarvik::testing::RecordedRequest;

namespace {

// Sets just the two ids, which the captured-value tests find again in the request body as "id":11
// and "equipmentId":4.
Survey reading()
{
    Survey r;
    r.id = 11;
    r.equipmentId = 4;
    return r;
}

// Members are built in declaration order, so client has to stay above repo, which is constructed
// from it. They are destroyed in reverse, so the temporary directory outlives the repository and
// the server.
class FichierRepositoryTest : public ::testing::Test
{
protected:
    // A fatal assertion here makes GoogleTest skip the test body, so no test runs without a
    // directory or a listening server. The base URL is read after listen() has succeeded.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(server.listen());
        client.setBaseUrl(server.baseUrl());
        // Default answer for the picture upload that comes before the drawing requests. Tests
        // which expect "/up/pic.jpg" inside a track rely on it, and a test can replace it by
        // registering the same method and path again.
        server.route("POST", "/api/fichier/uploadAll",
                     FakeAnswer::json(QByteArray(R"([{"id":1,"path":"/up/pic.jpg"}])")));
    }

    // Returns the full path of the new file. The QFile is closed when it goes out of scope on
    // return, which flushes the data, so an upload started afterwards reads the whole content.
    QString file(const QString &name, const QByteArray &data)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(data);
        return path;
    }

    QTemporaryDir dir;
    FakeServer server;
    ApiClient client;
    FichierRepository repo{client};
};

} // namespace

// Covers the calls without an upload. Registering a method and path a second time replaces the
// earlier answer, which lets one test step through several answers for the same call.
TEST_F(FichierRepositoryTest, LooksUpAndDeletesStoredFiles)
{
    server.route("DELETE", "/api/fichier/delete/5", FakeAnswer::json(QByteArray("{}")));
    EXPECT_TRUE(runSync(repo.deleteFile(5)));
    // A 204 is a success status too, yet deleteFile reports false for it, while the 200 above gave
    // true.
    server.route("DELETE", "/api/fichier/delete/5", FakeAnswer::empty(204));
    EXPECT_FALSE(runSync(repo.deleteFile(5)));

    server.route("GET", "/api/fichier/get/5",
                 FakeAnswer::json(QByteArray(R"({"id":5,"path":"/a.png"})")));
    EXPECT_EQ(runSync(repo.getFileById(5)), Value(jsonObject(R"({"id":5,"path":"/a.png"})")));

    // The three arguments become the path segments in the order they are passed, so swapping two
    // of them would miss this route.
    server.route("GET", "/api/process_detail_fichier/fetch/1/2/3",
                 FakeAnswer::json(QByteArray(R"([{"id":9}])")));
    EXPECT_EQ(runSync(repo.getProcessFichier(1, 2, 3)).toList().size(), 1);
    // A JSON null is accepted and comes back as a null Value, whereas the object below is refused:
    // the answer has to be a list or null.
    server.route("GET", "/api/process_detail_fichier/fetch/1/2/3",
                 FakeAnswer::json(QByteArray("null")));
    EXPECT_TRUE(runSync(repo.getProcessFichier(1, 2, 3)).isNull());
    server.route("GET", "/api/process_detail_fichier/fetch/1/2/3",
                 FakeAnswer::json(QByteArray("{}")));
    EXPECT_THROW(runSync(repo.getProcessFichier(1, 2, 3)), AnswerShapeError);
}

// The result is the path of the first element in the answered list, not the list itself.
TEST_F(FichierRepositoryTest, UploadAllSendsThePictureAndPicksThePath)
{
    const QString pic = file(QStringLiteral("pic.jpg"), "JPG");
    EXPECT_EQ(runSync(repo.uploadAll(pic)), Value("/up/pic.jpg"));
    // describe() shows a plain field as name=value and a file as name:filename:type:content. The
    // order of the parts is checked as well, with upload_type ahead of the picture.
    EXPECT_EQ(describe(server.lastRequest().parts),
              QStringList({"upload_type=3", "file_img:pic.jpg:image/jpeg:JPG"}));

    // A first element without a path gives a null Value, but an empty list has no first element to
    // read and raises AnswerShapeError.
    server.route("POST", "/api/fichier/uploadAll", FakeAnswer::json(QByteArray(R"([{"id":1}])")));
    EXPECT_TRUE(runSync(repo.uploadAll(pic)).isNull());
    server.route("POST", "/api/fichier/uploadAll", FakeAnswer::json(QByteArray("[]")));
    EXPECT_THROW(runSync(repo.uploadAll(pic)), AnswerShapeError);
}

// Follows both requests of a drawing upload: the picture goes to uploadAll, then the fields and
// the merged image go to saveFile.
TEST_F(FichierRepositoryTest, DrawingUploadPointsTheFirstTrackAtThePicture)
{
    server.route("POST", "/api/saveFile", FakeAnswer::json(QByteArray(R"({"ok":1})")));
    const QString pic = file(QStringLiteral("pic.jpg"), "JPG");
    // The extension says nothing about PNG, and the content is just three letters, yet the part is
    // expected as image/png. The type therefore doesn't depend on the file's name.
    const QString merged = file(QStringLiteral("merged.zzq"), "PNG");
    // Mixes a null, a nested list and a number, because each has to become the text of a form
    // field.
    ValueMap fields = jsonObject(R"({"titre":null,"tracks":[{"x":1},{"x":2}],"n":5})");

    EXPECT_EQ(runSync(repo.uploadFichier(pic, fields, merged)), Value(jsonObject(R"({"ok":1})")));
    // Just the first track gains the path; the second stays {"x":2}.
    const QString tracks = R"([{"x":1,"path":"/up/pic.jpg"},{"x":2}])";
    // The task worked on its own copy.
    EXPECT_EQ(fields.value("tracks"), Value(parseJson(R"([{"x":1},{"x":2}])")));
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[0].path, "/api/fichier/uploadAll");
    // Fields keep the order of the map, and the null titre becomes an empty text. With no title to
    // use, the file part carries the name on disk, merged.zzq.
    EXPECT_EQ(describe(server.lastRequest().parts),
              QStringList({"titre=", "tracks=" + tracks, "n=5", "file:merged.zzq:image/png:PNG"}));

    // A title that is set replaces the disk name, so the same file now goes out as "Schema".
    ValueMap titled = jsonObject(R"({"titre":"Schema","tracks":[{}]})");
    runSync(repo.uploadFichier(pic, titled, merged));
    EXPECT_EQ(describe(server.lastRequest().parts).last(), "file:Schema:image/png:PNG");
}

// Guards the lifetime of the fields map: an upload must not depend on the caller's map once the
// call has returned its task.
TEST_F(FichierRepositoryTest, TheCallersMapMayGoBeforeTheUploadEnds)
{
    server.route("POST", "/api/saveFile", FakeAnswer::json(QByteArray("{}")));
    server.route("POST", "/api/process_detail_fichier/upload", FakeAnswer::json(QByteArray("{}")));
    server.route("POST", "/api/fichier/upload_asset", FakeAnswer::json(QByteArray("{}")));
    const QString pic = file(QStringLiteral("pic.jpg"), "JPG");
    const QString merged = file(QStringLiteral("merged.png"), "PNG");
    // QCoro tasks start running when the function is called and stop at the first wait. The vector
    // keeps all three suspended while the block that owns the maps ends.
    std::vector<QCoro::Task<Value>> tasks;
    {
        // Each task is waiting for its picture upload when its map goes.
        ValueMap a = jsonObject(R"({"tracks":[{}]})");
        // Each upload gets a map of its own, so a change made by one could not make another one
        // pass.
        ValueMap b = a;
        ValueMap c = a;
        tasks.push_back(repo.uploadFichier(pic, a, merged));
        tasks.push_back(
                repo.uploadProcessFichier(pic, b, merged, FichierRepository::kDrawingWithTracks));
        tasks.push_back(repo.uploadAssetFichier(pic, c));
    }
    // Tasks can't be copied, hence the move. Waiting here lets the uploads go on to their second
    // request, after a, b and c are destroyed.
    for (auto &task : tasks)
        runSync(std::move(task));
    const QStringList paths
            = {"/api/saveFile", "/api/process_detail_fichier/upload", "/api/fichier/upload_asset"};
    for (const QString &path : paths) {
        // The three uploads overlap, so the requests are looked up by path instead of relying on
        // their order or on lastRequest().
        const QList<RecordedRequest> sent = server.requestsTo(path);
        ASSERT_EQ(sent.size(), 1) << path.toStdString();
        EXPECT_TRUE(describe(sent[0].parts).contains(R"(tracks=[{"path":"/up/pic.jpg"}])"))
                << path.toStdString();
    }
}

// The payload error is raised after the first request, so the picture has already been stored by
// then while nothing goes to saveFile.
TEST_F(FichierRepositoryTest, DrawingWithoutFirstTrackFailsAfterThePictureUpload)
{
    server.route("POST", "/api/saveFile", FakeAnswer::json(QByteArray("{}")));
    const QString pic = file(QStringLiteral("pic.jpg"), "JPG");
    // The three ways to lack a usable first track: an empty list, no tracks key at all, and a
    // first item that is a number instead of an object.
    for (const char *json : {R"({"tracks":[]})", R"({})", R"({"tracks":[1]})"}) {
        SCOPED_TRACE(json);
        // Without clearing, the count below would include the picture uploads of the earlier
        // payloads.
        server.clearRequests();
        ValueMap fields = jsonObject(json);
        EXPECT_THROW(runSync(repo.uploadFichier(pic, fields, pic)), FichierPayloadError);
        ASSERT_EQ(server.requests().size(), 1);
        EXPECT_EQ(server.lastRequest().path, "/api/fichier/uploadAll");
    }
}

// Kind 5 is sent as a recording with no picture step, and kind 3 sends nothing at all.
TEST_F(FichierRepositoryTest, RecordingsAndOtherKinds)
{
    server.route("POST", "/api/process_detail_fichier/upload",
                 FakeAnswer::json(QByteArray("null")));
    const QString voice = file(QStringLiteral("voice"), "AAC");
    ValueMap fields = jsonObject(R"({"titre":7,"tracks":[{"x":1}]})");
    EXPECT_TRUE(runSync(repo.uploadProcessFichier(QString(), fields, voice, 5)).isNull());
    ASSERT_EQ(server.requests().size(), 1); // no picture upload
    // The number 7 is sent as text but does not name the file, which stays "voice". The track goes
    // out without a path, since no picture was uploaded.
    EXPECT_EQ(describe(server.lastRequest().parts),
              QStringList({"titre=7", R"(tracks=[{"x":1}])", "blob:voice:audio/mp4:AAC"}));
    EXPECT_TRUE(fields.value("tracks").isList()); // untouched

    server.clearRequests();
    // The null result is the same as for the recording above, so the empty request list is what
    // shows that this kind was not sent.
    EXPECT_TRUE(runSync(repo.uploadProcessFichier(QString(), fields, voice, 3)).isNull());
    EXPECT_TRUE(server.requests().isEmpty());

    server.route("POST", "/api/process_detail_fichier/recorder/update",
                 FakeAnswer::json(QByteArray(R"({"id":3})")));
    EXPECT_EQ(runSync(repo.updateRecorder(jsonObject(R"({"id":3})"), voice)),
              Value(jsonObject(R"({"id":3})")));
    EXPECT_EQ(describe(server.lastRequest().parts),
              QStringList({"id=3", "blob:voice:audio/mp4:AAC"}));
    // An object is the expected shape here, so even an empty list is refused.
    server.route("POST", "/api/process_detail_fichier/recorder/update",
                 FakeAnswer::json(QByteArray("[]")));
    EXPECT_THROW(runSync(repo.updateRecorder({}, voice)), AnswerShapeError);
}

// No picture is passed, so the track keeps the path it came with. The file part is named after
// titre, "T", and not m.png.
TEST_F(FichierRepositoryTest, ProcessFileUpdateSendsTracksAsText)
{
    server.route("POST", "/api/process_detail_fichier/update", FakeAnswer::json(QByteArray("{}")));
    const QString merged = file(QStringLiteral("m.png"), "PNG");
    runSync(repo.updateProcessFichier(
            jsonObject(R"({"id":2,"tracks":[{"path":"/a"}],"titre":"T"})"), merged));
    EXPECT_EQ(
            describe(server.lastRequest().parts),
            QStringList({"id=2", R"(tracks=[{"path":"/a"}])", "titre=T", "file:T:image/png:PNG"}));
}

// The same upload is made with and without a survey. With one, a third request stores the new
// asset's id as the captured value, and the result combines both answers.
TEST_F(FichierRepositoryTest, AssetUploadWithAndWithoutReading)
{
    server.route("POST", "/api/fichier/upload_asset",
                 FakeAnswer::json(QByteArray(R"({"id":900,"path":"/asset"})")));
    server.route("POST", "/api/equipment/releves/set-captured-value",
                 FakeAnswer::json(
                         QByteArray(R"({"value":"900","savedValue":{"histories":[{"id":1}]}})")));
    const QString pic = file(QStringLiteral("pic.jpg"), "JPG");

    ValueMap fields = jsonObject(R"({"titre":"D","mergedFile":"data:png","tracks":[{}]})");
    const Value plain = runSync(repo.uploadAssetFichier(pic, fields));
    EXPECT_EQ(plain, Value(jsonObject(R"({"id":900,"path":"/asset"})")));
    // The mergedFile field is sent under the name merged_png, and upload_type is put ahead of the
    // caller's fields.
    EXPECT_EQ(describe(server.lastRequest().parts),
              QStringList({"upload_type=3", "titre=D", "merged_png=data:png",
                           R"(tracks=[{"path":"/up/pic.jpg"}])"}));

    server.clearRequests();
    ValueMap again = jsonObject(R"({"titre":"D","mergedFile":"data:png","tracks":[{}]})");
    const Value enriched = runSync(repo.uploadAssetFichier(pic, again, reading(), "false", 31, 32));
    // The asset's id and path are kept, value is added, and histories is lifted out of savedValue
    // to the top level.
    EXPECT_EQ(enriched, Value(jsonObject(R"({"id":900,"path":"/asset","value":"900",
                                     "histories":[{"id":1}]})")));
    ASSERT_EQ(server.requests().size(), 3);
    // With a survey the tracks travel under image_drawing_track instead of tracks. Index 1 is the
    // asset request, between the picture and the captured value.
    EXPECT_EQ(describe(server.requests()[1].parts).last(),
              R"(image_drawing_track=[{"path":"/up/pic.jpg"}])");
    const RecordedRequest &set = server.lastRequest();
    EXPECT_EQ(set.rawQuery, "autoRefresh=false");
    // The asset id 900 arrives as the text "900", and the last two arguments, 31 and 32, become
    // the activity ids. The "false" argument goes into the query, not into this body.
    EXPECT_EQ(set.body,
              R"({"equipmentId":4,"id":11,"inputType":14,"value":"900",)"
              R"("activiteInstanceId":31,"objectActiviteId":32})");
}

// An absent value is still sent, as an explicit null, whereas the two activity ids are left out of
// the body when they are not given.
TEST_F(FichierRepositoryTest, CapturedValueAndImageUpload)
{
    server.route("POST", "/api/equipment/releves/set-captured-value",
                 FakeAnswer::json(QByteArray("{}")));
    runSync(repo.setCapturedValue(std::nullopt, reading(), "true"));
    EXPECT_EQ(server.lastRequest().body,
              R"({"equipmentId":4,"id":11,"inputType":14,"value":null})");

    server.route("POST", "/api/image/upload", FakeAnswer::json(QByteArray("null")));
    const QString pic = file(QStringLiteral("photo.bin"), "IMG");
    // The content type comes from the caller, so photo.bin is sent as image/webp whatever its
    // extension suggests.
    EXPECT_TRUE(runSync(repo.uploadImage(pic, "image/webp")).isNull());
    EXPECT_EQ(describe(server.lastRequest().parts), QStringList({"file:photo.bin:image/webp:IMG"}));
}
