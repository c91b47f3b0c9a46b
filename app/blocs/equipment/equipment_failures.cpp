/*
 * Sorts a caught exception by rethrowing it and matching its type: isSocketError divides an
 * ApiError into offline and server. The pointer given to classifyFailure must not be null, which
 * std::rethrow_exception does not allow.
 */
#include "blocs/equipment/equipment_failures.h"

#include "blocs/equipment/equipment_log.h"
#include "config/api_client.h"
#include "core/exception_text.h"
#include "core/log.h"

namespace tarvik {

TARVIK_DEFINE_LOG(lcLogicEquipment, logic, equipment)

EquipmentFailure classifyFailure(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiError &e) {
        return e.isSocketError() ? EquipmentFailure::offline : EquipmentFailure::server;
    } catch (...) {
        return EquipmentFailure::other;
    }
}

void logFailure(const char *what, const std::exception_ptr &error)
{
    qCWarning(lcLogicEquipment).noquote() << what << "failed:" << exceptionText(error);
}

} // namespace tarvik
