#pragma once

// Taking photos on the desktop: the camera page (cameras of the machine, a resolution, a live
// preview, switching, the shot) and the camera button that opens it and hands the picture on.

#include "platform/camera.h"
#include "platform/subscription.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tarvik {

inline constexpr const char *kCameraShutterName = "cameraShutter";
inline constexpr const char *kCameraPlainName = "cameraPlain";

class Navigator;
class RoundButton;

// Downscales the picture file at a path (the image utilities' resize); gives the file to use.
using PictureResize = std::function<QCoro::Task<QString>(QString path)>;

class CameraWindow : public QWidget
{
    Q_OBJECT

public:
    // Without a camera service the page says that the machine has no camera.
    CameraWindow(CameraService *camera, Navigator &navigator,
                 std::function<void(const QString &path)> onPicture, QWidget *parent = nullptr);
    ~CameraWindow() override;

    QCoro::Task<void> fetchCameras();
    QCoro::Task<void> initializeCamera();
    QCoro::Task<void> disposeCurrentCamera();
    QCoro::Task<void> switchCamera();
    QCoro::Task<void> onResolutionChange(ResolutionPreset preset);
    QCoro::Task<void> takePicture();
    // The back arrow: closes the page unless the first start of the camera is still running.
    void requestBack();

    QString cameraInfo() const { return m_cameraInfo; }
    bool loading() const { return m_loading; }
    const QList<CameraDescription> &cameras() const { return m_cameras; }
    int cameraIndex() const { return m_cameraIndex; }
    int cameraId() const { return m_cameraId; }
    bool initialised() const { return m_initialised; }
    std::optional<QSizeF> previewSize() const { return m_previewSize; }
    const MediaSettings &mediaSettings() const { return m_settings; }
    // What the page shows.
    QLabel *infoLabel() const { return m_info; }
    QLabel *noteLabel() const { return m_note; }
    QPushButton *recheckButton() const { return m_recheck; }
    QComboBox *resolutionChoice() const { return m_resolution; }
    QCheckBox *cameraSwitch() const { return m_switch; }
    RoundButton *shutterButton() const { return m_shutter; }
    RoundButton *switchCameraButton() const { return m_switchCamera; }
    QWidget *preview() const { return m_preview; }
    QLabel *sizeLabel() const { return m_size; }

    // The camera's name up to its first "<", without surrounding spaces.
    static QString displayName(const QString &name);
    static const QList<ResolutionPreset> &presets();
    static QString presetKey(ResolutionPreset preset);

private:
    QCoro::Task<void> start();
    void onCameraError();
    void refresh();
    void dropPreview();

    CameraService *m_camera;
    Navigator &m_navigator;
    std::function<void(const QString &)> m_onPicture;
    QString m_cameraInfo;
    bool m_loading = true;
    bool m_listed = false; // a listing has ended
    bool m_popped = false;
    QList<CameraDescription> m_cameras;
    int m_cameraIndex = 0;
    int m_cameraId = -1;
    bool m_initialised = false;
    std::optional<QSizeF> m_previewSize;
    MediaSettings m_settings;
    Subscription m_errorSubscription;
    Subscription m_closingSubscription;

    QLabel *m_info;
    QLabel *m_note;
    QPushButton *m_recheck;
    QWidget *m_controls;
    QComboBox *m_resolution;
    QCheckBox *m_switch;
    RoundButton *m_shutter;
    RoundButton *m_switchCamera;
    QWidget *m_previewHolder;
    QPointer<QWidget> m_preview;
    int m_previewOf = -1;
    QLabel *m_size;
};

// The camera button: opens the camera page and gives the picture to `onPicture`, downscaled
// first when `resize` is true.
class CameraCus : public QWidget
{
    Q_OBJECT

public:
    struct Params
    {
        std::optional<double> size{}; // 50, plain style
        QChar icon{}; // the camera glyph when null
        QWidget *iconView = nullptr; // taken; replaces the plain icon
        std::optional<bool> disabled{};
        std::optional<bool> resize{};
        std::function<void(const QString &file)> onPicture{};
        bool outlined = false;
    };

    struct Services
    {
        CameraService *camera = nullptr;
        Navigator &navigator;
        PictureResize resize = {};
    };

    CameraCus(Services services, Params params, QWidget *parent = nullptr);

    bool disabled() const { return m_params.disabled.value_or(false); }
    QWidget *pressable() const { return m_pressable; }
    // Opens the camera page, unless disabled.
    void press();

private:
    QCoro::Task<void> deliver(QString path);

    Services m_services;
    Params m_params;
    QWidget *m_pressable = nullptr;
};

} // namespace tarvik
