#pragma once

// The application's own files beside the program: the fonts it registers with Qt and the
// images the screens show.

#include <QString>
#include <QStringView>

namespace tarvik {

// Registers the interface and icon fonts of <assetsDir>/fonts and remembers the folder for
// assetPath. A font that cannot be read logs a warning and is left out: the interface then
// shows the system's font, never stops. False when one was left out. A font registered by an
// earlier call is not registered again.
bool loadAssets(const QString &assetsDir);

// <assetsDir>/<relative> of the last loadAssets, empty before one.
QString assetPath(QStringView relative);

} // namespace tarvik
