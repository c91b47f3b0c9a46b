/*
 * Runs a page that lists the cameras, previews one of them live and takes a photo, and a button
 * that opens this page and passes the picture on. The page works through coroutines: listing fills
 * the camera list, starting creates, subscribes to and initialises a camera, and stopping releases
 * it. They share the camera id, the initialised flag and the preview size, from which one refresh
 * step derives what the widgets show. The page may be deleted while a coroutine is suspended, so
 * each keeps a weak pointer to it and checks that before touching members again. A picture travels
 * from the shutter to the page's callback, then to the button, which may downscale it before
 * handing it to its owner.
 */
#include "components/shared/camera/camera_window.h"

#include "components/core/tarvik_icons.h"
#include "components/shared/buttons.h"
#include "components/shared/media/media_buttons.h"
#include "components/shared/media/media_look.h"
#include "components/shared/media/viewer_bar.h"
#include "core/async.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/translation_service.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tarvik {

namespace {

// Maps an index onto 0 to count - 1. The second modulo is needed because % keeps the sign in C++:
// with three cameras, 3 gives 0 and -1 gives (-1 + 3) % 3 = 2. An empty list also gives 0, which
// is no valid position there, so callers test for emptiness before indexing.
int wrapIndex(int index, qsizetype count)
{
    if (count <= 0)
        return 0;
    const int n = int(count);
    return ((index % n) + n) % n;
}

// Keeps the preview at the camera's aspect ratio, at most as high as the look allows.
class PreviewHolder final : public QWidget
{
public:
    using QWidget::QWidget;
    // Read on each resize, so dropPreview() sets it to null before it deletes the widget.
    QWidget *child = nullptr;
    double ratio = 16.0 / 9.0;
    int maxHeight = 500;

    // Takes the width from the parent, since the holder's own width is what the layout is still
    // working out. At 16:9 a parent 640 wide gives a height of 360; one 1600 wide would give 900
    // and is capped at maxHeight.
    QSize sizeHint() const override
    {
        const int w = parentWidget() ? parentWidget()->width() : 640;
        const int h = qMin(maxHeight, int(std::lround(w / ratio)));
        return {w, h};
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (!child)
            return;
        // Fits by height first, then by width if that is too wide. A 400 × 500 holder at 16:9
        // would need a width of 889, so the child becomes 400 × 225 and is centred with 137 pixels
        // above it.
        int h = qMin(maxHeight, height());
        int w = int(std::lround(h * ratio));
        if (w > width()) {
            w = width();
            h = int(std::lround(w / ratio));
        }
        child->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
    }
};

} // namespace

// The order matters: a position in this list is also the row in the resolution box, and the
// constructor and refresh() convert between the two by index.
const QList<ResolutionPreset> &CameraWindow::presets()
{
    static const QList<ResolutionPreset> all
            = {ResolutionPreset::low,      ResolutionPreset::medium,    ResolutionPreset::high,
               ResolutionPreset::veryHigh, ResolutionPreset::ultraHigh, ResolutionPreset::max};
    return all;
}

// The max case leaves the switch and shares the final return, which also answers for a value
// outside the enumeration.
QString CameraWindow::presetKey(ResolutionPreset preset)
{
    switch (preset) {
    case ResolutionPreset::low:
        return uiText(u"imageQuality.low");
    case ResolutionPreset::medium:
        return uiText(u"imageQuality.medium");
    case ResolutionPreset::high:
        return uiText(u"imageQuality.high");
    case ResolutionPreset::veryHigh:
        return uiText(u"imageQuality.veryHigh");
    case ResolutionPreset::ultraHigh:
        return uiText(u"imageQuality.ultraHigh");
    case ResolutionPreset::max:
        break;
    }
    return uiText(u"imageQuality.max");
}

QString CameraWindow::displayName(const QString &name)
{
    const qsizetype cut = name.indexOf(QLatin1Char('<'));
    return (cut >= 0 ? name.left(cut) : name).trimmed();
}

// Builds the widgets before the first refresh(), which dereferences them, and starts the camera
// last. A QCoro task runs at once up to its first suspension, so start() may itself reach
// refresh() before the constructor returns.
CameraWindow::CameraWindow(CameraService *camera, Navigator &navigator,
                           std::function<void(const QString &)> onPicture, QWidget *parent)
    : QWidget(parent), m_camera(camera), m_navigator(navigator), m_onPicture(std::move(onPicture))
{
    setObjectName(QStringLiteral("page"));
    setProperty("kind", QStringLiteral("cameraWindow"));
    setLookStyle(*this, &mediaStyle);
    const MediaLook &look = mediaLook();

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new ViewerBar(
            uiText(u"Camera"), [this] { requestBack(); }, this));
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("cameraContent"));
    content->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(look.gap, look.gap, look.gap, look.gap);
    column->setSpacing(look.smallGap);
    scroll->setWidget(content);
    page->addWidget(scroll, 1);

    m_info = new QLabel(content);
    m_info->setObjectName(QStringLiteral("cameraInfo"));
    m_info->setProperty("kind", QStringLiteral("mediaNote"));
    // Without this QLabel guesses from the text whether it is rich text; a camera's name is to be
    // shown literally.
    m_info->setTextFormat(Qt::PlainText);
    m_info->setWordWrap(true);
    column->addWidget(m_info);
    m_note = new QLabel(content);
    m_note->setObjectName(QStringLiteral("cameraNote"));
    m_note->setProperty("kind", QStringLiteral("mediaError"));
    m_note->setWordWrap(true);
    column->addWidget(m_note);
    m_recheck = new BaseButton({.label = uiText(u"Revérifiez les caméras disponibles"),
                                .onPressed =
                                        [this] {
                                            startDetached(fetchCameras(), "list cameras");
                                        }},
                               content);
    m_recheck->setObjectName(QStringLiteral("cameraRecheck"));
    column->addWidget(m_recheck);

    m_controls = new QWidget(content);
    auto *row = new QHBoxLayout(m_controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(look.smallGap);
    row->addStretch();
    m_resolution = new QComboBox(m_controls);
    m_resolution->setObjectName(QStringLiteral("cameraResolution"));
    m_resolution->setMinimumHeight(look.touchTarget);
    for (ResolutionPreset preset : presets())
        m_resolution->addItem(presetKey(preset), int(preset));
    m_resolution->setCurrentIndex(int(presets().indexOf(m_settings.preset)));
    // The activated signal comes from the user's choice only. refresh() sets the current index
    // from code, and with currentIndexChanged that could restart the camera.
    connect(m_resolution, &QComboBox::activated, this, [this](int index) {
        startDetached(onResolutionChange(presets().value(index, ResolutionPreset::medium)),
                      "change the resolution");
    });
    row->addWidget(m_resolution);
    m_switch = new QCheckBox(m_controls);
    m_switch->setObjectName(QStringLiteral("cameraSwitch"));
    m_switch->setMinimumSize(look.touchTarget, look.touchTarget);
    m_switch->setAccessibleName(uiText(u"Camera"));
    // The clicked signal is not sent by setChecked(), so refresh() can correct the box without
    // starting or stopping anything. The box flips at the click, before the camera has reacted;
    // the refresh() that ends either coroutine sets it back to the real state, for example when
    // the start failed.
    connect(m_switch, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            startDetached(initializeCamera(), "start the camera");
        else
            startDetached(disposeCurrentCamera(), "stop the camera");
    });
    row->addWidget(m_switch);
    m_shutter = new RoundButton({.glyph = MediaGlyph::camera,
                                 .diameter = look.touchTarget,
                                 .glyphSize = look.playerGlyph,
                                 .fill = {},
                                 .ink = look.onCard},
                                m_controls);
    m_shutter->setObjectName(QString::fromLatin1(kCameraShutterName));
    connect(m_shutter, &QAbstractButton::clicked, this,
            [this] { startDetached(takePicture(), "take a picture"); });
    row->addWidget(m_shutter);
    m_switchCamera = new RoundButton({.glyph = MediaGlyph::switchCamera,
                                      .diameter = look.touchTarget,
                                      .glyphSize = look.playerGlyph,
                                      .fill = {},
                                      .ink = look.onCard},
                                     m_controls);
    m_switchCamera->setObjectName(QStringLiteral("cameraSwitchCamera"));
    connect(m_switchCamera, &QAbstractButton::clicked, this,
            [this] { startDetached(switchCamera(), "switch cameras"); });
    row->addWidget(m_switchCamera);
    row->addStretch();
    column->addWidget(m_controls);

    // The member is a plain QWidget pointer because this class is local to the source file;
    // refresh() and dropPreview() cast it back, so no other type may be stored there.
    auto *holder = new PreviewHolder(content);
    holder->maxHeight = look.previewMaxHeight;
    m_previewHolder = holder;
    m_previewHolder->setObjectName(QStringLiteral("cameraPreviewHolder"));
    column->addWidget(m_previewHolder);
    m_size = new QLabel(content);
    m_size->setObjectName(QStringLiteral("cameraSize"));
    m_size->setProperty("kind", QStringLiteral("mediaNote"));
    m_size->setAlignment(Qt::AlignCenter);
    column->addWidget(m_size);
    column->addStretch();

    // Gives the page a consistent look, with the controls hidden and no note about an empty list,
    // while the first listing is still running.
    refresh();
    startDetached(start(), "open the camera");
}

// The preview goes before its camera is released. A destructor cannot wait for a coroutine, so the
// release runs detached on the service, not on this page. The subscriptions must be cancelled
// because the error callback holds a bare this.
CameraWindow::~CameraWindow()
{
    dropPreview();
    if (m_camera && m_cameraId >= 0)
        startDetached(m_camera->dispose(m_cameraId), "dispose the camera");
    m_errorSubscription.cancel();
    m_closingSubscription.cancel();
}

// Lists first, as initializeCamera() needs a camera to pick from. The loading flag holds through
// both steps and makes requestBack() ignore the back arrow meanwhile.
QCoro::Task<void> CameraWindow::start()
{
    const QPointer<CameraWindow> self(this);
    m_loading = true;
    co_await fetchCameras();
    if (!self)
        co_return;
    co_await initializeCamera();
    if (self)
        m_loading = false;
}

// A missing service or a failed listing ends like an empty list: the selection is cleared and the
// page says that there is no camera. A camera that is already running is not touched.
QCoro::Task<void> CameraWindow::fetchCameras()
{
    const QPointer<CameraWindow> self(this);
    QList<CameraDescription> cameras;
    if (m_camera) {
        try {
            cameras = co_await m_camera->availableCameras();
        } catch (const PlatformError &e) {
            qCWarning(lcUi).noquote() << "Cameras not listed:" << e.what();
            cameras.clear();
        }
    }
    if (!self)
        co_return;
    m_cameras = cameras;
    m_listed = true;
    if (cameras.isEmpty()) {
        m_cameraInfo.clear();
        m_cameraIndex = 0;
    } else {
        // The new list may be shorter than the last one: index 2 wraps to 0 when only two cameras
        // are left.
        m_cameraIndex = wrapIndex(m_cameraIndex, cameras.size());
        m_cameraInfo = cameras[m_cameraIndex].name;
    }
    refresh();
}

// Creates the camera, subscribes to its events, then initialises it; the page counts as
// initialised only after the last step. A failure at any of these steps leads to the clean-up at
// the end, which leaves the page with no running camera.
QCoro::Task<void> CameraWindow::initializeCamera()
{
    const QPointer<CameraWindow> self(this);
    if (!m_camera || m_cameras.isEmpty()) {
        refresh();
        co_return;
    }
    // A local copy, because the camera may have to be released after the page and its members are
    // gone.
    CameraService *camera = m_camera;
    const int index = wrapIndex(m_cameraIndex, m_cameras.size());
    // Copied, since a listing that ends while this coroutine is suspended replaces m_cameras.
    const CameraDescription description = m_cameras[index];
    int id = -1;
    bool failed = false;
    try {
        id = co_await camera->create(description, m_settings);
        // The page went away before the id was known, so its destructor could not release this
        // camera; it has to happen here.
        if (!self) {
            co_await camera->dispose(id);
            co_return;
        }
        // Stored before initialize() is awaited, so that a page destroyed during that wait
        // releases the camera in its destructor. That is why the check after the wait only
        // returns.
        m_cameraId = id;
        m_errorSubscription
                = camera->onError(id, [this](const PlatformError &) { onCameraError(); });
        // The system closing the camera changes nothing here: an error follows when it matters.
        m_closingSubscription = camera->onClosing(id, [] {});
        const QSizeF size = co_await camera->initialize(id);
        if (!self)
            co_return;
        m_previewSize = size;
        m_initialised = true;
        m_cameraId = id;
        m_cameraIndex = index;
        m_cameraInfo = description.name;
        refresh();
    } catch (const PlatformError &e) {
        qCWarning(lcUi).noquote() << "Camera not started:" << e.what();
        // C++ does not allow co_await inside a catch handler, so the failure is only noted here
        // and the release follows after the block.
        failed = true;
    }
    if (!failed)
        co_return;
    // The id is still -1 when create() itself failed; then there is nothing to release. A failing
    // release is merely logged, so that the state below is reset in any case.
    if (id >= 0) {
        try {
            co_await camera->dispose(id);
        } catch (const PlatformError &d) {
            qCDebug(lcUi).noquote()
                    << "Failed to dispose camera: " + d.code() + ": " + d.description();
        }
    }
    if (!self)
        co_return;
    // Back to the stopped state. The index returns to 0, so the next start tries the first camera;
    // the list is kept, so the controls stay visible for another attempt.
    m_errorSubscription.cancel();
    m_closingSubscription.cancel();
    m_initialised = false;
    m_cameraId = -1;
    m_cameraIndex = 0;
    m_previewSize.reset();
    m_cameraInfo.clear();
    refresh();
}

// Releases the running camera and resets the state only once the service has confirmed it. With
// nothing running it just refreshes, which also puts the switch back to off.
QCoro::Task<void> CameraWindow::disposeCurrentCamera()
{
    const QPointer<CameraWindow> self(this);
    if (!m_camera || m_cameraId < 0 || !m_initialised) {
        refresh();
        co_return;
    }
    const int id = m_cameraId;
    // The preview is removed before the wait, so it is not shown for a camera that is being
    // released.
    dropPreview();
    try {
        co_await m_camera->dispose(id);
        if (!self)
            co_return;
        m_errorSubscription.cancel();
        m_closingSubscription.cancel();
        m_initialised = false;
        m_cameraId = -1;
        m_previewSize.reset();
        m_cameraInfo.clear();
    } catch (const PlatformError &e) {
        qCWarning(lcUi).noquote() << "Camera not disposed:" << e.what();
        if (!self)
            co_return;
        // The id and the initialised flag are kept when the release fails, so refresh() leaves the
        // switch on and creates the preview again.
        m_cameraInfo.clear();
    }
    refresh();
}

// With a camera running, it is stopped, the list is read anew and the next camera is started. With
// none running, only the selection and the displayed name move on.
QCoro::Task<void> CameraWindow::switchCamera()
{
    const QPointer<CameraWindow> self(this);
    if (m_cameras.isEmpty())
        co_return;
    // Advanced before the other steps, because fetchCameras() takes the name from this index and
    // initializeCamera() opens the camera at it. Stopping does not change it. With two cameras, 1
    // goes to 0.
    m_cameraIndex = wrapIndex(m_cameraIndex + 1, m_cameras.size());
    if (m_initialised && m_cameraId >= 0) {
        co_await disposeCurrentCamera();
        if (!self)
            co_return;
        co_await fetchCameras();
        if (!self || m_cameras.isEmpty())
            co_return;
        co_await initializeCamera();
    } else {
        co_await fetchCameras();
    }
}

// Settings reach a camera through create(), so a running one is stopped and started again to use
// the new preset. Otherwise the preset is only stored and applies at the next start.
QCoro::Task<void> CameraWindow::onResolutionChange(ResolutionPreset preset)
{
    const QPointer<CameraWindow> self(this);
    // Starts from the defaults, so nothing but the preset carries a chosen value.
    m_settings = MediaSettings{};
    m_settings.preset = preset;
    refresh();
    if (m_initialised && m_cameraId >= 0) {
        co_await disposeCurrentCamera();
        if (self)
            co_await initializeCamera();
    }
}

// Called from the error subscription, which cannot wait, so both tasks run detached and the
// listing may begin while the release is suspended. The camera is not restarted; that is left to
// the user.
void CameraWindow::onCameraError()
{
    startDetached(disposeCurrentCamera(), "dispose the failed camera");
    startDetached(fetchCameras(), "list cameras");
}

// Does nothing without an initialised camera. When the shot fails, the page stays open for another
// try and the callback is not called.
QCoro::Task<void> CameraWindow::takePicture()
{
    const QPointer<CameraWindow> self(this);
    if (!m_camera || !m_initialised || m_cameraId < 0)
        co_return;
    // Copied: the page closes before the owner hears of the picture.
    const std::function<void(const QString &)> onPicture = m_onPicture;
    QString path;
    try {
        path = co_await m_camera->takePicture(m_cameraId);
    } catch (const PlatformError &e) {
        qCWarning(lcUi).noquote() << "Picture not taken:" << e.what();
        co_return;
    }
    if (!self) {
        if (onPicture)
            onPicture(path);
        co_return;
    }
    // The page goes first, then the owner hears of the picture; both from the event loop, as
    // the shot may have been taken within the shutter's click. A page already gone still hands
    // its picture on.
    const bool pop = !std::exchange(m_popped, true);
    // The application is the timer's context so that it still fires when the page is deleted
    // first; with the page as context the picture would be lost. The navigator is captured as a
    // pointer for the same reason. The exchange above lets one caller at most pop the page: after
    // the back arrow, or an earlier shot, the picture is still delivered but nothing is popped.
    QTimer::singleShot(
            0, qApp,
            [page = QPointer<CameraWindow>(this), nav = &m_navigator, pop, onPicture, path] {
                // pop() does not say which screen it means, so it is skipped when this page no
                // longer exists.
                const bool shown = bool(page);
                Navigator *navigator = nav;
                const auto callback = onPicture;
                const QString file = path;
                if (pop && shown)
                    navigator->pop();
                if (callback)
                    callback(file);
            });
}

// The popped flag is shared with takePicture(), so a double click on the arrow, or a click just
// after a shot, cannot pop a second screen.
void CameraWindow::requestBack()
{
    if (m_loading || m_popped)
        return;
    m_popped = true;
    popLater(*this, m_navigator);
}

// The holder's bare pointer is cleared before the deletion, while m_preview is a QPointer and
// becomes null by itself. This may be called with no preview present.
void CameraWindow::dropPreview()
{
    if (m_preview) {
        static_cast<PreviewHolder *>(m_previewHolder)->child = nullptr;
        delete m_preview;
    }
    m_previewOf = -1;
}

// Derives the whole display from the members, so it can be called after any change of state and
// repeated without harm. It must not trigger the user's actions, which is why the connected
// signals are ones that code does not send.
void CameraWindow::refresh()
{
    const bool hasCameras = !m_cameras.isEmpty();
    m_info->setText(displayName(m_cameraInfo));
    m_info->setVisible(!m_info->text().isEmpty());
    // Stays empty until a first listing has ended, so the page does not claim that there is no
    // camera while it is still looking.
    QString note;
    if (!m_camera)
        note = uiText(u"Aucune caméra n'est disponible sur ce poste");
    else if (!hasCameras && m_listed)
        note = uiText(u"Aucune caméra n'a été trouvée");
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
    m_recheck->setVisible(!hasCameras && m_camera);
    m_controls->setVisible(hasCameras);
    m_resolution->setCurrentIndex(int(presets().indexOf(m_settings.preset)));
    m_switch->setChecked(m_initialised);
    m_shutter->setEnabled(m_initialised);
    m_switchCamera->setVisible(m_cameras.size() > 1);

    // Every initialised camera shows its picture, whatever its id.
    const bool showPreview
            = m_initialised && m_cameraId >= 0 && m_previewSize && m_previewSize->height() > 0;
    // A preview belongs to one camera id. It survives a refresh for the same camera and is dropped
    // when the id changes or nothing may be shown.
    if (!showPreview || m_previewOf != m_cameraId)
        dropPreview();
    if (showPreview && !m_preview) {
        m_preview = m_camera->createPreview(m_cameraId, m_previewHolder);
        m_previewOf = m_cameraId;
        auto *holder = static_cast<PreviewHolder *>(m_previewHolder);
        holder->child = m_preview;
        // showPreview has already required a height above 0, so the division is sound. A size of
        // 1280 × 720 gives about 1.78.
        holder->ratio = m_previewSize->width() / m_previewSize->height();
        if (m_preview)
            m_preview->show();
        // The size hint depends on the ratio, so the layout has to ask for it again.
        holder->updateGeometry();
    }
    m_previewHolder->setVisible(showPreview && m_preview);
    if (m_previewSize) {
        m_size->setText(QStringLiteral("%1x%2")
                                .arg(std::lround(m_previewSize->width()))
                                .arg(std::lround(m_previewSize->height())));
    }
    m_size->setVisible(m_previewSize.has_value());
}

// Builds one of three buttons: the outlined style wins over a supplied icon view, which wins over
// the round camera glyph. The disabled state is read here for the look, so it is fixed at
// construction.
CameraCus::CameraCus(Services services, Params params, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_params(std::move(params))
{
    setObjectName(QStringLiteral("cameraButton"));
    setLookStyle(*this, &mediaStyle);
    const MediaLook &look = mediaLook();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    const QChar glyph = m_params.icon.isNull()
            ? TarvikIcons::getIconData(QStringLiteral("icon-photo"))
            : m_params.icon;
    if (m_params.outlined) {
        const QColor ink = disabled() ? look.cameraIdle : look.cameraInk;
        auto *button = new OutlineButton(
                uiText(u"Camera").toUpper(), glyph, ink, [this] { press(); }, this);
        button->setObjectName(QStringLiteral("cameraOutlined"));
        button->setMinimumHeight(look.touchTarget);
        m_pressable = button;
        // Greyed and deaf to presses; its label keeps the look of a disabled button.
        button->setEnabled(!disabled());
    } else if (m_params.iconView) {
        auto *button = new QPushButton(this);
        button->setObjectName(QString::fromLatin1(kCameraPlainName));
        button->setFlat(true);
        auto *inner = new QHBoxLayout(button);
        inner->setContentsMargins(0, 0, 0, 0);
        // The button becomes the parent and so the owner of the supplied widget, which would
        // otherwise cover it and take its clicks; the next line lets the mouse through.
        m_params.iconView->setParent(button);
        m_params.iconView->setAttribute(Qt::WA_TransparentForMouseEvents);
        inner->addWidget(m_params.iconView);
        button->setMinimumSize(look.touchTarget, look.touchTarget);
        connect(button, &QPushButton::clicked, this, [this] { press(); });
        m_pressable = button;
    } else {
        // The glyph keeps the requested size, while the area that answers to clicks never gets
        // smaller than the touch target.
        const int size = int(std::lround(m_params.size.value_or(look.cameraIconSize)));
        auto *button = new RoundButton({.glyph = MediaGlyph::camera,
                                        .diameter = qMax(size, look.touchTarget),
                                        .glyphSize = size,
                                        .fill = {},
                                        .ink = look.onCard},
                                       this);
        button->setObjectName(QString::fromLatin1(kCameraPlainName));
        connect(button, &QAbstractButton::clicked, this, [this] { press(); });
        m_pressable = button;
    }
    row->addWidget(m_pressable);
    // The look of a disabled button stays; only its presses go.
    m_pressable->setProperty("pressDisabled", disabled());
}

// Tests the disabled state itself, because the two plain styles stay enabled as widgets and still
// send clicks. The callback holds a weak pointer, since the button may be gone when the picture
// arrives.
void CameraCus::press()
{
    if (disabled())
        return;
    const QPointer<CameraCus> self(this);
    m_services.navigator.pushScreen(
            QStringLiteral("camera_window"),
            new CameraWindow(m_services.camera, m_services.navigator, [self](const QString &path) {
                if (self)
                    startDetached(self->deliver(path), "hand the picture on");
            }));
}

// The path is taken by value, so the coroutine owns it across the suspension. Without a resize
// function, or without the flag, the original file is handed on. If the button is deleted during
// the downscaling, the picture is not delivered.
QCoro::Task<void> CameraCus::deliver(QString path)
{
    const QPointer<CameraCus> self(this);
    QString file = path;
    if (m_params.resize.value_or(false) && m_services.resize)
        file = co_await m_services.resize(file);
    if (self && m_params.onPicture)
        m_params.onPicture(file);
}

} // namespace tarvik
