#include "url_launcher/url_launcher_plugin.h"

#include <QDesktopServices>

namespace tarvik::plugins {

bool isLaunchableUrl(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return false;
}

QCoro::Task<bool> UrlLauncherPlugin::canLaunch(QUrl url)
{
    co_return isLaunchableUrl(url);
}

QCoro::Task<bool> UrlLauncherPlugin::launch(QUrl url)
{
    if (!isLaunchableUrl(url))
        co_return false;
    co_return QDesktopServices::openUrl(url);
}

} // namespace tarvik::plugins
