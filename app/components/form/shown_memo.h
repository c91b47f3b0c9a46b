#pragma once

// What a view showed last, for the views that redraw only when what they show changes:
//
//     if (m_shown.changed({label, ticked, disabled}))
//         redraw();
//
// A view that follows a holder uses watch (core/watch.h) instead; this is for the inputs a form
// hands a view at each of its builds.

#include <optional>
#include <utility>

namespace tarvik {

template<class T>
class ShownMemo
{
public:
    // Whether `now` differs from what was shown last (true the first time); `now` is then what
    // was shown last.
    bool changed(const T &now)
    {
        if (m_last && *m_last == now)
            return false;
        m_last = now;
        return true;
    }
    // What the view shows now without asking, as after the user's own edit: the stored value
    // that echoes it is then no change.
    void remember(T now) { m_last = std::move(now); }
    // None before the first change.
    const std::optional<T> &last() const { return m_last; }
    // The next `changed` is true whatever it is given.
    void forget() { m_last.reset(); }

private:
    std::optional<T> m_last;
};

} // namespace tarvik
