#pragma once

// The crop and rotate window: a frame of a free or fixed aspect ratio over the picture, quarter
// turns, and the result written to a new file in the temporary folder.

#include <QImage>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

namespace tarvik {

class Navigator;

enum class CropImageRatioOption { free, square1x1, ratio4x3, ratio16x9 };
std::optional<double> cropRatio(CropImageRatioOption option);
QString cropRatioLabel(CropImageRatioOption option);

// The crop view's controller: the frame in fractions of the turned picture, the aspect ratio
// and the quarter turns (clockwise).
class CropController
{
public:
    static constexpr QRectF kDefaultFrame{0.1, 0.1, 0.8, 0.8};

    void setAspectRatio(std::optional<double> ratio, QSize imageSize);
    std::optional<double> aspectRatio() const { return m_ratio; }
    void rotateLeft() { m_turns = (m_turns + 3) % 4; }
    void rotateRight() { m_turns = (m_turns + 1) % 4; }
    int quarterTurns() const { return m_turns; }
    QRectF frame() const { return m_frame; }
    void setFrame(QRectF frame) { m_frame = frame; }
    // The picture turned as the controller says.
    QImage turned(const QImage &image) const;
    // The frame applied to the turned picture.
    QImage cropped(const QImage &image) const;

private:
    std::optional<double> m_ratio;
    QRectF m_frame = kDefaultFrame;
    int m_turns = 0;
};

class CropImageWindow : public QWidget
{
    Q_OBJECT

public:
    CropImageWindow(Navigator &navigator, QString file, QString folder, QWidget *parent = nullptr);

    // Pushes the window for the file; `done` gets the new file, or none when the window was
    // left another way or produced nothing.
    static void cropImage(Navigator &navigator, const QString &file, const QString &folder,
                          std::function<void(std::optional<QString>)> done);

    CropController &controller() { return m_controller; }
    void chooseRatio(CropImageRatioOption option);
    void rotateLeft();
    void rotateRight();
    // Writes the crop and closes the window with its path; the path, or none.
    std::optional<QString> finish();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRectF imageBox() const;

    Navigator &m_navigator;
    QString m_file;
    QString m_folder;
    QImage m_image;
    CropController m_controller;
    QWidget *m_bar = nullptr;
    int m_corner = -1; // the corner dragged, 4 for the whole frame, -1 for none
    QPointF m_lastPoint;
};

} // namespace tarvik
