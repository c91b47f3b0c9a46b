// A widget the end-to-end programs find by the object name its screen gives it. Pages list
// these, so that a program says which screen's widget it drives.

#pragma once

#include "e2e_driver.h"

#include <QAbstractButton>

namespace tarvik::e2e {

struct NamedWidget
{
    const char *name;

    // The shown widget, or null.
    template<class W = QWidget>
    W *get() const
    {
        return shown<W>(name);
    }
    bool waitShown(int timeoutMs = kScreenTimeoutMs) const
    {
        return e2e::waitShown(name, timeoutMs);
    }
    // Whether the widget, a button, is shown and can be pressed within the time.
    bool waitEnabled(int timeoutMs = kScreenTimeoutMs) const
    {
        return QTest::qWaitFor(
                [this] {
                    auto *button = get<QAbstractButton>();
                    return button && button->isEnabled();
                },
                timeoutMs);
    }
    // The name as QObject keeps it, for findChild and comparisons.
    QString objectName() const { return QString::fromLatin1(name); }
    void click() const { e2e::click(name); }
    void type(const QString &text) const { typeInto(name, text); }
    void clear() const { clearField(name); }
};

} // namespace tarvik::e2e
