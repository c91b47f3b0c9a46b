/*
 * Uploads files and pictures through one shared multipart request and deletes them by id.
 */
#include "repositories/asset_repository.h"

#include "config/api_client.h"
#include "repositories/answer_shapes.h"

namespace tarvik {

namespace {

// Path and file name are taken by value so that they stay alive in the coroutine while the upload
// runs. Both kinds of upload differ only in the path and in the model that reads the answer.
QCoro::Task<Value> upload(ApiClient &api, QString path, QString filePath)
{
    MultipartForm form;
    form.addFile({QStringLiteral("file"), std::move(filePath), QString(), QString()});
    QCoro::Task<ApiResponse> call = api.post(path, std::move(form));
    const ApiResponse response = co_await call;
    co_return response.data;
}

} // namespace

QCoro::Task<Asset> AssetRepository::uploadAsset(QString filePath)
{
    QCoro::Task<Value> call
            = upload(m_api, QStringLiteral("/api/v3/asset/upload"), std::move(filePath));
    // Kept in a variable because answer::object() gives a reference into it.
    const Value body = co_await call;
    co_return Asset::fromJson(answer::object(body));
}

QCoro::Task<Picture> AssetRepository::uploadImage(QString filePath)
{
    QCoro::Task<Value> call
            = upload(m_api, QStringLiteral("/api/v3/asset/upload_image"), std::move(filePath));
    const Value body = co_await call;
    co_return Picture::fromJson(answer::object(body));
}

QCoro::Task<qint64> AssetRepository::removeFile(qint64 assetId)
{
    QCoro::Task<ApiResponse> call
            = m_api.del(QStringLiteral("/api/v3/asset/delete/") + QString::number(assetId));
    // A failed deletion throws here, so the id is returned only after a request that succeeded.
    co_await call;
    co_return assetId;
}

} // namespace tarvik
