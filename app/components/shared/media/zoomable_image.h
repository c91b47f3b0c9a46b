#pragma once

// A picture shown whole in its box, which the wheel (or a pinch) zooms and a drag moves, and
// the loaders the picture views get their pictures from.

#include <QCoroTask>
#include <QImage>
#include <QWidget>

#include <functional>

namespace tarvik {

// The picture at an address or path; throws when it cannot be had.
using ImageLoader = std::function<QCoro::Task<QImage>(QString address)>;

// Pictures of the company server (full addresses or server paths) through the shared client,
// each fetched once per run.
ImageLoader networkImageLoader();
// Pictures of local files.
ImageLoader localImageLoader();

class ZoomableImage : public QWidget
{
    Q_OBJECT

public:
    static constexpr double kMinScale = 1.0;
    static constexpr double kMaxScale = 4.0;

    explicit ZoomableImage(QWidget *parent = nullptr);

    // Loads the picture; until it comes (or when it fails) the box stays empty.
    void load(const ImageLoader &loader, const QString &address);
    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }
    double scale() const { return m_scale; }
    void setScale(double scale);
    // A list tile: crops to fill the box instead of showing the picture whole, with rounded
    // corners, and does not zoom.
    void setTile(int cornerRadius);

Q_SIGNALS:
    // A press and release without a drag.
    void tapped();
    // A drag over a tile, by `dx` pixels, at its release.
    void swiped(int dx);

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    QCoro::Task<void> fetch(ImageLoader loader, QString address);

    QImage m_image;
    double m_scale = kMinScale;
    QPointF m_offset;
    QPoint m_pressAt;
    QPointF m_offsetAtPress;
    bool m_dragged = false;
    bool m_pressed = false;
    bool m_tile = false;
    int m_radius = 0;
    quint64 m_request = 0;
};

} // namespace tarvik
