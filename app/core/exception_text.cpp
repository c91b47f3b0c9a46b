/*
 * Rethrows a stored exception to read its message; the pointer must not be null.
 */
#include "core/exception_text.h"

namespace tarvik {

QString exceptionText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace tarvik
