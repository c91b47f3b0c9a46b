/*
 * Defines the logging categories that the header declares for other sources.
 */
#include "core/log.h"

namespace tarvik {

// With no level argument, debug lines start enabled, unlike lcCoreHolders below.
Q_LOGGING_CATEGORY(lcApp, "tarvik.app")
Q_LOGGING_CATEGORY(lcCore, "tarvik.core")
Q_LOGGING_CATEGORY(lcStore, "tarvik.store")
Q_LOGGING_CATEGORY(lcHttp, "tarvik.http")
Q_LOGGING_CATEGORY(lcHub, "tarvik.hub")
Q_LOGGING_CATEGORY(lcData, "tarvik.data")
Q_LOGGING_CATEGORY(lcLog, "tarvik.log")
Q_LOGGING_CATEGORY(lcUi, "tarvik.ui")
TARVIK_DEFINE_LOG(lcCoreHolders, core, holders)

} // namespace tarvik
