#pragma once

// Moves files between the client and the server: pictures and drawings of form elements, routine
// cells and readings, audio recordings, plain image uploads, and the lookup and deletion of stored
// files. A drawing travels as a picture plus its tracks as JSON text, the first track pointing to
// the picture uploaded first.

#include "config/api_client.h"
#include "core/value.h"
#include "models/activity/survey.h"

#include <QCoro/QCoroTask>

#include <QString>

#include <optional>
#include <stdexcept>

namespace tarvik {

class ApiClient;

// A form that cannot be built from what the caller gave (no file, no first drawing track).
class FichierPayloadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class FichierRepository
{
public:
    explicit FichierRepository(ApiClient &api) : m_api(api) { }
    // The payload kinds of `buildPayload`.
    static constexpr int kDrawingWithTracks = 1;
    static constexpr int kAudioRecording = 5;

    // True for status 200, false for any other success status.
    QCoro::Task<bool> deleteFile(qint64 fileId);
    QCoro::Task<Value> getFileById(qint64 fileId);
    // The stored "path" of the uploaded file (null when the server gave none).
    QCoro::Task<Value> uploadAll(QString file);

    // Uploads the picture, points the first of `fields`' "tracks" at it (in the task's own copy:
    // the caller's map is not changed), then posts the drawing. With a reading, the reading's
    // captured value becomes the new asset and the answer gains that reading's "value" and
    // "histories".
    QCoro::Task<Value> uploadAssetFichier(QString file, ValueMap fields,
                                          std::optional<Survey> reading = std::nullopt,
                                          QString autoRefresh = QStringLiteral("true"),
                                          std::optional<qint64> activityInstanceId = std::nullopt,
                                          std::optional<qint64> activityObjectId = std::nullopt);
    // A null value clears the reading.
    QCoro::Task<Value> setCapturedValue(std::optional<QString> value, Survey reading,
                                        QString autoRefresh,
                                        std::optional<qint64> activityInstanceId = std::nullopt,
                                        std::optional<qint64> activityObjectId = std::nullopt);
    QCoro::Task<Value> uploadImage(QString file, QString contentType);

    QCoro::Task<Value> uploadFichier(QString firstFile, ValueMap fields, QString secondFile);
    // Null, without a request, for a kind that makes no form.
    QCoro::Task<Value> uploadProcessFichier(QString firstFile, ValueMap fields, QString secondFile,
                                            int kind);
    // Null or an object.
    QCoro::Task<Value> updateRecorder(ValueMap fields, QString file);
    QCoro::Task<Value> updateProcessFichier(ValueMap fields, QString file);
    // Null or a list.
    QCoro::Task<Value> getProcessFichier(qint64 processId, qint64 stepOrder, qint64 elementId);

    // The form of a drawing (kind 1: uploads `firstFile` first, and sends `fields`' "tracks" as
    // JSON text whose first track holds the uploaded path) or of a recording (kind 5); none for
    // another kind.
    QCoro::Task<std::optional<MultipartForm>> buildPayload(QString firstFile, ValueMap fields,
                                                           QString secondFile, int kind);

private:
    ApiClient &m_api;
};

} // namespace tarvik
