#include "blocs/process_form/process_formula_bloc.h"

namespace tarvik {

void ProcessFormulaBloc::registerLogHandlers() { }

} // namespace tarvik
