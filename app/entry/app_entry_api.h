#pragma once

// The one interface between the host program and the application library. The host loads
// data/app.so, resolves these two symbols and calls them; nothing else crosses the boundary.

class QWidget;

extern "C" {

#define TARVIK_APP_API_VERSION 1

struct TarvikHostContext
{
    int apiVersion; // TARVIK_APP_API_VERSION of the host
    int argc; // the words after the program name
    const char *const *argv; // UTF-8
    const char *assetsDir; // UTF-8 absolute path of data/assets
    QWidget *window; // the host's top-level window; the app sets its content
    void *plugins; // the host's plug-in registry
};

// Builds the root view inside ctx->window. Returns 0 on success; anything else means the
// application view could not be made.
typedef int (*TarvikAppStartFn)(const TarvikHostContext *ctx);
// Deletes what start made, before the host destroys the window.
typedef void (*TarvikAppStopFn)();

#define TARVIK_APP_START_SYMBOL "tarvik_app_start_v1"
#define TARVIK_APP_STOP_SYMBOL "tarvik_app_stop_v1"
}
