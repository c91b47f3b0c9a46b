/*
 * Forwards the shell's call as an event; the caller gets no result back.
 */
#include "blocs/authorization/authorization_calls.h"

#include "blocs/authorization/authorization_bloc.h"

namespace tarvik {

void AuthorizationBlocCalls::getSchema()
{
    m_bloc.add(GetAuthorizationSchemaEvent{});
}

} // namespace tarvik
