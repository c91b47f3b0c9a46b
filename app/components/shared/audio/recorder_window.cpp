/*
 * Provides two recording views and a button that opens one of them in a modal dialog. Each view
 * hands its clicks to a RecorderWindowController, which runs the recording, and redraws itself
 * from that controller when it signals a change. The finished file comes back through a stop
 * callback set before the controller is initialised. The survey view also plays the result back,
 * and in read-only mode it builds just the player and no controller. The dialog's callbacks use
 * guarded pointers, because the dialog and the button that opened it can disappear independently.
 */
#include "components/shared/audio/recorder_window.h"

#include "components/layout/responsive.h"
#include "components/shared/audio/audio_player_window.h"
#include "components/shared/audio/recorder_names.h"
#include "components/shared/audio/recorder_window_controller.h"
#include "components/shared/media/media_buttons.h"
#include "components/shared/media/media_look.h"
#include "core/async.h"
#include "core/translation_service.h"

#include <QDialog>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace tarvik {

namespace {

QString problemText(RecorderWindowController::Problem problem)
{
    switch (problem) {
    case RecorderWindowController::Problem::none:
        // No problem falls through to the empty text below, which both refresh() methods take as
        // the sign to hide the note.
        break;
    case RecorderWindowController::Problem::noMicrophone:
        return uiText(u"Aucun microphone n'est disponible sur ce poste");
    case RecorderWindowController::Problem::startFailed:
        return uiText(u"L'enregistrement n'a pas pu démarrer");
    }
    return {};
}

QLabel *elapsedLabel(int size, QWidget *parent)
{
    auto *label = new QLabel(QStringLiteral("00:00"), parent);
    label->setProperty("kind", QStringLiteral("mediaElapsed"));
    QFont font = label->font();
    font.setPixelSize(size);
    font.setBold(true);
    label->setFont(font);
    // Keeps minutes before seconds when the interface runs right to left.
    label->setLayoutDirection(Qt::LeftToRight);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel *noteLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("recorderNote"));
    label->setProperty("kind", QStringLiteral("mediaError"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    // Starts hidden so that an empty line takes no room; refresh() shows it once there is a
    // problem to report.
    label->hide();
    return label;
}

} // namespace

RecorderWindow::RecorderWindow(const MediaPlatform &media, RecordedFile onStop,
                               std::function<void()> onClose, QWidget *parent)
    : QWidget(parent),
      m_controller(new RecorderWindowController(media.recorders, media.timersOrDefault(),
                                                media.clockOrDefault(),
                                                media.recordingDirOrDefault(), this)),
      m_card(new QFrame(this))
{
    setObjectName(QStringLiteral("recorderWindow"));
    setLookStyle(*this, &mediaStyle);
    const MediaLook &look = mediaLook();
    m_card->setObjectName(QStringLiteral("mediaCard"));
    auto *shadow = new QGraphicsDropShadowEffect(m_card);
    shadow->setColor(look.shadow);
    shadow->setBlurRadius(look.gap);
    shadow->setOffset(0, 2);
    m_card->setGraphicsEffect(shadow);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(look.spacing, look.spacing, look.spacing, look.spacing);
    outer->addWidget(m_card);

    // The diameter is the glyph plus the spacing on both sides plus 4: a glyph of 40 with a
    // spacing of 8 would give 40 + 16 + 4 = 60. The pause and stop buttons use the same sum with
    // their smaller control glyph size.
    m_record = new RoundButton({.glyph = MediaGlyph::microphone,
                                .diameter = look.recordGlyph + 2 * look.spacing + 4,
                                .glyphSize = look.recordGlyph,
                                .fill = look.record,
                                .ink = look.onControl},
                               m_card);
    m_record->setObjectName(QString::fromLatin1(kRecorderRecordName));
    m_pause = new RoundButton({.glyph = MediaGlyph::pause,
                               .diameter = look.controlGlyph + 2 * look.spacing + 4,
                               .glyphSize = look.controlGlyph,
                               .fill = look.control,
                               .ink = look.onControl},
                              m_card);
    m_pause->setObjectName(QStringLiteral("recorderPause"));
    m_stop = new RoundButton({.glyph = MediaGlyph::stop,
                              .diameter = look.controlGlyph + 2 * look.spacing + 4,
                              .glyphSize = look.controlGlyph,
                              .fill = look.control,
                              .ink = look.stopGlyph},
                             m_card);
    m_stop->setObjectName(QString::fromLatin1(kRecorderStopName));
    m_elapsed = elapsedLabel(look.elapsedSize, m_card);
    m_elapsed->setObjectName(QStringLiteral("recorderElapsed"));
    m_note = noteLabel(m_card);
    auto *close = new RoundButton({.glyph = MediaGlyph::close,
                                   .diameter = look.touchTarget,
                                   .glyphSize = look.smallGlyph,
                                   .fill = {},
                                   .ink = look.onCard},
                                  m_card);
    // layOut() finds this button by its object name, as no member points to it. Renaming it here
    // alone would hand the grid a null widget.
    close->setObjectName(QStringLiteral("recorderClose"));
    // The callback is moved into the click handler, which owns it from here on. It may be empty,
    // and a click then does nothing.
    connect(close, &QAbstractButton::clicked, this, [onClose = std::move(onClose)] {
        if (onClose)
            onClose();
    });
    close->setVisible(true);
    close->raise();

    connect(m_record, &QAbstractButton::clicked, this, [this] {
        // This button starts a recording but does not end one: a click while recording or paused
        // is ignored, and ending is left to the stop button. The click handler does not wait for
        // the started work; its effects show later through the changed signal.
        if (m_controller->state() == RecordState::stopped)
            startDetached(m_controller->startRecorder(), "start recording");
    });
    connect(m_pause, &QAbstractButton::clicked, this, [this] {
        startDetached(m_controller->handlePauseAndResumeRecorder(), "pause recording");
    });
    connect(m_stop, &QAbstractButton::clicked, this, [this] {
        if (m_controller->state() != RecordState::stopped)
            startDetached(m_controller->stopRecorder(), "stop recording");
    });

    // Set before the buttons can be clicked, so no recording can finish without its receiver in
    // place.
    m_controller->setStopCallback(std::move(onStop));
    m_controller->init();
    // Connected after init(), so anything init() changes is not signalled here; the refresh() at
    // the end of the constructor picks it up.
    connect(m_controller, &RecorderWindowController::changed, this, [this] { refresh(); });
    // layOut() reads m_landscape to choose its grid, so the orientation must be known first.
    // Storing it also gives resizeEvent() a value to compare with.
    m_landscape = Responsive::isLandscape(Responsive::metricsOf(*this));
    layOut();
    refresh();
}

RecorderWindow::~RecorderWindow()
{
    // The controller is a child and is deleted by the base class destructor, after this class's
    // own part is gone. Without the disconnect, a change signalled during that teardown would call
    // refresh() on a destroyed window.
    disconnect(m_controller, nullptr, this, nullptr);
}

void RecorderWindow::layOut()
{
    const MediaLook &look = mediaLook();
    // A widget holds one layout at a time, so the old grid must go before the new one can be
    // installed. Deleting a layout leaves its widgets alive, and they are placed again below; the
    // nested controls row goes with the grid and is rebuilt. On the first call there is no layout
    // and the delete does nothing.
    delete m_card->layout();
    auto *grid = new QGridLayout(m_card);
    grid->setContentsMargins(look.gap, look.gap, look.spacing, look.gap);
    grid->setSpacing(look.spacing);
    auto *controls = new QHBoxLayout;
    controls->setSpacing(look.spacing);
    controls->addWidget(m_pause);
    controls->addWidget(m_stop);
    QWidget *close = m_card->findChild<QWidget *>(QStringLiteral("recorderClose"));
    // Landscape puts the record button above the pause and stop pair in column 0. The elapsed time
    // is centred beside them across both rows, the close button sits in the far corner, and the
    // note runs under all three columns.
    if (m_landscape) {
        grid->addWidget(m_record, 0, 0, Qt::AlignCenter);
        grid->addLayout(controls, 1, 0, Qt::AlignCenter);
        grid->addWidget(m_elapsed, 0, 1, 2, 1, Qt::AlignCenter);
        grid->addWidget(close, 0, 2, Qt::AlignTop | Qt::AlignTrailing);
        grid->addWidget(m_note, 2, 0, 1, 3);
        grid->setColumnMinimumWidth(1, look.gap);
        // Both branches set a minimum size, so that the one left from the other orientation does
        // not stay in force.
        m_card->setMinimumSize(350, 200);
    } else {
        // Portrait stacks the parts in column 0. The close button has column 1 of the top row to
        // itself, and the note spans both columns at the bottom.
        grid->addWidget(close, 0, 1, Qt::AlignTop | Qt::AlignTrailing);
        grid->addWidget(m_record, 1, 0, Qt::AlignCenter);
        grid->addLayout(controls, 2, 0, Qt::AlignCenter);
        grid->addWidget(m_elapsed, 3, 0, Qt::AlignCenter);
        grid->addWidget(m_note, 4, 0, 1, 2);
        m_card->setMinimumSize(100, 300);
    }
}

void RecorderWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool landscape = Responsive::isLandscape(Responsive::metricsOf(*this));
    // exchange() stores the new orientation and returns the old one, so the grid is rebuilt just
    // when the two differ: false to true calls layOut(), true to true does nothing. This also
    // stops a resize caused by the new minimum size from rebuilding again while the orientation
    // holds.
    if (landscape != std::exchange(m_landscape, landscape))
        layOut();
}

void RecorderWindow::refresh()
{
    m_elapsed->setText(m_controller->formatDuration());
    const QString note = problemText(m_controller->problem());
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
}

SurveyRecorderWindow::SurveyRecorderWindow(const MediaPlatform &media, Params params,
                                           QWidget *parent)
    : QWidget(parent), m_media(media), m_params(std::move(params))
{
    setObjectName(QStringLiteral("surveyRecorder"));
    setLookStyle(*this, &mediaStyle);
    const MediaLook &look = mediaLook();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *box = new QFrame(this);
    // showPlayer() looks the box up by this name and adds to its layout, so the name and the
    // column layout must both be in place before it is called.
    box->setObjectName(QStringLiteral("mediaCard"));
    outer->addWidget(box);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(look.smallGap, look.smallGap, look.smallGap, look.smallGap);
    column->setSpacing(0);

    // Read-only mode ends the constructor here, before any recording control exists. A missing
    // path is passed on as an empty one, which gives a player bar with disabled controls.
    if (m_params.readOnly) {
        showPlayer(m_params.audioPath.value_or(QString()));
        return;
    }
    if (m_params.history) {
        // The box becomes the parent of the caller's widget and so deletes it along with itself.
        m_params.history->setParent(box);
        column->addWidget(m_params.history, 0, Qt::AlignTrailing);
    }
    m_controller = new RecorderWindowController(media.recorders, media.timersOrDefault(),
                                                media.clockOrDefault(),
                                                media.recordingDirOrDefault(), this);
    column->addSpacing(look.smallGap);
    m_elapsed = elapsedLabel(look.surveyElapsedSize, box);
    m_elapsed->setObjectName(QStringLiteral("surveyElapsed"));
    column->addWidget(m_elapsed, 0, Qt::AlignCenter);
    column->addSpacing(look.gap);
    m_level = new QProgressBar(box);
    m_level->setObjectName(QStringLiteral("surveyLevel"));
    // Matches the factor of 1000 in refresh(): a level of 0.42 is shown as 420. QProgressBar
    // ignores a value outside its range, so the bar would then keep its previous level.
    m_level->setRange(0, 1000);
    m_level->setTextVisible(false);
    m_level->setFixedHeight(look.levelHeight);
    m_level->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; }"
                                          "QProgressBar::chunk { background: %2; }")
                                   .arg(cssColour(look.levelTrack), cssColour(look.levelFill)));
    column->addWidget(m_level);
    auto *row = new QHBoxLayout;
    row->setSpacing(look.spacing);
    const RoundButton::Params flat{.glyph = MediaGlyph::microphoneOff,
                                   .diameter = look.touchTarget,
                                   .glyphSize = look.playerGlyph,
                                   .fill = {},
                                   .ink = look.onCard};
    m_record = new RoundButton(flat, box);
    m_record->setObjectName(QStringLiteral("surveyRecord"));
    RoundButton::Params pause = flat;
    pause.glyph = MediaGlyph::stop;
    m_pause = new RoundButton(pause, box);
    m_pause->setObjectName(QStringLiteral("surveyPause"));
    row->addStretch();
    row->addWidget(m_record);
    row->addWidget(m_pause);
    row->addStretch();
    column->addLayout(row);
    m_note = noteLabel(box);
    column->addWidget(m_note);

    // Here one button both starts and ends: any state other than stopped, paused included, ends
    // the recording.
    connect(m_record, &QAbstractButton::clicked, this, [this] {
        if (m_controller->state() == RecordState::stopped)
            startDetached(m_controller->startRecorder(), "start recording");
        else
            startDetached(m_controller->stopRecorder(), "stop recording");
    });
    connect(m_pause, &QAbstractButton::clicked, this, [this] {
        startDetached(m_controller->handlePauseAndResumeRecorder(), "pause recording");
    });
    // The controller hands over just the file, and the survey id is added here. Without an
    // onRecorded callback the recording is still offered for playback by refresh().
    m_controller->setStopCallback([this](const QString &file) {
        if (m_params.onRecorded)
            m_params.onRecorded(m_params.surveyId, file);
    });
    m_controller->init();
    connect(m_controller, &RecorderWindowController::changed, this, [this] { refresh(); });
    refresh();
}

SurveyRecorderWindow::~SurveyRecorderWindow()
{
    // In read-only mode there is no controller to disconnect from.
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
}

void SurveyRecorderWindow::showPlayer(const QString &path)
{
    // refresh() comes through here on each change while a finished file exists. Keeping the player
    // for an unchanged path means such a change does not cut off playback or lose the position.
    if (m_player && m_playerPath == path)
        return;
    delete m_player;
    m_playerPath = path;
    // The player bar has an inner frame with the same object name. findChild() prefers the closest
    // match, so it returns this window's own box.
    auto *box = findChild<QFrame *>(QStringLiteral("mediaCard"));
    m_player = new AudioPlayerWindow(m_media.players, path, box);
    m_player->setObjectName(QStringLiteral("surveyPlayer"));
    // The cast relies on the constructor having given the box a QVBoxLayout. The player goes to
    // the end of the column, below the note in the recording view.
    static_cast<QVBoxLayout *>(box->layout())->addWidget(m_player);
}

void SurveyRecorderWindow::refresh()
{
    // Needs the controller and the recording widgets, so it must not be called in read-only mode;
    // that mode returns before the signal is connected.
    const RecordState state = m_controller->state();
    m_elapsed->setText(m_controller->formatDuration());
    m_level->setVisible(state == RecordState::recording);
    m_level->setValue(int(m_controller->recordingDecibel() * 1000));
    // The live microphone is shown just while sound is being taken; a paused recording shows the
    // same glyph as a stopped one.
    m_record->setGlyph(state == RecordState::recording ? MediaGlyph::microphone
                                                       : MediaGlyph::microphoneOff);
    m_pause->setGlyph(state == RecordState::stopped ? MediaGlyph::stop : MediaGlyph::pause);
    m_pause->setEnabled(state != RecordState::stopped);
    const QString note = problemText(m_controller->problem());
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
    // The player exists just while the recorder is stopped and has a file. Starting a new
    // recording therefore removes the player of the previous one, so the old sound does not play
    // into the new recording.
    if (state == RecordState::stopped && m_controller->file()) {
        showPlayer(*m_controller->file());
    } else if (m_player) {
        delete m_player;
        // Cleared along with the path so that the next showPlayer() neither compares against nor
        // deletes a player that is already gone.
        m_player = nullptr;
        m_playerPath.clear();
    }
}

Audio::Audio(const MediaPlatform &media, bool disabled, RecordedFile onRecorded, QWidget *parent)
    : QWidget(parent), m_media(media), m_onRecorded(std::move(onRecorded))
{
    setObjectName(QStringLiteral("audioButton"));
    const MediaLook &look = mediaLook();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_button = new RoundButton({.glyph = MediaGlyph::microphone,
                                .diameter = look.smallButton,
                                .glyphSize = look.smallGlyph,
                                .fill = look.record,
                                .ink = look.onControl,
                                .disabledFill = look.disabled},
                               this);
    m_button->setObjectName(QString::fromLatin1(kAudioOpenName));
    m_button->setEnabled(!disabled);
    row->addWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, [this] { showAudioPane(); });
}

void Audio::showAudioPane()
{
    // A click while a pane is open must not stack a second recorder on top of it.
    if (m_pane)
        return;
    // The dialog belongs to the top-level window, not to this button, so it can outlive the button
    // if the form around it is rebuilt.
    auto *dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("audioPane"));
    dialog->setModal(true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    setLookStyle(*dialog, &mediaStyle);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(0, 0, 0, 0);
    // Both pointers turn null when their object is deleted. The dialog deletes itself on closing
    // and stopping runs detached from the click, so a callback may arrive after either one is
    // gone.
    const QPointer<QDialog> pane(dialog);
    const QPointer<Audio> self(this);
    auto *recorder = new RecorderWindow(
            m_media,
            [self, pane](const QString &file) {
                // The file is delivered before the pane closes, and the pane is tested afterwards
                // because the receiver may already have closed it. With WA_DeleteOnClose, close()
                // defers the deletion to the event loop, so the recorder is not destroyed inside
                // its own callback.
                if (self && self->m_onRecorded)
                    self->m_onRecorded(file);
                if (pane)
                    pane->close();
            },
            [pane] {
                if (pane)
                    pane->close();
            },
            dialog);
    column->addWidget(recorder);
    m_pane = dialog;
    // show() returns at once, unlike exec(), so no nested event loop runs here; the result arrives
    // through the callbacks above.
    dialog->show();
}

} // namespace tarvik
