/*
 * Runs cameras through Qt Multimedia and hands them out as integer ids. create() picks a device
 * and format and stores a Slot in m_cameras; initialize() then starts that camera, and
 * takePicture() needs it ready for capture. Both turn signals into a future through Completion and
 * suspend until one of them answers. dispose() erases the Slot, which destroys the Qt objects and
 * thereby fails requests still waiting on them. A change in the connected devices reaches the
 * closing listeners through checkDevices().
 */
#include "camera/camera_plugin.h"

#include "common/completion.h"

#include <QCamera>
#include <QCameraDevice>
#include <QDateTime>
#include <QDir>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QVideoWidget>

namespace tarvik::plugins {

// The default-constructed QSize returned for max is invalid, and chooseResolution() takes an
// invalid bound as none.
QSize presetBound(ResolutionPreset preset)
{
    switch (preset) {
    case ResolutionPreset::low:
        return {320, 240};
    case ResolutionPreset::medium:
        return {720, 480};
    case ResolutionPreset::high:
        return {1280, 720};
    case ResolutionPreset::veryHigh:
        return {1920, 1080};
    case ResolutionPreset::ultraHigh:
        return {3840, 2160};
    case ResolutionPreset::max:
        break;
    }
    return {};
}

// One pass tracks the largest size within the bound and, as a fallback, the smallest size overall.
// With 640x480, 1280x720 and 1920x1080, medium (720x480) gives index 0 and high gives 1; low fits
// none of them and falls back to index 0. Strict comparisons keep the first of equal areas.
qsizetype chooseResolution(const QList<QSize> &available, ResolutionPreset preset)
{
    const QSize bound = presetBound(preset);
    const auto area = [](const QSize &s) {
        return qint64(s.width()) * s.height();
    };
    qsizetype best = -1;
    qsizetype smallest = -1;
    for (qsizetype i = 0; i < available.size(); ++i) {
        const QSize size = available[i];
        if (smallest < 0 || area(size) < area(available[smallest]))
            smallest = i;
        const bool within = !bound.isValid()
                || (size.width() <= bound.width() && size.height() <= bound.height());
        if (within && (best < 0 || area(size) > area(available[best])))
            best = i;
    }
    return best >= 0 ? best : smallest;
}

namespace {

PlatformError cameraError(const QString &code, const QString &description)
{
    return PlatformError(code, description);
}

QString codeOf(QImageCapture::Error error)
{
    switch (error) {
    case QImageCapture::NotReadyError:
        return QStringLiteral("notReady");
    case QImageCapture::ResourceError:
        return QStringLiteral("resource");
    case QImageCapture::OutOfSpaceError:
        return QStringLiteral("outOfSpace");
    case QImageCapture::NotSupportedFeatureError:
        return QStringLiteral("notSupported");
    case QImageCapture::FormatError:
        return QStringLiteral("format");
    case QImageCapture::NoError:
        break;
    }
    return QStringLiteral("unknown");
}

} // namespace

// What one camera id stands for. The members are destroyed in reverse order, so the session goes
// before the camera and capture it refers to, and the listener lists outlast both.
struct CameraPlugin::Slot
{
    QByteArray deviceId;
    Listeners<const PlatformError &> errors;
    Listeners<> closing;
    QCamera camera;
    QImageCapture capture;
    QMediaCaptureSession session;
    QPointer<QVideoWidget> preview;

    explicit Slot(const QCameraDevice &device) : deviceId(device.id()), camera(device)
    {
        session.setCamera(&camera);
        session.setImageCapture(&capture);
    }
    ~Slot()
    {
        session.setVideoOutput(nullptr);
        camera.stop();
    }
};

CameraPlugin::CameraPlugin() = default;
CameraPlugin::~CameraPlugin() = default;

// Throws unknownCamera for an id that was not created or is already disposed. The reference holds
// only until dispose(), so it must not be used after a co_await.
CameraPlugin::Slot &CameraPlugin::slot(int cameraId)
{
    const auto it = m_cameras.find(cameraId);
    if (it == m_cameras.end())
        throw cameraError(QStringLiteral("unknownCamera"),
                          QStringLiteral("no camera %1 was created").arg(cameraId));
    return *it->second;
}

// Compares by device id. A vanished camera stays in m_cameras until dispose(), so its listeners
// are told again at the next device change.
void CameraPlugin::checkDevices()
{
    QList<QByteArray> present;
    for (const QCameraDevice &device : QMediaDevices::videoInputs())
        present.append(device.id());
    // A listener may dispose cameras: look each one up again.
    std::vector<int> gone;
    for (const auto &[id, camera] : m_cameras) {
        if (!present.contains(camera->deviceId))
            gone.push_back(id);
    }
    for (int id : gone) {
        if (const auto it = m_cameras.find(id); it != m_cameras.end())
            it->second->closing.notify();
    }
}

QCoro::Task<QList<CameraDescription>> CameraPlugin::availableCameras()
{
    QList<CameraDescription> cameras;
    for (const QCameraDevice &device : QMediaDevices::videoInputs())
        cameras.append({device.description(), device.id()});
    co_return cameras;
}

QCoro::Task<int> CameraPlugin::create(CameraDescription camera, MediaSettings settings)
{
    QCameraDevice chosen;
    for (const QCameraDevice &device : QMediaDevices::videoInputs()) {
        if (device.id() == camera.id)
            chosen = device;
    }
    if (chosen.isNull())
        throw cameraError(QStringLiteral("cameraNotFound"),
                          QStringLiteral("the camera \"%1\" is not connected").arg(camera.name));
    // The first create() that finds its device starts the watch, once for the plugin's life;
    // m_context owns the watcher and ends the connection.
    if (!std::exchange(m_watchingDevices, true)) {
        auto *devices = new QMediaDevices(&m_context);
        QObject::connect(devices, &QMediaDevices::videoInputsChanged, &m_context,
                         [this] { checkDevices(); });
    }

    auto created = std::make_unique<Slot>(chosen);
    // Formats fast enough for the asked frame rate, if the camera has any.
    QList<QCameraFormat> formats;
    for (const QCameraFormat &format : chosen.videoFormats()) {
        if (format.maxFrameRate() >= float(settings.framesPerSecond))
            formats.append(format);
    }
    if (formats.isEmpty())
        formats = chosen.videoFormats();
    // sizes runs parallel to formats, so the index found in one is valid in the other. A camera
    // that lists no formats gives -1 and is left as it is.
    QList<QSize> sizes;
    for (const QCameraFormat &format : formats)
        sizes.append(format.resolution());
    if (const qsizetype index = chooseResolution(sizes, settings.preset); index >= 0)
        created->camera.setCameraFormat(formats[index]);

    const int id = m_nextId++;
    // The Slot stays at its address when the unique_ptr moves into the map, so the handler may
    // keep this pointer; the connection ends with the camera inside it.
    Slot *raw = created.get();
    QObject::connect(&raw->camera, &QCamera::errorOccurred, &raw->camera,
                     [raw](QCamera::Error error, const QString &text) {
                         if (error != QCamera::NoError)
                             raw->errors.notify(PlatformError(QStringLiteral("camera"), text));
                     });
    m_cameras.emplace(id, std::move(created));
    co_return id;
}

QCoro::Task<QSizeF> CameraPlugin::initialize(int cameraId)
{
    Slot &camera = slot(cameraId);
    if (!camera.camera.isActive()) {
        QFuture<void> started;
        {
            // This handle must go at the end of the block, so that only the handlers hold the
            // shared state. When the camera is destroyed, the context and its handlers go too, and
            // the state's end fails the future with "cancelled". A handle kept across the co_await
            // would leave the waiter asleep.
            Completion<void> done;
            auto *context = new QObject(&camera.camera);
            QObject::connect(&camera.camera, &QCamera::activeChanged, context,
                             [done, context](bool active) {
                                 if (!active)
                                     return;
                                 done.succeed();
                                 context->deleteLater();
                             });
            QObject::connect(&camera.camera, &QCamera::errorOccurred, context,
                             [done, context](QCamera::Error, const QString &text) {
                                 done.fail(PlatformError(QStringLiteral("cameraInit"), text));
                                 context->deleteLater();
                             });
            started = done.future();
            camera.camera.start();
            // start() may have activated the camera within the call. If the handler has answered
            // already, this second answer is ignored.
            if (camera.camera.isActive()) {
                done.succeed();
                context->deleteLater();
            }
        }
        co_await started;
    }
    // Looks the id up again, since the camera may have been disposed while this was suspended;
    // that gives unknownCamera in place of a dangling reference.
    co_return QSizeF(slot(cameraId).camera.cameraFormat().resolution());
}

Subscription CameraPlugin::onError(int cameraId,
                                   std::function<void(const PlatformError &)> listener)
{
    return slot(cameraId).errors.add(std::move(listener));
}

Subscription CameraPlugin::onClosing(int cameraId, std::function<void()> listener)
{
    return slot(cameraId).closing.add(std::move(listener));
}

// Returns null for an unknown id where slot() would throw. The session has one video output, so a
// new preview takes the picture from an earlier one.
QWidget *CameraPlugin::createPreview(int cameraId, QWidget *parent)
{
    const auto it = m_cameras.find(cameraId);
    if (it == m_cameras.end())
        return nullptr;
    auto *preview = new QVideoWidget(parent);
    it->second->session.setVideoOutput(preview);
    it->second->preview = preview;
    return preview;
}

QCoro::Task<QString> CameraPlugin::takePicture(int cameraId)
{
    Slot &camera = slot(cameraId);
    if (!camera.capture.isReadyForCapture())
        throw cameraError(QStringLiteral("notReady"), QStringLiteral("the camera is not ready"));
    const QString path = QDir(QDir::tempPath())
                                 .filePath(QStringLiteral("camera_%1.jpg")
                                                   .arg(QDateTime::currentMSecsSinceEpoch()));
    // Answers arrive from the event loop; a refusal comes at once as -1.
    const int request = camera.capture.captureToFile(path);
    if (request < 0)
        throw PlatformError(codeOf(camera.capture.error()), camera.capture.errorString());
    QFuture<QString> saved;
    {
        // Same scoping as in initialize(): only the handlers keep the request alive, so dispose()
        // cancels it.
        Completion<QString> done;
        auto *context = new QObject(&camera.capture);
        QObject::connect(&camera.capture, &QImageCapture::imageSaved, context,
                         [done, context, request](int id, const QString &fileName) {
                             // Captures may overlap, and each handler hears the signals of all of
                             // them.
                             if (id != request)
                                 return;
                             done.succeed(fileName);
                             context->deleteLater();
                         });
        QObject::connect(
                &camera.capture, &QImageCapture::errorOccurred, context,
                [done, context, request](int id, QImageCapture::Error error, const QString &text) {
                    // An error with id -1 names no request, so it fails each one still waiting.
                    if (id != request && id != -1)
                        return;
                    done.fail(PlatformError(codeOf(error), text));
                    context->deleteLater();
                });
        saved = done.future();
    }
    co_return co_await saved;
}

QCoro::Task<void> CameraPlugin::dispose(int cameraId)
{
    // Called for its check: a second dispose() throws instead of passing silently.
    slot(cameraId);
    m_cameras.erase(cameraId);
    co_return;
}

} // namespace tarvik::plugins
