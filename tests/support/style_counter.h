#pragma once

// How often each widget was styled while it lives: a widget hears once of the style it is made
// under; each further time it was matched against every rule again.

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QStringList>
#include <QWidget>

namespace tarvik::testing {

class StyleCounter final : public QObject
{
public:
    StyleCounter() { qApp->installEventFilter(this); }
    ~StyleCounter() override { qApp->removeEventFilter(this); }
    int times(QObject *widget) const { return m_times.value(widget); }
    // The classes of the widgets under `root` styled more than once.
    QStringList styledAgain(const QWidget &root) const
    {
        QStringList again;
        for (QWidget *w : root.findChildren<QWidget *>()) {
            if (times(w) > 1)
                again.append(QString::fromLatin1(w->metaObject()->className()));
        }
        return again;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++m_times[watched];
        return false;
    }

private:
    QHash<QObject *, int> m_times;
};

} // namespace tarvik::testing
