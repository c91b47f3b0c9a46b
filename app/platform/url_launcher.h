#pragma once

#include <QCoro/QCoroTask>
#include <QUrl>

namespace tarvik {

// Opens addresses outside the application with the system's default handler.
class UrlLauncher
{
public:
    static constexpr const char *serviceKey = "tarvik.url_launcher/1";
    virtual ~UrlLauncher() = default;

    // Whether `launch` would hand the address on.
    virtual QCoro::Task<bool> canLaunch(QUrl url) = 0;
    // False when the address is refused or no handler takes it.
    virtual QCoro::Task<bool> launch(QUrl url) = 0;
};

} // namespace tarvik
