#include "blocs/process_form/process_formula_bloc.h"

namespace tarvik {

QCoro::Task<std::optional<Asset>> ProcessFormulaBloc::generatePdf(ValueMap, qint64,
                                                                  std::optional<ProviderService>)
{
    co_return std::nullopt;
}

} // namespace tarvik
