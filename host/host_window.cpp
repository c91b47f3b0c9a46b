#include "host_window.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace tarvik::host {

HostWindow::HostWindow()
{
    setWindowTitle(QStringLiteral("tarvik_mobile"));
    // Logical pixels: Qt scales them to the monitor's DPI, and follows the window when it
    // moves to a monitor of another DPI.
    move(kX, kY);
    resize(kWidth, kHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void HostWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        Q_EMIT closed();
}

bool HostWindow::event(QEvent *event)
{
    // An activated window hands the keyboard to the application's view.
    if (event->type() == QEvent::WindowActivate && !focusWidget() && layout()->count() > 0) {
        if (QWidget *content = layout()->itemAt(0)->widget())
            content->setFocus(Qt::ActiveWindowFocusReason);
    }
    return QWidget::event(event);
}

} // namespace tarvik::host
