#pragma once

#include <QWidget>

class QTimer;

namespace tarvik {

// A turning arc in the palette's highlight colour (the theme's primary), for work of unknown
// length. It turns only while visible.
class BusyIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit BusyIndicator(int size, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_size;
    int m_angle = 0;
    QTimer *m_timer;
};

} // namespace tarvik
