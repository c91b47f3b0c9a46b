/*
 * Builds multipart forms from local files and field maps, posts them and hands back the server's
 * answer, mostly as an unparsed Value. A drawing takes two steps: uploadAll stores the picture and
 * gives its path, which setFirstTrackPath writes into the first track before the tracks are turned
 * into JSON text and sent. buildPayload does this for uploadFichier and uploadProcessFichier, and
 * also makes the recording form for updateRecorder. uploadAssetFichier makes its own form and may
 * follow it with setCapturedValue, which links the new asset to a reading. Nothing is kept between
 * calls.
 */
#include "repositories/fichier_repository.h"

#include "core/json.h"
#include "repositories/answer_shapes.h"

#include <QMimeDatabase>

namespace tarvik {

namespace {

constexpr qint64 kUploadType = 3;
constexpr qint64 kDrawingInputType = 14;

// The last segment of a path, whichever separator the platform uses.
QString fileBaseName(const QString &path)
{
    // With no separator both searches give -1, so the whole path is kept. For a/b\c.png they give
    // 1 and 3, so the cut falls at 3 and leaves c.png.
    const qsizetype cut
            = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

// The content type of the path's extension, or `fallback` when the extension is unknown.
QString contentTypeOf(const QString &path, const QString &fallback)
{
    // Folders are cut off first, so the dot in v1.2/scan is not taken for an extension. That path
    // gets the fallback, and so does a name that ends in its dot.
    const QString name = fileBaseName(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == name.size() - 1)
        return fallback;
    static const QMimeDatabase db;
    // The stem is replaced by x so that only the last extension counts: CMakeLists.txt is looked
    // up as x.txt and cannot match a rule for its full name. An unknown extension gives an empty
    // list.
    const QList<QMimeType> types = db.mimeTypesForFileName(QStringLiteral("x") + name.mid(dot));
    return types.isEmpty() ? fallback : types.first().name();
}

// The part's file name: the title when the caller gave one as text, else the base name.
QString partName(const ValueMap &fields, const QString &path)
{
    const Value &title = fields.value("titre");
    return title.isText() ? title.toText() : fileBaseName(path);
}

QString compactJsonText(const Value &v)
{
    return QString::fromUtf8(toJson(v));
}

// The callers are coroutines, so the error reaches their own callers when the task is awaited.
void requireFile(const QString &path)
{
    if (path.isEmpty())
        throw FichierPayloadError("No file to upload");
}

// Points the first drawing track at the uploaded picture.
void setFirstTrackPath(ValueMap &fields, const Value &path)
{
    // The tests run in this order because first() may not be called on an empty list. tracks must
    // still be a list here, not yet JSON text.
    Value *tracks = fields.find("tracks");
    if (!tracks || !tracks->isList() || tracks->toList().isEmpty()
        || !tracks->toList().first().isMap())
        throw FichierPayloadError("The drawing has no first track");
    tracks->list().first().map().insert("path", path);
}

// Makes one part for each entry. Nested tracks have to be turned into text beforehand, as
// buildPayload does for drawings.
MultipartForm formOf(const ValueMap &fields)
{
    MultipartForm form;
    for (const auto &[key, value] : fields)
        form.addField(key.toString(), value);
    return form;
}

} // namespace

QCoro::Task<bool> FichierRepository::deleteFile(qint64 fileId)
{
    const ApiResponse response
            = co_await m_api.del(QStringLiteral("/api/fichier/delete/") + QString::number(fileId));
    co_return response.status == 200;
}

QCoro::Task<Value> FichierRepository::getFileById(qint64 fileId)
{
    const ApiResponse response
            = co_await m_api.get(QStringLiteral("/api/fichier/get/") + QString::number(fileId));
    co_return response.data;
}

QCoro::Task<Value> FichierRepository::uploadAll(QString file)
{
    requireFile(file);
    MultipartForm form;
    form.addField(QStringLiteral("upload_type"), kUploadType);
    form.addFile({QStringLiteral("file_img"), file, fileBaseName(file),
                  contentTypeOf(file, QStringLiteral("application/octet-stream"))});
    const ApiResponse response
            = co_await m_api.post(QStringLiteral("/api/fichier/uploadAll"), std::move(form));
    // The answer is a list, and as one file was sent only its first entry is read.
    const ValueList &stored = answer::list(response.data);
    if (stored.isEmpty())
        throw AnswerShapeError("The server's answer lists no uploaded file");
    co_return answer::object(stored.first()).value("path");
}

QCoro::Task<Value> FichierRepository::uploadAssetFichier(QString file, ValueMap fields,
                                                         std::optional<Survey> reading,
                                                         QString autoRefresh,
                                                         std::optional<qint64> activityInstanceId,
                                                         std::optional<qint64> activityObjectId)
{
    // The path to write into the track comes from the server, so this upload has to finish first.
    const Value path = co_await uploadAll(file);
    setFirstTrackPath(fields, path);

    MultipartForm form;
    form.addField(QStringLiteral("upload_type"), kUploadType);
    form.addField(QStringLiteral("titre"), fields.value("titre"));
    form.addField(QStringLiteral("merged_png"), fields.value("mergedFile"));
    // The same tracks go under a different part name when the drawing is for a reading.
    form.addField(reading ? QStringLiteral("image_drawing_track") : QStringLiteral("tracks"),
                  compactJsonText(fields.value("tracks")));
    const ApiResponse response
            = co_await m_api.post(QStringLiteral("/api/fichier/upload_asset"), std::move(form));
    Value uploaded = response.data;
    if (!reading)
        co_return uploaded;

    const Value &assetId = answer::object(uploaded).value("id");
    if (assetId.isNull())
        throw AnswerShapeError("The server's answer has no \"id\"");
    const Value captured = co_await setCapturedValue(assetId.textForm(), std::move(*reading),
                                                     std::move(autoRefresh), activityInstanceId,
                                                     activityObjectId);
    // assetId was read from this same map, so it must not be used once the inserts begin. The
    // histories lie one level deeper in the answer, under savedValue.
    ValueMap &enriched = uploaded.map();
    enriched.insert("value", captured["value"]);
    enriched.insert("histories", captured["savedValue"]["histories"]);
    co_return uploaded;
}

QCoro::Task<Value> FichierRepository::setCapturedValue(std::optional<QString> value, Survey reading,
                                                       QString autoRefresh,
                                                       std::optional<qint64> activityInstanceId,
                                                       std::optional<qint64> activityObjectId)
{
    ValueMap body;
    body.insert("equipmentId", reading.equipmentId ? Value(*reading.equipmentId) : Value());
    body.insert("id", reading.id);
    body.insert("inputType", kDrawingInputType);
    body.insert("value", value ? Value(*value) : Value());
    // An object id without an instance id is ignored. With instance 8 and no object id,
    // activiteInstanceId is 8 and objectActiviteId is sent as null; with neither, both keys are
    // left out.
    if (activityInstanceId) {
        body.insert("activiteInstanceId", *activityInstanceId);
        body.insert("objectActiviteId", activityObjectId ? Value(*activityObjectId) : Value());
    }
    const ApiResponse response = co_await m_api.post(
            QStringLiteral("/api/equipment/releves/set-captured-value?autoRefresh=")
                    + encodeQueryValue(autoRefresh),
            Value(std::move(body)));
    co_return response.data;
}

QCoro::Task<Value> FichierRepository::uploadImage(QString file, QString contentType)
{
    requireFile(file);
    MultipartForm form;
    form.addFile({QStringLiteral("file"), file, fileBaseName(file), std::move(contentType)});
    const ApiResponse response
            = co_await m_api.post(QStringLiteral("/api/image/upload"), std::move(form));
    co_return response.data;
}

QCoro::Task<std::optional<MultipartForm>>
FichierRepository::buildPayload(QString firstFile, ValueMap fields, QString secondFile, int kind)
{
    if (kind == kDrawingWithTracks) {
        // Both paths are checked before the upload, so a missing second file fails before anything
        // has been sent.
        requireFile(firstFile);
        requireFile(secondFile);
        const Value path = co_await uploadAll(firstFile);
        setFirstTrackPath(fields, path);
        // This has to follow setFirstTrackPath, which throws if tracks is already text.
        fields.insert("tracks", compactJsonText(fields.value("tracks")));
        MultipartForm form = formOf(fields);
        form.addFile({QStringLiteral("file"), secondFile, partName(fields, secondFile),
                      contentTypeOf(secondFile, QStringLiteral("image/png"))});
        co_return form;
    }
    if (kind == kAudioRecording) {
        // firstFile plays no part for a recording, which is why updateRecorder can pass an empty
        // one.
        requireFile(secondFile);
        MultipartForm form = formOf(fields);
        form.addFile({QStringLiteral("blob"), secondFile, partName(fields, secondFile),
                      contentTypeOf(secondFile, QStringLiteral("audio/mp4"))});
        co_return form;
    }
    co_return std::nullopt;
}

QCoro::Task<Value> FichierRepository::uploadFichier(QString firstFile, ValueMap fields,
                                                    QString secondFile)
{
    // For this kind buildPayload either throws or returns a form, so form can be dereferenced
    // without a test.
    std::optional<MultipartForm> form = co_await buildPayload(
            std::move(firstFile), std::move(fields), std::move(secondFile), kDrawingWithTracks);
    const ApiResponse response
            = co_await m_api.post(QStringLiteral("/api/saveFile"), std::move(*form));
    co_return response.data;
}

QCoro::Task<Value> FichierRepository::uploadProcessFichier(QString firstFile, ValueMap fields,
                                                           QString secondFile, int kind)
{
    std::optional<MultipartForm> form = co_await buildPayload(
            std::move(firstFile), std::move(fields), std::move(secondFile), kind);
    // kind comes from the caller here, so an empty result is possible, unlike in uploadFichier.
    if (!form)
        co_return Value();
    const ApiResponse response = co_await m_api.post(
            QStringLiteral("/api/process_detail_fichier/upload"), std::move(*form));
    co_return response.data;
}

QCoro::Task<Value> FichierRepository::updateRecorder(ValueMap fields, QString file)
{
    std::optional<MultipartForm> form
            = co_await buildPayload(QString(), std::move(fields), std::move(file), kAudioRecording);
    const ApiResponse response = co_await m_api.post(
            QStringLiteral("/api/process_detail_fichier/recorder/update"), std::move(*form));
    if (response.data.isNull())
        co_return Value();
    co_return Value(answer::object(response.data));
}

QCoro::Task<Value> FichierRepository::updateProcessFichier(ValueMap fields, QString file)
{
    requireFile(file);
    // Unlike in buildPayload, no picture is uploaded first and the first track keeps the path it
    // came with. The test keeps a tracks part from being added when the caller gave none.
    if (fields.contains("tracks"))
        fields.insert("tracks", compactJsonText(fields.value("tracks")));
    MultipartForm form = formOf(fields);
    form.addFile({QStringLiteral("file"), file, partName(fields, file),
                  contentTypeOf(file, QStringLiteral("image/png"))});
    const ApiResponse response = co_await m_api.post(
            QStringLiteral("/api/process_detail_fichier/update"), std::move(form));
    co_return response.data;
}

QCoro::Task<Value> FichierRepository::getProcessFichier(qint64 processId, qint64 stepOrder,
                                                        qint64 elementId)
{
    // The three ids become path segments in this order: process 5, step 2 and element 9 give
    // /api/process_detail_fichier/fetch/5/2/9.
    const ApiResponse response = co_await m_api.get(
            QStringLiteral("/api/process_detail_fichier/fetch/") + QString::number(processId)
            + QLatin1Char('/') + QString::number(stepOrder) + QLatin1Char('/')
            + QString::number(elementId));
    if (response.data.isNull())
        co_return Value();
    co_return Value(answer::list(response.data));
}

} // namespace tarvik
