#pragma once

// The process form's own element types and views in the registry of element views: the texts,
// numbers, dates, choices, pickers, signatures, tables, files and labels, and the placeholders of
// the types whose views come later. The application calls the registration beside the other
// features' (modules/app/feature_views.cpp).

#include "components/form/element_view_registry.h"
#include "components/form/shared_view_codes.h"

#include <QStringView>

namespace tarvik {

// The views of the process form; those in components/form/shared_view_codes.h are shared.
inline constexpr QStringView kFamilyArticleView = u"family_article";
inline constexpr QStringView kShortTextView = u"short_text";
inline constexpr QStringView kLongTextView = u"long_text";
inline constexpr QStringView kTimeView = u"time";
inline constexpr QStringView kSingleChoiceView = u"single_choice";
inline constexpr QStringView kMultipleChoiceView = u"multiple_choice";
inline constexpr QStringView kArticleView = u"article";
inline constexpr QStringView kPersonnelLinkView = u"personnel_link";
inline constexpr QStringView kSingleUserView = u"single_user";
inline constexpr QStringView kSingleProviderView = u"single_provider";
inline constexpr QStringView kSingleServiceView = u"single_service";
inline constexpr QStringView kProviderUserView = u"provider_user";
inline constexpr QStringView kFileUploadView = u"file_upload";
inline constexpr QStringView kSurveyView = u"survey";
inline constexpr QStringView kSurveyInstanceView = u"survey_instance";
inline constexpr QStringView kLabelView = u"label";
inline constexpr QStringView kValidateByView = u"validate_by";
inline constexpr QStringView kStepPdfView = u"step_pdf";
// 70 high in landscape.
inline constexpr QStringView kVoidSpaceView = u"void_space";
inline constexpr QStringView kSignaturePickerView = u"signature_picker";
inline constexpr QStringView kProvisionView = u"provision";
inline constexpr QStringView kStatusPickerView = u"status_picker";
inline constexpr QStringView kGroupView = u"group";
inline constexpr QStringView kProviderServiceView = u"provider_service";
inline constexpr QStringView kTableauView = u"tableau";
inline constexpr QStringView kSignatoryView = u"signatory";
inline constexpr QStringView kModeOperatorView = u"mode_operator";
inline constexpr QStringView kAssignWorkflowView = u"assign_workflow";
inline constexpr QStringView kRiskPickerView = u"risk_picker";
inline constexpr QStringView kCocheView = u"coche";
inline constexpr QStringView kWorkflowNumberView = u"workflow_number";
inline constexpr QStringView kWorkflowCreatedView = u"workflow_created";
inline constexpr QStringView kNumberWorkflowView = u"number_workflow";
inline constexpr QStringView kHabilitationWorkflowPickerView = u"habilitation_workflow_picker";
inline constexpr QStringView kButtonCreateWorkflowView = u"button_create_workflow";
inline constexpr QStringView kButtonSequencingView = u"button_sequencing";
inline constexpr QStringView kNumericValueView = u"numeric_value";
inline constexpr QStringView kRiskInterferencePickerView = u"risk_interference_picker";

void registerProcessFormElementViews(ElementViewRegistry &views);
// A registry of the process form's views alone, for the forms no registry was handed to: the
// other features' elements show the empty space there.
const ElementViewRegistry &processFormElementViews();

} // namespace tarvik
