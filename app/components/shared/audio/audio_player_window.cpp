/*
 * Shows a playback bar over a platform audio player and keeps it in step with that player. Clicks
 * and slider drags go to the player, whose callbacks store the latest position and length, and
 * refresh() then redraws the glyphs, the time and the slider from that state. Without a player the
 * methods that drive it return early, and the bar shows a note with its controls disabled.
 * Finishing a file counts as a stop, after which the next play() sets the source again.
 */
#include "components/shared/audio/audio_player_window.h"

#include "components/shared/media/media_buttons.h"
#include "components/shared/media/media_look.h"
#include "core/translation_service.h"
#include "platform/audio_player.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace tarvik {

namespace {

// The slider counts in thousandths of the length, whatever that length is: in a file of 200 s one
// step is 200 ms.
constexpr int kSliderSteps = 1000;

} // namespace

AudioPlayerWindow::AudioPlayerWindow(AudioPlayerFactory *players, QString path, QWidget *parent)
    : QWidget(parent), m_player(players ? players->create() : nullptr), m_path(std::move(path)),
      m_time(new QLabel), m_slider(new QSlider(Qt::Horizontal)), m_note(new QLabel)
{
    setObjectName(QStringLiteral("audioPlayer"));
    setLookStyle(*this, &mediaStyle);
    const MediaLook &look = mediaLook();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("mediaCard"));
    card->setMinimumHeight(look.playerHeight);
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setColor(look.primary);
    shadow->setBlurRadius(look.spacing);
    shadow->setOffset(0, 1);
    card->setGraphicsEffect(shadow);
    outer->addWidget(card);

    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(look.gap, look.spacing, look.gap, look.spacing);
    auto *rowHolder = new QWidget(card);
    rowHolder->setMaximumWidth(look.playerRowWidth);
    auto *row = new QHBoxLayout(rowHolder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(look.smallGap);
    const RoundButton::Params round{.glyph = MediaGlyph::play,
                                    .diameter = look.touchTarget,
                                    .glyphSize = look.playerGlyph,
                                    .fill = look.primary,
                                    .ink = look.onControl,
                                    .disabledFill = look.disabled};
    m_play = new RoundButton(round, rowHolder);
    m_play->setObjectName(QString::fromLatin1(kPlayerPlayName));
    // The player itself is asked for its state rather than a flag kept here, so the button also
    // does the right thing after a file has ended on its own.
    connect(m_play, &QAbstractButton::clicked, this, [this] {
        if (m_player && m_player->isPlaying())
            pause();
        else
            play();
    });
    row->addWidget(m_play);
    m_time->setObjectName(QStringLiteral("playerTime"));
    m_time->setProperty("kind", QStringLiteral("mediaNote"));
    // Times read left to right in every language.
    m_time->setLayoutDirection(Qt::LeftToRight);
    row->addWidget(m_time);
    m_slider->setObjectName(QStringLiteral("playerSlider"));
    m_slider->setRange(0, kSliderSteps);
    m_slider->setMinimumHeight(look.touchTarget);
    m_slider->setStyleSheet(QStringLiteral("QSlider::sub-page:horizontal { background: %1; }"
                                           "QSlider::add-page:horizontal { background: %2; }"
                                           "QSlider::groove:horizontal { height: 4px; }"
                                           "QSlider::handle:horizontal { background: %1;"
                                           " width: 16px; margin: -6px 0; border-radius: 8px; }")
                                    .arg(cssColour(look.primary), cssColour(look.secondary)));
    // sliderMoved comes from the user's drag and not from setValue(), so the updates made by
    // refresh() do not turn into seeks. A handle at 250 asks for a share of 0.25.
    connect(m_slider, &QSlider::sliderMoved, this,
            [this](int value) { seekTo(double(value) / kSliderSteps); });
    row->addWidget(m_slider, 1);
    RoundButton::Params mute = round;
    mute.glyph = MediaGlyph::speaker;
    m_mute = new RoundButton(mute, rowHolder);
    m_mute->setObjectName(QStringLiteral("playerMute"));
    connect(m_mute, &QAbstractButton::clicked, this, [this] { toggleMute(); });
    row->addWidget(m_mute);
    column->addWidget(rowHolder);
    m_note->setObjectName(QStringLiteral("playerNote"));
    m_note->setProperty("kind", QStringLiteral("mediaNote"));
    m_note->setWordWrap(true);
    column->addWidget(m_note);

    // The callbacks call refresh(), which uses both buttons, the label and the slider, so this
    // must follow their creation. They are registered before setSource() so that a length reported
    // during loading is not missed.
    if (m_player) {
        m_playerStateChangedSubscription = m_player->onCompleted([this] { stop(); });
        m_positionChangedSubscription = m_player->onPositionChanged([this](qint64 ms) {
            m_position = ms;
            refresh();
        });
        m_durationChangedSubscription = m_player->onDurationChanged([this](qint64 ms) {
            m_duration = ms;
            refresh();
        });
        m_player->setSource(m_path);
        // The source is now set, so the first play() does not set it a second time.
        m_started = true;
        m_player->setVolume(1);
    } else {
        m_note->setText(uiText(u"La lecture audio n'est pas disponible sur ce poste"));
    }
    // An empty path disables the controls just as a missing player does, but the note has text
    // only when there is no player.
    const bool usable = m_player && !m_path.isEmpty();
    m_play->setEnabled(usable);
    m_mute->setEnabled(usable);
    m_slider->setEnabled(usable);
    m_note->setVisible(!m_note->text().isEmpty());
    refresh();
}

AudioPlayerWindow::~AudioPlayerWindow()
{
    // The callbacks hold a bare this pointer, so they are cancelled before the player is
    // destroyed; otherwise an event sent during its teardown could reach a window that is itself
    // going away.
    m_playerStateChangedSubscription.cancel();
    m_positionChangedSubscription.cancel();
    m_durationChangedSubscription.cancel();
    m_player.reset();
}

void AudioPlayerWindow::play()
{
    if (!m_player || m_path.isEmpty())
        return;
    // A paused file goes on from where it stopped; a stopped one starts again.
    if (!m_started) {
        m_player->setSource(m_path);
        m_started = true;
    }
    m_player->play();
    refresh();
}

void AudioPlayerWindow::pause()
{
    if (!m_player)
        return;
    m_player->pause();
    refresh();
}

void AudioPlayerWindow::stop()
{
    if (!m_player)
        return;
    m_player->stop();
    // Makes the next play() set the source again. pause() leaves this flag alone, which is what
    // lets a paused file resume.
    m_started = false;
    refresh();
}

void AudioPlayerWindow::seekTo(double share)
{
    if (!m_player || !m_duration)
        return;
    // With a length of 200000 ms a share of 0.25 seeks to 50000 ms. m_position is not touched
    // here; the display follows once the player reports its new position.
    m_player->seek(std::llround(share * double(*m_duration)));
}

void AudioPlayerWindow::toggleMute()
{
    if (!m_player)
        return;
    // The volume is chosen from the old state, so this must come before the flag is flipped: a
    // muted player goes back to 1, an audible one to 0.
    m_player->setVolume(m_muted ? 1 : 0);
    m_muted = !m_muted;
    refresh();
}

QString AudioPlayerWindow::timeText() const
{
    // A position of 5000 ms in a file of 200000 ms reads "00:05 /03:20".
    return formatTimer(m_position) + QStringLiteral(" /") + formatTimer(m_duration);
}

void AudioPlayerWindow::refresh()
{
    m_play->setGlyph(m_player && m_player->isPlaying() ? MediaGlyph::pause : MediaGlyph::play);
    m_mute->setGlyph(m_muted ? MediaGlyph::speakerOff : MediaGlyph::speaker);
    m_time->setText(timeText());
    // While the user holds the handle, playback must not pull it away, so the slider is left alone
    // until it is released. Otherwise 50000 ms of 200000 ms puts it at 250.
    if (!m_slider->isSliderDown())
        m_slider->setValue(int(std::lround(sliderShare() * kSliderSteps)));
}

QString AudioPlayerWindow::formatTimer(std::optional<qint64> ms)
{
    if (!ms)
        return QStringLiteral("00:00");
    // Part seconds are cut off, not rounded: 65900 ms gives 65 s and so "01:05".
    const qint64 seconds = *ms / 1000;
    const auto two = [](qint64 n) {
        return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    };
    // The minutes wrap at 60, so 3725 s, which is 62 min 5 s, shows as "02:05".
    return two((seconds / 60) % 60) + QLatin1Char(':') + two(seconds % 60);
}

double AudioPlayerWindow::sliderValue(std::optional<qint64> positionMs,
                                      std::optional<qint64> durationMs)
{
    if (!positionMs || !durationMs)
        return 0;
    // A position at or past the end puts the slider back at the start. The test also keeps a
    // length of 0 away from the division, since every position is then either <= 0 or >= the
    // length.
    if (*positionMs <= 0 || *positionMs >= *durationMs)
        return 0;
    return double(*positionMs) / double(*durationMs);
}

} // namespace tarvik
