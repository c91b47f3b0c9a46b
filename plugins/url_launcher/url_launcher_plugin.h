#pragma once

#include "platform/url_launcher.h"

namespace tarvik::plugins {

// Only web and mail addresses leave the program: the addresses come from server data, and a
// file or custom-scheme address would let that data start programs on the machine.
bool isLaunchableUrl(const QUrl &url);

class UrlLauncherPlugin final : public UrlLauncher
{
public:
    QCoro::Task<bool> canLaunch(QUrl url) override;
    QCoro::Task<bool> launch(QUrl url) override;
};

} // namespace tarvik::plugins
