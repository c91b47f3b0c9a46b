#pragma once

// Uploaded files and pictures of readings.

#include "models/activity/observation.h"
#include "models/document/document.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class AssetRepository
{
public:
    // The file goes under its base name, its type taken from the extension.
    QCoro::Task<Asset> uploadAsset(QString filePath);
    QCoro::Task<Picture> uploadImage(QString filePath);
    // Gives back `assetId`; the answer is not read.
    QCoro::Task<qint64> removeFile(qint64 assetId);
};

} // namespace tarvik
