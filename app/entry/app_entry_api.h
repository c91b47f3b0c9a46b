#pragma once

// The one interface between the host program and the application library. The host loads
// data/app.so by absolute path, resolves TARVIK_APP_ENTRY_SYMBOL, checks the version of the
// table it returns and calls start, then stop once the window has been closed. Nothing else
// crosses the boundary, and neither side frees what the other made.

#include <cstddef>
#include <cstdint>

class QWidget;
namespace tarvik {
class PlatformRegistry;
}

#define TARVIK_APP_API_VERSION 1
#define TARVIK_APP_ENTRY_SYMBOL "tarvik_app_entry_v1"

extern "C" {

struct TarvikHostContext
{
    std::uint32_t size; // sizeof(TarvikHostContext) as the host was built with it
    std::uint32_t apiVersion; // TARVIK_APP_API_VERSION of the host
    int argc; // the command-line words after the program name
    const char *const *argv; // each UTF-8 and NUL-terminated
    const char *dataDir; // UTF-8 absolute path of the folder holding app.so
    const char *assetsDir; // UTF-8 absolute path of dataDir/assets
    QWidget *window; // the host's top-level window; its layout takes the root view
    tarvik::PlatformRegistry *platform; // the native services, alive until after stop
    char *error; // start writes one line here (NUL-terminated) when it fails
    std::size_t errorSize;
};

struct TarvikAppEntry
{
    std::uint32_t apiVersion; // TARVIK_APP_API_VERSION of the library
    // Builds the root view inside ctx->window. 0 on success; anything else means the
    // application view could not be made.
    int (*start)(const TarvikHostContext *ctx);
    // Deletes what start made, before the host destroys the window.
    void (*stop)();
};

typedef const TarvikAppEntry *(*TarvikAppEntryFn)();
}
