#pragma once

// Uploaded files and pictures of readings.

#include "models/activity/observation.h"
#include "models/document/document.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class ApiClient;

class AssetRepository
{
public:
    explicit AssetRepository(ApiClient &api) : m_api(api) { }
    // The file goes under its base name, its type taken from the extension.
    QCoro::Task<Asset> uploadAsset(QString filePath);
    QCoro::Task<Picture> uploadImage(QString filePath);
    // Gives back `assetId`; the answer is not read.
    QCoro::Task<qint64> removeFile(qint64 assetId);

private:
    ApiClient &m_api;
};

} // namespace tarvik
