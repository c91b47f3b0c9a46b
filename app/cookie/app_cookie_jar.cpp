#include "cookie/app_cookie_jar.h"

namespace tarvik {

AppCookieJar &AppCookieJar::instance()
{
    // Never destroyed: replies may still be finishing while the process exits.
    static AppCookieJar *jar = new AppCookieJar();
    return *jar;
}

} // namespace tarvik
