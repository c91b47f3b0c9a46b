#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QWidget;

namespace tarvik {

// Tells a view when its window turns between portrait and landscape (landscape: wider than
// high). Nothing is told before the view's first frame, as nothing was seen yet.
class OrientationListener : public QObject
{
    Q_OBJECT
public:
    enum class Orientation { Portrait, Landscape };

    OrientationListener(QWidget &view, std::function<void()> onOrientationChanged);

    std::optional<Orientation> lastSeen() const { return m_last; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Orientation current() const;
    void watchWindow();

    QPointer<QWidget> m_view;
    QPointer<QWidget> m_window;
    std::function<void()> m_changed;
    std::optional<Orientation> m_last;
};

} // namespace tarvik
