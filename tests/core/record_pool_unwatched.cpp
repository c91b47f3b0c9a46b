// Built without the address sanitizer: what such a source takes and gives back.
#include "core/record_pool.h"

namespace tarvik::testing {

void *takeUnwatched(std::size_t size)
{
    return record_pool::take(size);
}

void giveUnwatched(void *p, std::size_t size)
{
    record_pool::give(p, size);
}

} // namespace tarvik::testing
