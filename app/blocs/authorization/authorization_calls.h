#pragma once

// The shell's start-up load of every authorisation schema, served by the state holder.

#include "blocs/shell/feature_calls.h"

namespace tarvik {

class AuthorizationBloc;

class AuthorizationBlocCalls final : public AuthorizationCalls
{
public:
    // `bloc` must outlive this.
    explicit AuthorizationBlocCalls(AuthorizationBloc &bloc) : m_bloc(bloc) { }
    void getSchema() override;

private:
    AuthorizationBloc &m_bloc;
};

} // namespace tarvik
