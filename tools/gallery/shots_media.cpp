// The media tools: the scanning page, the PDF page and the picture of a value, the recorder and
// the player, the camera page and buttons, and the picture list and full-screen view.

#include "gallery.h"

#include "components/shared/audio/audio_player_window.h"
#include "components/shared/audio/recorder_window.h"
#include "components/shared/audio/recorder_window_controller.h"
#include "components/shared/camera/camera_window.h"
#include "components/shared/file_viewer/file_viewer_page.h"
#include "components/shared/gallery/gallery.h"
#include "components/shared/image_fullscreen/image_fullscreen.h"
#include "components/shared/image_list/image_list.h"
#include "components/shared/pdf_viewer/pdf_viewer.h"
#include "components/shared/scan_qr_code/scan_qr_code.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/timers.h"
#include "modules/app/stacked_navigator.h"
#include "platform/fakes/fake_media.h"
#include "platform/fakes/fake_services.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#ifdef TARVIK_GALLERY_PDF
#include "pdf/pdf_plugin.h"

#include <QPageSize>
#include <QPdfWriter>
#endif

namespace tarvik::gallery {

namespace shots_media {
namespace {

// Chooses by the look's language: "ar" takes the Arabic text, every other language the French one.
// Both literals are read as UTF-8, so accents and Arabic letters survive.
QString mediaSample(const Shot &shot, const char *french, const char *arabic)
{
    return QString::fromUtf8(shot.look().language == u"ar" ? arabic : french);
}

// A picture for the shots: a sky, a ground and a building, so that a view's scaling shows.
QImage scene(QSize size)
{
    // A QImage made from a size alone has uninitialised pixels, so the sky must fill the whole
    // rectangle before the smaller areas are painted over it.
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(0x87, 0xCE, 0xEB));
    // Sizes are whole-number thirds, multiplied before dividing. At 1280 by 720 the ground starts
    // at row 480 and is 240 high; the building starts at column 426, row 240, and is 240 high, so
    // it stands exactly on the ground.
    p.fillRect(0, size.height() * 2 / 3, size.width(), size.height() / 3, QColor(0x55, 0x8B, 0x2F));
    p.fillRect(size.width() / 3, size.height() / 3, size.width() / 3, size.height() / 3,
               QColor(0x8D, 0x6E, 0x63));
    return image;
}

// The path is ignored, so every picture loads as the same 800 by 500 scene. The lambda captures
// nothing, so its coroutine does not depend on how long the lambda itself lives.
ImageLoader sceneLoader()
{
    return [](QString) -> QCoro::Task<QImage> {
        co_return scene({800, 500});
    };
}

// A camera whose preview is a painted scene.
class SceneCamera final : public CameraService
{
public:
    // Does the work for every call except the preview. It is public so that a shot can set the
    // list of cameras directly.
    fakes::FakeCameraService inner;
    QCoro::Task<QList<CameraDescription>> availableCameras() override
    {
        return inner.availableCameras();
    }
    // Not a coroutine itself: like the other forwarding calls, it hands back the inner service's
    // task, and the arguments taken by value are moved on.
    QCoro::Task<int> create(CameraDescription c, MediaSettings s) override
    {
        return inner.create(std::move(c), s);
    }
    QCoro::Task<QSizeF> initialize(int id) override { return inner.initialize(id); }
    Subscription onError(int id, std::function<void(const PlatformError &)> l) override
    {
        return inner.onError(id, std::move(l));
    }
    Subscription onClosing(int id, std::function<void()> l) override
    {
        return inner.onClosing(id, std::move(l));
    }
    // The camera id is ignored, and the parent owns the label. Scaled contents stretch the pixmap
    // to the label without keeping its proportions, so the shape of the building shows how the
    // page sizes its preview.
    QWidget *createPreview(int, QWidget *parent) override
    {
        auto *label = new QLabel(parent);
        label->setPixmap(QPixmap::fromImage(scene({1280, 720})));
        label->setScaledContents(true);
        return label;
    }
    QCoro::Task<QString> takePicture(int id) override { return inner.takePicture(id); }
    QCoro::Task<void> dispose(int id) override { return inner.dispose(id); }
};

bool scanPage(Shot &shot)
{
    StackedNavigator navigator{RouteTable()};
    shot.setPage(new ScanQrCode(navigator));
    const bool ok = shot.capture(QStringLiteral("scan"));
    // The page was given the navigator, a local, so it is taken down before the function returns.
    shot.setPage(nullptr);
    return ok;
}

// Shows one viewer in four situations: a readable document, a page number out of range, a file
// that is absent and no PDF support. Either build offers a document of three pages, written for
// real or only declared to the fake.
bool pdfPage(Shot &shot)
{
    bool ok = true;
    // The folder and its files are deleted when this goes out of scope, so it has to outlive the
    // pages that read from it.
    QTemporaryDir dir;
    StackedNavigator navigator{RouteTable()};
    const QString title = mediaSample(shot, "Rapport d'intervention", "تقرير التدخل");
#ifdef TARVIK_GALLERY_PDF
    plugins::PdfPlugin pdf;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    {
        // The inner block matters: at its end the painter and then the writer are destroyed, which
        // completes the file before the viewer opens it.
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        // The writer begins with a page already open, so a new one is asked for only from the
        // second round on: three rounds, two calls, three pages.
        for (int i = 0; i < 3; ++i) {
            if (i > 0)
                writer.newPage();
            QFont font;
            font.setPointSize(24);
            painter.setFont(font);
            // Coordinates are in the writer's own units, 1200 to the inch by default, so 600 is
            // half an inch from the left of the painting area.
            painter.drawText(QPointF(600, 900), title + QStringLiteral(" — %1").arg(i + 1));
            painter.drawRect(600, 1200, 7000, 4000);
        }
    }
    auto *page = new viewers::PdfViewer(title, path, &pdf, navigator);
#else
    fakes::FakePdfSupport pdf;
    const QString path = QStringLiteral("/tmp/report.pdf");
    // The path only serves as a key in the fake's table; no file is written. The three sizes give
    // the same page count as the real document.
    pdf.documents.insert(path, QList<QSizeF>(3, QSizeF(595, 842)));
    auto *page = new viewers::PdfViewer(title, path, &pdf, navigator);
#endif
    shot.setPage(page);
    ok &= shot.capture(QStringLiteral("pdf"));
    // A page number that does not exist comes back as the page shown.
    page->pageField()->setText(QStringLiteral("9"));
    // Setting the text from code does not emit this signal, so it is emitted by hand to make the
    // page take in the 9, which lies beyond the three pages.
    Q_EMIT page->pageField()->editingFinished();
    ok &= shot.capture(QStringLiteral("pdf-wrong-page"));
    // Nothing was written under this name, so the path leads to no file while the PDF support
    // itself is present.
    shot.setPage(new viewers::PdfViewer(title, dir.filePath(QStringLiteral("missing.pdf")), &pdf,
                                        navigator));
    ok &= shot.capture(QStringLiteral("pdf-unreadable"));
    shot.setPage(new viewers::PdfViewer(title, path, nullptr, navigator));
    ok &= shot.capture(QStringLiteral("pdf-unavailable"));
    shot.setPage(nullptr);
    return ok;
}

bool fileViewer(Shot &shot)
{
    bool ok = true;
    QTemporaryDir dir;
    // The picture is encoded as PNG in memory: the buffer writes straight into this array, which
    // is then embedded as base64 in a data URL.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    scene({600, 400}).save(&buffer, "PNG");
    shot.setPage(new viewers::FileViewerPage({.extension = QStringLiteral("png"),
                                              .mergedFile = QStringLiteral("data:image/png;base64,")
                                                      + QString::fromLatin1(png.toBase64()),
                                              .temporaryDir = dir.path()}));
    Shot::settle();
    ok &= shot.capture(QStringLiteral("file-viewer"));
    shot.setPage(new viewers::FileViewerPage({.path = QStringLiteral("/files/gone.png"),
                                              .download = [](QString) -> QCoro::Task<QString> {
                                                  throw std::runtime_error("Connection refused");
                                                  // Never reached, but it makes the lambda a
                                                  // coroutine. The exception is therefore kept in the
                                                  // task and appears when the task is awaited, not
                                                  // when the download function is called.
                                                  co_return QString();
                                              }}));
    Shot::settle();
    ok &= shot.capture(QStringLiteral("file-viewer-error"));
    shot.setPage(nullptr);
    return ok;
}

// The layout makes the page the parent of the widgets, so callers pass them without an owner. The
// final stretch takes the spare height and keeps them at the top. The page itself has no parent
// until the caller places it.
QWidget *column(const QList<QWidget *> &widgets)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    for (QWidget *w : widgets)
        layout->addWidget(w);
    layout->addStretch();
    return page;
}

bool recorders(Shot &shot)
{
    bool ok = true;
    fakes::FakeAudioRecorderFactory recorders;
    fakes::FakeAudioPlayerFactory players;
    // The timers are tied to this clock and moved by hand, so the shots need no real waiting.
    FixedClock clock{qint64(1700000000000)};
    ManualTimers timers{&clock};
    MediaPlatform media;
    media.recorders = &recorders;
    media.players = &players;
    media.timers = &timers;
    media.clock = &clock;
    auto *card = new RecorderWindow(media, {});
    auto *survey = new SurveyRecorderWindow(media, {.surveyId = 1});
    shot.setPage(column({card, survey}));
    // Both starts are run to their end before time moves on. The call to made.last() below needs a
    // recorder to exist, since last() must not be used on an empty list.
    runSync(card->controller().startRecorder());
    runSync(survey->controller()->startRecorder());
    timers.advance(7000);
    recorders.made.last()->reportLevel(-18);
    ok &= shot.capture(QStringLiteral("recorders-recording"));
    // Only the survey recorder is stopped; the card above it is not, so the second shot shows the
    // two side by side in different states.
    runSync(survey->controller()->stopRecorder());
    players.made.last()->reportDuration(95000);
    players.made.last()->reportPosition(12000);
    ok &= shot.capture(QStringLiteral("recorders-stopped"));

    // A machine without a microphone or a player.
    MediaPlatform none;
    auto *lonely = new RecorderWindow(none, {});
    auto *player = new AudioPlayerWindow(nullptr, QStringLiteral("/tmp/audio.m4a"));
    shot.setPage(column({lonely, player}));
    runSync(lonely->controller().startRecorder());
    ok &= shot.capture(QStringLiteral("recorders-no-device"));
    // The windows were given pointers to the fakes, timers and clock above, all of them locals, so
    // they go first.
    shot.setPage(nullptr);
    return ok;
}

bool camera(Shot &shot)
{
    bool ok = true;
    StackedNavigator navigator{RouteTable()};
    // Used again by the buttons at the end, so it has to live through the whole function and not
    // just the first page.
    SceneCamera cameras;
    cameras.inner.cameras = {{QStringLiteral("Integrated Camera <usb 0x5986>"), "a"},
                             {QStringLiteral("Document Camera"), "b"}};
    shot.setPage(new CameraWindow(&cameras, navigator, {}));
    Shot::settle();
    ok &= shot.capture(QStringLiteral("camera"));
    fakes::FakeCameraService empty;
    // A service that answers but lists no camera, unlike the null pointer further down, where
    // there is no service at all.
    empty.cameras.clear();
    shot.setPage(new CameraWindow(&empty, navigator, {}));
    Shot::settle();
    ok &= shot.capture(QStringLiteral("camera-none-found"));
    shot.setPage(new CameraWindow(nullptr, navigator, {}));
    Shot::settle();
    ok &= shot.capture(QStringLiteral("camera-unavailable"));

    // The buttons that open the media tools, as the file upload element places them.
    fakes::FakeFileDialogs files;
    MediaPlatform media;
    auto *row = new QWidget;
    auto *buttons = new QHBoxLayout(row);
    // The same button three times: outlined, outlined and disabled, then with default options.
    buttons->addWidget(new CameraCus({&cameras, navigator}, {.outlined = true}));
    buttons->addWidget(new CameraCus({&cameras, navigator}, {.disabled = true, .outlined = true}));
    buttons->addWidget(new CameraCus({&cameras, navigator}, {}));
    buttons->addWidget(new Gallery(&files, {}, {}));
    buttons->addWidget(new Gallery(&files, {}, {.disabled = true}));
    buttons->addWidget(new Audio(media, false, {}));
    buttons->addWidget(new Audio(media, true, {}));
    buttons->addStretch();
    shot.setPage(column({row}));
    ok &= shot.capture(QStringLiteral("media-buttons"));
    shot.setPage(nullptr);
    return ok;
}

bool pictures(Shot &shot)
{
    bool ok = true;
    StackedNavigator navigator{RouteTable()};
    QList<Picture> list;
    // Gives the pictures ids 1 to 3 and paths p1 to p3. The paths need not exist because the scene
    // loader does not read them.
    for (qint64 id = 1; id <= 3; ++id)
        list.append({id, mediaSample(shot, "Compteur", "العداد"), QStringLiteral("p%1").arg(id)});
    // One list with three pictures and one with a single picture, to compare their layouts in one
    // shot.
    shot.setPage(column({new ImageList(list, {}, sceneLoader()),
                         new ImageList({list.first()}, {}, sceneLoader())}));
    Shot::settle();
    ok &= shot.capture(QStringLiteral("image-list"));
    auto *full = new ImageFullscreen(
            list.first(), [] {}, navigator, sceneLoader());
    shot.setPage(full);
    Shot::settle();
    ok &= shot.capture(QStringLiteral("image-fullscreen"));
    shot.setPage(nullptr);
    return ok;
}

// Constructed during static initialisation, before main runs, so a new shot needs only its
// function and a line here. The unnamed namespace keeps these short names from clashing with those
// in other sources.
const Registrar a("media-1-scan", scanPage);
const Registrar b("media-2-pdf", pdfPage);
const Registrar c("media-3-file-viewer", fileViewer);
const Registrar d("media-4-recorders", recorders);
const Registrar e("media-5-camera", camera);
const Registrar f("media-6-pictures", pictures);

} // namespace
} // namespace shots_media

} // namespace tarvik::gallery
