#pragma once

// One logging category per area, so a field report can be filtered ("tarvik.store.debug=true").
// Nothing logged here may hold a password, token, cookie value, code or phone number.

#include <QLoggingCategory>

namespace tarvik {

Q_DECLARE_LOGGING_CATEGORY(lcApp) // "tarvik.app": start-up and the entry point
Q_DECLARE_LOGGING_CATEGORY(lcCore) // "tarvik.core": async helpers, state holders
Q_DECLARE_LOGGING_CATEGORY(lcStore) // "tarvik.store": the box store and the box classes
Q_DECLARE_LOGGING_CATEGORY(lcHttp) // "tarvik.http": the shared client and its hooks
Q_DECLARE_LOGGING_CATEGORY(lcHub) // "tarvik.hub": the real-time hub client and its subscribers
Q_DECLARE_LOGGING_CATEGORY(lcData) // "tarvik.data": entities and repositories
Q_DECLARE_LOGGING_CATEGORY(lcLog) // "tarvik.log": the events of the file logger
Q_DECLARE_LOGGING_CATEGORY(lcUi) // "tarvik.ui": screens, navigation and notices

} // namespace tarvik
