#pragma once

// The shell's hub calls served by MercureBloc.

#include "blocs/shell/feature_calls.h"

namespace tarvik {

class MercureBloc;

class MercureBlocCalls final : public HubCalls
{
public:
    // `bloc` must outlive this.
    explicit MercureBlocCalls(MercureBloc &bloc) : m_bloc(bloc) { }

    void start() override;
    void parse(const ValueMap &event) override;
    bool isCompleted() const override;
    StatusEnum status() const override;
    Subscription onChanged(std::function<void()> listener) override;

private:
    MercureBloc &m_bloc;
};

} // namespace tarvik
