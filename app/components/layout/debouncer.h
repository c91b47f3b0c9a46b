#pragma once

#include <QObject>

#include <functional>

class QTimer;

namespace tarvik {

// Of a burst of actions, runs only the last, one delay after it was given. An action still
// waiting when the debouncer goes is dropped.
class Debouncer : public QObject
{
    Q_OBJECT
public:
    explicit Debouncer(int delayMs, QObject *parent = nullptr);

    void run(std::function<void()> action);

    bool isPending() const;
    int delayMs() const { return m_delayMs; }

private:
    int m_delayMs;
    QTimer *m_timer;
    std::function<void()> m_action;
};

} // namespace tarvik
