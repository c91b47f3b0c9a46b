#pragma once

// A state holder whose state a test sets directly, as its handlers would publish it.
//
//     using SettablePermission = Settable<PermissionBloc>;
//     permissions.emitState(PermissionState{...});

namespace tarvik::testing {

template<class Holder>
struct Settable : Holder
{
    using Holder::emitState;
    using Holder::Holder;
};

} // namespace tarvik::testing
