#pragma once

#include "platform/platform_error.h"
#include "platform/subscription.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSizeF>
#include <QString>

class QWidget;

namespace tarvik {

// In the order a resolution choice lists them.
enum class ResolutionPreset { low, medium, high, veryHigh, ultraHigh, max };

struct CameraDescription
{
    QString name; // as the system reports it
    QByteArray id; // the system's own identifier
    bool operator==(const CameraDescription &) const = default;
};

struct MediaSettings
{
    ResolutionPreset preset = ResolutionPreset::medium;
    int framesPerSecond = 15;
    int videoBitrate = 200000;
    int audioBitrate = 32000;
    bool enableAudio = true;
    bool operator==(const MediaSettings &) const = default;
};

// The machine's cameras. A camera is made with `create`, which gives its id (1 and up), and
// lives until `dispose`. Failures throw PlatformError with the camera's error code.
class CameraService
{
public:
    static constexpr const char *serviceKey = "tarvik.camera/1";
    virtual ~CameraService() = default;

    virtual QCoro::Task<QList<CameraDescription>> availableCameras() = 0;
    virtual QCoro::Task<int> create(CameraDescription camera, MediaSettings settings) = 0;
    // Starts the camera; gives the preview's size in pixels.
    virtual QCoro::Task<QSizeF> initialize(int cameraId) = 0;
    // Errors of a running camera, and its closing by the system.
    virtual Subscription onError(int cameraId, std::function<void(const PlatformError &)> listener)
            = 0;
    virtual Subscription onClosing(int cameraId, std::function<void()> listener) = 0;
    // The live picture of the camera as a child of `parent`, which owns it; null for an id
    // that is not a created camera.
    virtual QWidget *createPreview(int cameraId, QWidget *parent) = 0;
    // Gives the path of the picture file written.
    virtual QCoro::Task<QString> takePicture(int cameraId) = 0;
    virtual QCoro::Task<void> dispose(int cameraId) = 0;
};

} // namespace tarvik
