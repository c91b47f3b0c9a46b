#include "host_window.h"

#include <QCloseEvent>
#include <QVBoxLayout>
#include <QWindow>

namespace tarvik::host {

HostWindow::HostWindow()
{
    setWindowTitle(QStringLiteral("tarvik_mobile"));
    place();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void HostWindow::place()
{
    // Logical pixels: Qt scales them to the monitor's DPI, and follows the window when it
    // moves to a monitor of another DPI.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    move(kX, kY);
    resize(kWidth - frame.left() - frame.right(), kHeight - frame.top() - frame.bottom());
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
