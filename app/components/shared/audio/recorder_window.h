#pragma once

// The voice recording windows: the compact card of the file upload element, the reading
// recorder with its player, and the round microphone button that opens the card in a dialog.

#include "components/shared/media/media_platform.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;

namespace tarvik {

class AudioPlayerWindow;
class RecorderWindowController;
class RoundButton;

using RecordedFile = std::function<void(const QString &file)>;

// Record, pause or resume, stop, and the time elapsed. Hands each finished file to `onStop`.
class RecorderWindow : public QWidget
{
    Q_OBJECT

public:
    RecorderWindow(const MediaPlatform &media, RecordedFile onStop,
                   std::function<void()> onClose = {}, QWidget *parent = nullptr);
    ~RecorderWindow() override;

    RecorderWindowController &controller() const { return *m_controller; }
    RoundButton *recordButton() const { return m_record; }
    RoundButton *pauseButton() const { return m_pause; }
    RoundButton *stopButton() const { return m_stop; }
    QLabel *elapsed() const { return m_elapsed; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void layOut();

    RecorderWindowController *m_controller;
    RoundButton *m_record;
    RoundButton *m_pause;
    RoundButton *m_stop;
    QLabel *m_elapsed;
    QLabel *m_note;
    QWidget *m_card;
    bool m_landscape = false;
};

// The recorder of an audio reading: record and stop, pause and resume, the time, the level while
// recording, and a player for the result; read-only, only the player of the stored recording.
class SurveyRecorderWindow : public QWidget
{
    Q_OBJECT

public:
    struct Params
    {
        std::function<void(qint64 surveyId, const QString &file)> onRecorded{};
        qint64 surveyId = 0;
        std::optional<QString> audioPath{};
        QWidget *history = nullptr; // taken
        bool readOnly = false;
    };

    SurveyRecorderWindow(const MediaPlatform &media, Params params, QWidget *parent = nullptr);
    ~SurveyRecorderWindow() override;

    RecorderWindowController *controller() const { return m_controller; }
    RoundButton *recordButton() const { return m_record; }
    RoundButton *pauseButton() const { return m_pause; }
    QProgressBar *levelBar() const { return m_level; }
    QLabel *elapsed() const { return m_elapsed; }
    // The player now shown, null when none.
    AudioPlayerWindow *player() const { return m_player; }

private:
    void refresh();
    void showPlayer(const QString &path);

    MediaPlatform m_media;
    Params m_params;
    RecorderWindowController *m_controller = nullptr;
    RoundButton *m_record = nullptr;
    RoundButton *m_pause = nullptr;
    QProgressBar *m_level = nullptr;
    QLabel *m_elapsed = nullptr;
    QLabel *m_note = nullptr;
    AudioPlayerWindow *m_player = nullptr;
    QString m_playerPath;
};

// The round microphone button of the file upload element: opens the recorder in a dialog that a
// tap outside does not close; a finished recording goes to `onRecorded`, then the dialog closes.
class Audio : public QWidget
{
    Q_OBJECT

public:
    Audio(const MediaPlatform &media, bool disabled, RecordedFile onRecorded,
          QWidget *parent = nullptr);

    RoundButton *button() const { return m_button; }
    // The dialog while it is open.
    QWidget *pane() const { return m_pane; }

private:
    void showAudioPane();

    MediaPlatform m_media;
    RecordedFile m_onRecorded;
    RoundButton *m_button;
    QPointer<QWidget> m_pane;
};

} // namespace tarvik
