#pragma once

#include <QAbstractButton>
#include <QColor>

namespace tarvik {

// The pictures of the media buttons. Those the icon font has come from it; the player's are
// drawn, the font having none.
enum class MediaGlyph {
    microphone,
    microphoneOff,
    pause,
    stop,
    play,
    speaker,
    speakerOff,
    camera,
    switchCamera,
    image,
    close,
    trash,
    folder,
};

// A round button filled with one colour and holding one glyph; flat (no fill) when the fill is
// transparent. Disabled, it shows the disabled colour and takes no press.
class RoundButton : public QAbstractButton
{
    Q_OBJECT

public:
    struct Params
    {
        MediaGlyph glyph = MediaGlyph::microphone;
        int diameter = 48;
        int glyphSize = 24;
        QColor fill{};
        QColor ink{};
        QColor disabledFill{};
    };

    explicit RoundButton(Params params, QWidget *parent = nullptr);

    MediaGlyph glyph() const { return m_params.glyph; }
    void setGlyph(MediaGlyph glyph);
    void setFill(const QColor &fill);
    const Params &params() const { return m_params; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Params m_params;
};

} // namespace tarvik
