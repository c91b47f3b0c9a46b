#include "components/survey/survey_input_factory.h"

namespace tarvik {

void addValueInputs(SurveyInputTable &) { }

} // namespace tarvik
