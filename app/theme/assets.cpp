/*
 * Registers a fixed set of fonts with Qt and builds paths below the assets folder. Both functions
 * share the remembered folder, so loadAssets() has to run before assetPath(), and the font
 * database needs the QGuiApplication to exist.
 */
#include "theme/assets.h"

#include "core/log.h"

#include <QDir>
#include <QFontDatabase>
#include <QHash>

namespace tarvik {

namespace {

constexpr const char16_t *kFonts[] = {
        u"TarvikIcons.ttf",
        u"Roboto-Regular.ttf",
        u"Roboto-Medium.ttf",
        u"Roboto-Bold.ttf",
};

QString &assetsSlot()
{
    static QString dir;
    return dir;
}

// Font file to its id, so that a second call does not add the same faces twice.
QHash<QString, int> &registered()
{
    static QHash<QString, int> fonts;
    return fonts;
}

} // namespace

bool loadAssets(const QString &assetsDir)
{
    // Stored before the fonts are tried, so assetPath() works even when one fails.
    assetsSlot() = assetsDir;
    bool all = true;
    for (const char16_t *name : kFonts) {
        const QString path
                = QDir(assetsDir).filePath(QStringLiteral("fonts/") + QString::fromUtf16(name));
        // The key is the full path, so the same file name under another folder is registered anew.
        if (registered().contains(path))
            continue;
        const int id = QFontDatabase::addApplicationFont(path);
        if (id < 0) {
            qCWarning(lcUi).noquote() << "Font not loaded, the system's is shown instead:" << path;
            // The path is not recorded, so a later call tries this font again.
            all = false;
            continue;
        }
        registered().insert(path, id);
    }
    return all;
}

QString assetPath(QStringView relative)
{
    if (assetsSlot().isEmpty())
        return {};
    return QDir(assetsSlot()).filePath(relative.toString());
}

} // namespace tarvik
