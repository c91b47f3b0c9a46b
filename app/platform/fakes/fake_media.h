/*
 * Answers the camera, recorder, player and PDF interfaces from public fields that a test sets, and
 * keeps what the code under test asked for so that it can be checked afterwards. Events go the
 * other way: the test calls a raise, report or reach method, and the value goes to the listeners
 * that subscribed through the interface. No device is opened and no file is read or written. The
 * two factories and the PDF support keep a pointer to each object they hand out, which lets a test
 * drive an object created deep inside the code under test.
 */
#pragma once

// Stand-ins for the camera, the recorder, the player and PDF support, for tests.

#include "platform/audio_player.h"
#include "platform/audio_recorder.h"
#include "platform/camera.h"
#include "platform/pdf_support.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <QWidget>

#include <map>

namespace tarvik::fakes {

// A camera id is usable from create until dispose, as tracked in live; initialize and takePicture
// throw for an id outside that set. A fail flag stays in force until the test clears it. Its error
// reaches the caller at the co_await, because the coroutine stores what its body throws.
class FakeCameraService final : public CameraService
{
public:
    QList<CameraDescription> cameras{{QStringLiteral("Front <usb>"), "front"}};
    QSizeF previewSize{1280, 720};
    QString picturePath = QStringLiteral("/tmp/picture.jpg");
    bool failListing = false;
    bool failCreate = false;
    bool failInitialize = false;
    bool failPicture = false;
    bool failDispose = false;
    int nextId = 1; // the id the next camera gets
    // Settings of the successful create calls, in order. A refused call adds nothing here and uses
    // up no id.
    QList<MediaSettings> createdWith;
    // Ids in the order of their disposal. Membership in live is not checked, so an unknown id or a
    // second disposal is listed too.
    QList<int> disposed;
    QSet<int> live;

    QCoro::Task<QList<CameraDescription>> availableCameras() override
    {
        if (failListing)
            throw PlatformError(QStringLiteral("listing"), QStringLiteral("no cameras"));
        // A copy: GCC 12 moves a member named by co_return, which would empty the list.
        QList<CameraDescription> listed = cameras;
        co_return listed;
    }
    QCoro::Task<int> create(CameraDescription, MediaSettings settings) override
    {
        if (failCreate)
            throw PlatformError(QStringLiteral("cameraNotFound"), QStringLiteral("gone"));
        createdWith.append(settings);
        // Ids are not reused: starting from 1, two cameras get 1 and 2, and once 1 is disposed the
        // next camera still gets 3.
        const int id = nextId++;
        live.insert(id);
        co_return id;
    }
    QCoro::Task<QSizeF> initialize(int cameraId) override
    {
        if (holdInitialize) {
            QFuture<void> released = m_initializeGate->future();
            co_await released;
        }
        // Tested after the wait, so a test can set failInitialize or dispose the camera during a
        // hold and see the resumed call throw.
        if (failInitialize || !live.contains(cameraId))
            throw PlatformError(QStringLiteral("cameraInit"), QStringLiteral("cannot start"));
        // Needs no copy, unlike the list of cameras: a QSizeF is two plain numbers, and moving
        // from it leaves the member unchanged.
        co_return previewSize;
    }
    Subscription onError(int cameraId, std::function<void(const PlatformError &)> listener) override
    {
        return m_errors[cameraId].add(std::move(listener));
    }
    Subscription onClosing(int cameraId, std::function<void()> listener) override
    {
        return m_closing[cameraId].add(std::move(listener));
    }
    QWidget *createPreview(int cameraId, QWidget *parent) override
    {
        return live.contains(cameraId) ? new QWidget(parent) : nullptr;
    }
    QCoro::Task<QString> takePicture(int cameraId) override
    {
        if (failPicture || !live.contains(cameraId))
            throw PlatformError(QStringLiteral("notReady"), QStringLiteral("no picture"));
        // Copied for the same reason as in availableCameras, so that a second picture still gets
        // the path.
        QString taken = picturePath;
        co_return taken;
    }
    QCoro::Task<void> dispose(int cameraId) override
    {
        // Throws before anything changes: after a failed dispose the camera is still live and is
        // not listed in disposed.
        if (failDispose)
            throw PlatformError(QStringLiteral("dispose"), QStringLiteral("cannot dispose"));
        disposed.append(cameraId);
        live.remove(cameraId);
        co_return;
    }

    // While held, initialize waits until releaseInitialize().
    void holdInitializations()
    {
        holdInitialize = true;
        // Each hold needs a new promise, since one already finished would let the next initialize
        // straight through.
        m_initializeGate = std::make_shared<QPromise<void>>();
        m_initializeGate->start();
    }
    void releaseInitialize()
    {
        holdInitialize = false;
        if (m_initializeGate)
            m_initializeGate->finish();
    }
    // Turn this on through holdInitializations, which makes the gate as well: initialize
    // dereferences the gate whenever this is true.
    bool holdInitialize = false;

    void raiseError(int cameraId, const PlatformError &error) { m_errors[cameraId].notify(error); }
    void raiseClosing(int cameraId) { m_closing[cameraId].notify(); }

private:
    std::shared_ptr<QPromise<void>> m_initializeGate;
    // Keyed by camera id, so an event raised for camera 1 does not reach the listeners of camera
    // 2. Indexing makes the list on first use.
    std::map<int, Listeners<const PlatformError &>> m_errors;
    std::map<int, Listeners<>> m_closing;
};

// Moves between stopped, recording and paused as the calls ask. It does not check permitted or
// wavSupported in start; those only answer the two queries.
class FakeAudioRecorder final : public AudioRecorder
{
public:
    bool permitted = true;
    bool wavSupported = true;
    RecordState state = RecordState::stopped;
    QString path;
    RecordSettings settings;
    // When false, stop gives nothing even after a recording, as if no file had been produced.
    bool writesFile = true;

    QCoro::Task<bool> hasPermission() override { co_return permitted; }
    QCoro::Task<bool> isEncoderSupported(AudioEncoder) override { co_return wavSupported; }
    QCoro::Task<void> start(RecordSettings given, QString file) override
    {
        settings = given;
        path = file;
        setState(RecordState::recording);
        co_return;
    }
    QCoro::Task<std::optional<QString>> stop() override
    {
        // Read before setState overwrites it. A paused recording counts as running: start, pause,
        // stop gives the path, while a second stop gives nothing.
        const bool wasRunning = state != RecordState::stopped;
        setState(RecordState::stopped);
        co_return wasRunning &&writesFile ? std::optional<QString>(path) : std::nullopt;
    }
    QCoro::Task<void> pause() override
    {
        if (state == RecordState::recording)
            setState(RecordState::paused);
        co_return;
    }
    QCoro::Task<void> resume() override
    {
        if (state == RecordState::paused)
            setState(RecordState::recording);
        co_return;
    }
    Subscription onStateChanged(std::function<void(RecordState)> listener) override
    {
        return m_states.add(std::move(listener));
    }
    Subscription onAmplitude(int, std::function<void(double)> listener) override
    {
        return m_levels.add(std::move(listener));
    }
    void reportLevel(double dbfs) { m_levels.notify(dbfs); }

private:
    // All state changes pass here, so listeners hear only real transitions. The field is set
    // before notifying, so a listener that reads state sees the new value.
    void setState(RecordState next)
    {
        if (next == state)
            return;
        state = next;
        m_states.notify(state);
    }
    Listeners<RecordState> m_states;
    Listeners<double> m_levels;
};

// Keeps a pointer to every recorder it made; the recorders belong to the caller.
class FakeAudioRecorderFactory final : public AudioRecorderFactory
{
public:
    QList<FakeAudioRecorder *> made;
    std::unique_ptr<AudioRecorder> create() override
    {
        auto recorder = std::make_unique<FakeAudioRecorder>();
        // The entry stays after the recorder is destroyed, so use it only while its owner still
        // holds the recorder.
        made.append(recorder.get());
        return recorder;
    }
};

class FakeAudioPlayer final : public AudioPlayer
{
public:
    QString source;
    double volume = 1.0;
    bool playing = false;
    qint64 position = 0;
    // Order of the setSource, play, pause and stop calls. Volume changes and seeks are not logged;
    // check volume and position instead.
    QStringList calls;

    void setSource(const QString &path) override
    {
        source = path;
        calls << QStringLiteral("setSource");
    }
    void setVolume(double value) override { volume = value; }
    void play() override
    {
        playing = true;
        calls << QStringLiteral("play");
    }
    void pause() override
    {
        playing = false;
        calls << QStringLiteral("pause");
    }
    void stop() override
    {
        playing = false;
        position = 0;
        calls << QStringLiteral("stop");
    }
    // Moves the position silently; listeners hear of a position only through reportPosition.
    void seek(qint64 positionMs) override { position = positionMs; }
    bool isPlaying() const override { return playing; }
    Subscription onCompleted(std::function<void()> listener) override
    {
        return m_completed.add(std::move(listener));
    }
    Subscription onPositionChanged(std::function<void(qint64)> listener) override
    {
        return m_position.add(std::move(listener));
    }
    Subscription onDurationChanged(std::function<void(qint64)> listener) override
    {
        return m_duration.add(std::move(listener));
    }

    void reportDuration(qint64 ms) { m_duration.notify(ms); }
    void reportPosition(qint64 ms)
    {
        position = ms;
        m_position.notify(ms);
    }
    // Clears playing before notifying, so a completion listener already finds isPlaying false. The
    // position stays where it was.
    void reachEnd()
    {
        playing = false;
        m_completed.notify();
    }

private:
    Listeners<> m_completed;
    Listeners<qint64> m_position;
    Listeners<qint64> m_duration;
};

class FakeAudioPlayerFactory final : public AudioPlayerFactory
{
public:
    QList<FakeAudioPlayer *> made;
    std::unique_ptr<AudioPlayer> create() override
    {
        auto player = std::make_unique<FakeAudioPlayer>();
        made.append(player.get());
        return player;
    }
};

// Page numbers start at 0. A path opens only if it is in readable, and takes its page count from
// pagesOf.
class FakePdfViewer final : public QWidget, public PdfViewer
{
public:
    using QWidget::QWidget;
    int pages = 0;
    int page = 0;
    QString openedPath;
    QSet<QString> readable;
    QHash<QString, QList<QSizeF>> pagesOf;

    QWidget *widget() override { return this; }
    bool open(const QString &path) override
    {
        openedPath = path;
        if (!readable.contains(path)) {
            // A refused file leaves pages and page as the previous document had them; only
            // openedPath and the error change.
            error = QStringLiteral("Le fichier n'est pas un document PDF");
            return false;
        }
        error.clear();
        // A readable path without an entry keeps the current count, so a test may set pages by
        // hand.
        if (const auto it = pagesOf.constFind(path); it != pagesOf.cend())
            pages = int(it->size());
        page = 0;
        return true;
    }
    QString errorText() const override { return error; }
    int pageCount() const override { return pages; }
    int currentPage() const override { return page; }
    void goToPage(int value) override
    {
        // With 3 pages, 0 to 2 are accepted and 3 is ignored. Going to the page already shown
        // still notifies.
        if (value < 0 || value >= pages)
            return;
        page = value;
        m_pageChanged.notify(page);
    }
    void setZoom(double factor) override { zoomFactor = qBound(kMinZoom, factor, kMaxZoom); }
    double zoom() const override { return zoomFactor; }
    Subscription onPageChanged(std::function<void(int)> listener) override
    {
        return m_pageChanged.add(std::move(listener));
    }
    // A scroll by the user to another page.
    void scrollTo(int value) { goToPage(value); }

    QString error;
    double zoomFactor = 1.0;

private:
    Listeners<int> m_pageChanged;
};

class FakePdfSupport final : public PdfSupport
{
public:
    QHash<QString, QList<QSizeF>> documents; // readable files and their page sizes
    // QPointer turns null when the parent deletes a viewer, but the entry stays, so later viewers
    // keep their index.
    QList<QPointer<FakePdfViewer>> viewers; // they belong to their parent widgets

    PdfViewer *createViewer(QWidget *parent) override
    {
        auto *viewer = new FakePdfViewer(parent);
        // The viewer gets its own copy of what is known now: a document added later is seen by
        // pageSizes but not by this viewer.
        for (auto it = documents.cbegin(); it != documents.cend(); ++it)
            viewer->readable.insert(it.key());
        // Opening a known document gives its page count.
        viewer->pagesOf = documents;
        viewers.append(viewer);
        return viewer;
    }
    QList<QSizeF> pageSizes(const QString &path) override
    {
        const auto it = documents.constFind(path);
        if (it == documents.cend())
            throw PlatformError(QStringLiteral("unreadable"), path);
        return *it;
    }
};

} // namespace tarvik::fakes
