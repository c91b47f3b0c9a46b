#pragma once

#include "platform/camera.h"

#include <QObject>
#include <QSize>

#include <map>
#include <memory>

namespace tarvik::plugins {

// The largest picture size that a preset allows (`max`: no bound).
QSize presetBound(ResolutionPreset preset);

// Index of the resolution to use for a preset: the largest one within the preset's bound, or
// the smallest when none is within it; -1 for an empty list.
qsizetype chooseResolution(const QList<QSize> &available, ResolutionPreset preset);

// Over Qt Multimedia's cameras; pictures are JPEG files in the temporary folder.
class CameraPlugin final : public CameraService
{
public:
    CameraPlugin();
    ~CameraPlugin() override;

    QCoro::Task<QList<CameraDescription>> availableCameras() override;
    QCoro::Task<int> create(CameraDescription camera, MediaSettings settings) override;
    QCoro::Task<QSizeF> initialize(int cameraId) override;
    Subscription onError(int cameraId,
                         std::function<void(const PlatformError &)> listener) override;
    Subscription onClosing(int cameraId, std::function<void()> listener) override;
    QWidget *createPreview(int cameraId, QWidget *parent) override;
    QCoro::Task<QString> takePicture(int cameraId) override;
    QCoro::Task<void> dispose(int cameraId) override;

private:
    struct Slot;
    Slot &slot(int cameraId);
    void checkDevices();

    int m_nextId = 1;
    std::map<int, std::unique_ptr<Slot>> m_cameras;
    QObject m_context;
    bool m_watchingDevices = false;
};

} // namespace tarvik::plugins
