#pragma once

// Work kept on the device as a user meets it after a day without the company server, for the
// shots of the synchronisation screen and the drawer: a store in a temporary folder and the one
// replay over queues of that work. After run(), a creation and a form's values were refused by
// the server, a step validation waits behind the refused creation, and other values wait for a
// server that did not take them.

#include <memory>

namespace tarvik::offline {
class OfflineReplay;
}

namespace tarvik::gallery {

class ShownWork
{
public:
    ShownWork();
    ~ShownWork();
    ShownWork(const ShownWork &) = delete;
    ShownWork &operator=(const ShownWork &) = delete;

    offline::OfflineReplay &replay();
    // Starts a run whose first piece waits until release(): the run is under way.
    void startHeld();
    void release();
    // One whole run, its refusals recorded.
    void run();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tarvik::gallery
