#pragma once

// One plan of the registry's map tab: its picture, zoomed and panned by the user, with a pin
// per equipment placed on it. Pins keep their size on screen whatever the zoom, follow the pin
// filter saved for the location, take their equipment's colour, and open its detail on a tap.

#include "models/location/location.h"
#include "modules/equipment/equipment_map_views.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QTransform>
#include <QWidget>

#include <memory>
#include <optional>

namespace tarvik {

// The width a plan is decoded at for a screen whose longest side is `longestSide` device
// independent pixels: 3.5 screens of device pixels, within 1024 to 8192.
int planDecodeWidth(double longestSide, double devicePixelRatio);
// The transformation that fits a plan of `image` into `viewport`: across a portrait screen,
// else down a landscape one, centred along the other side.
QTransform planFitting(QSizeF viewport, QSizeF image, bool portrait);
// What pins are multiplied by to keep their size on screen under `transform`.
double pinFactor(const QTransform &transform);
// The box of a pin in the plan's drawing space; none for a pin without a point.
std::optional<QRectF> pinBox(const PlanPin &pin, double factor, double scaleX, double scaleY);
// The index of the pin drawn on top at `point` (drawing space), none when no pin is there.
std::optional<qsizetype> pinAt(const QList<PlanPin> &pins, QPointF point, double factor,
                               double scaleX, double scaleY);
// The address of a plan's picture, empty when it has none.
QString planImageAddress(const QString &apiHost, const Location &location);

class PlanViewItem final : public QWidget
{
    Q_OBJECT
    // What the program's own drivers read of a shown plan.
    Q_PROPERTY(bool firstFrameShown READ firstFrameShown)
    Q_PROPERTY(int shownPinCount READ shownPinCount)
    Q_PROPERTY(QTransform transformation READ transformation)
public:
    static constexpr double kMinZoom = 0.01;
    static constexpr double kMaxZoom = 20;

    PlanViewItem(PlanViewServices services, Location location, std::optional<qint64> menuId,
                 QWidget *parent = nullptr);
    ~PlanViewItem() override;

    // Another location starts again unless it shows the same plan.
    void setLocation(const Location &location);

    const QList<PlanPin> &shownPins() const { return m_pins; }
    int shownPinCount() const { return int(m_pins.size()); }
    const QTransform &transformation() const { return m_transform; }
    void setTransformation(const QTransform &transform);
    std::optional<QSizeF> imageSize() const;
    double scaleX() const { return m_scaleX; }
    double scaleY() const { return m_scaleY; }
    bool firstFrameShown() const { return m_firstFrame; }
    bool showsProgress() const;
    // The picture could not be had: its words and "Réessayer" show instead of the spinner.
    bool showsFailure() const;
    // A tap at `position` (widget coordinates).
    void tapAt(QPointF position);
    // Zooms by `factor` around `centre` (widget coordinates), within the bounds.
    void zoomBy(double factor, QPointF centre);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;

private:
    void reset();
    void refreshPins();
    void placeProgress();
    void pressAt(QPointF position);
    void dragTo(QPointF position);
    void releaseAt(QPointF position);
    void fit();
    QCoro::Task<void> load();
    void scheduleLoad();

    PlanViewServices m_services;
    Location m_location;
    std::optional<qint64> m_menuId;
    QTransform m_transform;
    std::optional<double> m_imageWidth;
    std::optional<double> m_imageHeight;
    double m_scaleX = 1;
    double m_scaleY = 1;
    bool m_firstFrame = false;
    std::optional<QSizeF> m_layoutSize;
    quint64 m_generation = 0;
    QPixmap m_image;
    QList<PlanPin> m_pins;
    QWidget *m_progress;
    QWidget *m_failure;
    bool m_failed = false;
    std::optional<QPointF> m_pressAt;
    QPointF m_lastDrag;
    bool m_dragged = false;
    std::shared_ptr<bool> m_alive;
};

} // namespace tarvik
