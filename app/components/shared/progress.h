#pragma once

#include <QColor>
#include <QWidget>

namespace tarvik {

class BusyIndicator;

// The busy layer over a screen while it loads: a faint white veil that takes the screen's taps,
// with a turning indicator in its centre. Made over a parent, it covers the parent and follows
// its size.
class Progress : public QWidget
{
    Q_OBJECT
    // Set by the style sheet.
    Q_PROPERTY(QColor veil READ veil WRITE setVeil)

public:
    static constexpr qreal kOpacity = 0.1;

    explicit Progress(QWidget *parent, qreal opacity = kOpacity);

    QColor veil() const { return m_veil; }
    void setVeil(const QColor &veil);
    qreal opacity() const { return m_opacity; }
    BusyIndicator *indicator() const { return m_indicator; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    qreal m_opacity;
    QColor m_veil;
    BusyIndicator *m_indicator;
};

} // namespace tarvik
