#pragma once

// Full-screen, zoomable views of one picture: a stored picture under its name, whose bar slides
// away on a tap and may offer to delete it; and bare views of an address or a local file that
// a tap closes.

#include "components/shared/media/zoomable_image.h"
#include "models/activity/observation.h"

#include <QWidget>

#include <functional>

class QPropertyAnimation;

namespace tarvik {

class Navigator;
class RoundButton;
class ViewerBar;

class ImageFullscreen : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSlideMs = 400;

    ImageFullscreen(Picture picture, std::function<void()> onDelete, Navigator &navigator,
                    ImageLoader loader, QWidget *parent = nullptr);

    bool barVisible() const { return m_visible; }
    void toggleBar();
    ViewerBar *bar() const { return m_bar; }
    RoundButton *deleteButton() const { return m_delete; }
    ZoomableImage *image() const { return m_image; }
    QPropertyAnimation *slide() const { return m_slide; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeBar();

    ZoomableImage *m_image;
    ViewerBar *m_bar;
    RoundButton *m_delete = nullptr;
    QPropertyAnimation *m_slide;
    bool m_visible = true;
};

// Any of the two bare views: the picture at `address` through `loader`; a tap closes the page.
class ImageFullScreenWithUrl : public QWidget
{
    Q_OBJECT

public:
    ImageFullScreenWithUrl(QString address, Navigator &navigator, ImageLoader loader,
                           QWidget *parent = nullptr);
    ZoomableImage *image() const { return m_image; }

private:
    ZoomableImage *m_image;
};

class ImageFullScreenWithLocalUrl : public ImageFullScreenWithUrl
{
    Q_OBJECT

public:
    ImageFullScreenWithLocalUrl(QString path, Navigator &navigator, QWidget *parent = nullptr);
};

} // namespace tarvik
