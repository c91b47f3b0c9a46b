#pragma once

#include <QByteArrayList>

#include <memory>
#include <string>
#include <vector>

namespace tarvik {
class PlatformRegistry;
}

namespace tarvik::host {

// Owns the plug-in objects for the whole run; they go in reverse order of registration,
// after the application has stopped.
class NativePlugIns
{
public:
    NativePlugIns() = default;
    NativePlugIns(const NativePlugIns &) = delete;
    NativePlugIns &operator=(const NativePlugIns &) = delete;
    ~NativePlugIns();

    void keep(std::shared_ptr<void> plugin) { m_plugins.push_back(std::move(plugin)); }

private:
    std::vector<std::shared_ptr<void>> m_plugins;
};

// The registration names in registration order, as built into this program.
QByteArrayList nativePlugInNames();

// Registers every native plug-in once, in the fixed order. `arguments` are the command-line
// words after the program name (the deep-link plug-in takes the launch link from them).
void registerNativePlugIns(PlatformRegistry &registry, NativePlugIns &owner,
                           const std::vector<std::string> &arguments);

} // namespace tarvik::host
