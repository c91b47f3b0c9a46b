#pragma once

// The equipment feature in the root view's registry: its state holders, each made at first use
// from the registry's repositories and boxes, and the shell's equipment, readings and location
// calls served by them.

#include "blocs/shell/feature_calls.h"

namespace tarvik {

class EquipmentBloc;
class EquipmentSurveyBloc;
class LocationBloc;
class Registry;

void provideEquipmentServices(Registry &registry);

class EquipmentBlocCalls final : public EquipmentCalls
{
public:
    // `bloc` must outlive this.
    explicit EquipmentBlocCalls(EquipmentBloc &bloc) : m_bloc(bloc) { }
    void get() override;
    void refresh(const ValueMap &event) override;
    void sync() override;

private:
    EquipmentBloc &m_bloc;
};

class EquipmentSurveyBlocCalls final : public EquipmentSurveyCalls
{
public:
    explicit EquipmentSurveyBlocCalls(EquipmentSurveyBloc &bloc) : m_bloc(bloc) { }
    void sync() override;

private:
    EquipmentSurveyBloc &m_bloc;
};

class LocationBlocCalls final : public LocationCalls
{
public:
    explicit LocationBlocCalls(LocationBloc &bloc) : m_bloc(bloc) { }
    void get() override;

private:
    LocationBloc &m_bloc;
};

} // namespace tarvik
