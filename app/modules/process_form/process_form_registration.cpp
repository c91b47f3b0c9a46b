/*
 * Fills the registry that leads from an element of a form step to the widget showing it, in two
 * halves. registerTypes maps a type code to a view code, either fixed or worked out from the
 * element's configuration; registerViews maps a view code to the factory that builds the widget.
 * The view code is what joins them, so several types can share one view and one type can lead to
 * several. processFormElementViews builds the shared registry on first use and hands it out
 * read-only.
 */
#include "modules/process_form/process_form_registration.h"

#include "modules/process_form/choice_views.h"
#include "modules/process_form/element_views.h"
#include "modules/process_form/file_upload_view.h"
#include "modules/process_form/form_element_rules.h"
#include "modules/process_form/group_view.h"
#include "modules/process_form/pdf_element_views.h"
#include "modules/process_form/people_pickers.h"
#include "modules/process_form/picker_views.h"
#include "modules/process_form/process_form_view.h"
#include "modules/process_form/service_pickers.h"
#include "modules/process_form/signature_views.h"
#include "modules/process_form/table_element.h"

namespace tarvik {

namespace {

constexpr int kVoidSpaceHeight = 70;

// Takes a pointer to the member, so one helper reads any optional flag of the configuration. A
// missing configuration and an unset flag both count as false.
bool configFlag(const Metric &element, std::optional<bool> MetricConfig::*flag)
{
    return element.config && ((*element.config).*flag).value_or(false);
}

// Fits only views whose constructor takes the form and the parent; the FormParts argument is
// dropped. A view that needs more, such as its code or a height, gets its own lambda below.
template<class View>
ElementViewRegistry::Factory viewOf()
{
    return [](StepForm &form, const FormParts &, QWidget *parent) -> ElementView * {
        return new View(form, parent);
    };
}

void registerTypes(ElementViewRegistry &views)
{
    // One view per type code.
    const std::pair<const char *, QStringView> fixed[] = {
            {"family_article", kFamilyArticleView},
            {"short_text", kShortTextView},
            {"long_text", kLongTextView},
            {"date_field", kProcessDatePickerView},
            {"hour_field", kTimeView},
            {"select_field", kDropdownView},
            {"radio_field", kSingleChoiceView},
            {"article_picker", kArticleView},
            {"company_employee_simple_picker", kProviderUserView},
            {"file_uploader", kFileUploadView},
            {"gamme_de_releves", kSurveyView},
            {"etape_gamme_releves", kSurveyInstanceView},
            {"libelle", kLabelView},
            {"child_information", kLabelView},
            {"validate_by", kValidateByView},
            {"step_pdf", kStepPdfView},
            {"void_field", kVoidSpaceView},
            {"signature_field", kSignaturePickerView},
            {"provision", kProvisionView},
            {"etat_picker", kStatusPickerView},
            // A reading picker is a short text that takes the busy flag as its lock.
            {"releves_picker", kShortTextView},
            {"checkbox_with_options", kGroupView},
            {"service_entreprise_picker", kProviderServiceView},
            {"tableau", kTableauView},
            {"signatory", kSignatoryView},
            {"mode_operatoire_selection", kModeOperatorView},
            {"fournisseur_picker", kSupplierPickerView},
            {"affectation_workflow", kAssignWorkflowView},
            {"risk", kRiskPickerView},
            {"coche", kCocheView},
            {"workflow_number", kWorkflowNumberView},
            {"workflow_created", kWorkflowCreatedView},
            {"number_of_workflow", kNumberWorkflowView},
            {"habilitation_picker", kHabilitationWorkflowPickerView},
            {"button_workflow_creator", kButtonCreateWorkflowView},
            {"button_sequencing", kButtonSequencingView},
            {"numeric_value", kNumericValueView},
            {"risque_interference", kRiskInterferencePickerView},
    };
    // These types get the same view whatever their configuration holds; the ones that depend on it
    // are added below with a function.
    for (const auto &[type, view] : fixed)
        views.addType(QString::fromLatin1(type), view);

    // Without multiple choice this type ends in the same view as "radio_field".
    views.addType(QStringLiteral("checkbox_field"), [](const Metric &element, bool) {
        return (isMultiple(element) ? kMultipleChoiceView : kSingleChoiceView).toString();
    });
    views.addType(QStringLiteral("my_company_employee_simple_picker"),
                  [](const Metric &element, bool) {
                      // The link view needs both the flag and an id. With the flag set but no id,
                      // the element falls through to the user pickers, where isMultiple decides.
                      // The configuration may be dereferenced on the right because configFlag is
                      // true only when there is one, so the order of the two tests matters.
                      if (configFlag(element, &MetricConfig::personnelAssocier)
                          && element.config->personnelAssocierId)
                          return kPersonnelLinkView.toString();
                      return (isMultiple(element) ? kMultipleUserView : kSingleUserView).toString();
                  });
    // Shared by "service_picker" and by the provider type below when that one does not pick
    // companies.
    const auto services = [](const Metric &element, bool) {
        return (isMultiple(element) ? kMultipleServiceView : kSingleServiceView).toString();
    };
    views.addType(QStringLiteral("prestataire_simple_picker"),
                  [services](const Metric &element, bool hasProcess) {
                      // The companies flag is tested first and decides whether the services flag
                      // counts at all. With companies unset and services set, the result is still
                      // a plain service view, single or multiple. With both set it is
                      // kPrestataireServiceView, whatever isMultiple says. With companies alone,
                      // isMultiple chooses between the two provider views.
                      if (!configFlag(element, &MetricConfig::entreprises))
                          return services(element, hasProcess);
                      if (configFlag(element, &MetricConfig::services))
                          return kPrestataireServiceView.toString();
                      return (isMultiple(element) ? kMultipleProviderView : kSingleProviderView)
                              .toString();
                  });
    views.addType(QStringLiteral("service_picker"), services);
}

void registerViews(ElementViewRegistry &views)
{
    views.addView(kShortTextView, viewOf<ShortTextView>());
    views.addView(kLongTextView, viewOf<LongTextView>());
    views.addView(kNumericValueView, viewOf<NumericValueView>());
    views.addView(kProcessDatePickerView, viewOf<DateFieldView>());
    views.addView(kTimeView, viewOf<TimeFieldView>());
    views.addView(kWorkflowCreatedView, viewOf<WorkflowCreatedView>());
    // One class serves both codes and is told which one it was built for. The lambda captures the
    // code by value, since the loop variable is gone by the time the factory runs.
    for (const QStringView code : {kWorkflowNumberView, kNumberWorkflowView}) {
        views.addView(code, [code](StepForm &form, const FormParts &, QWidget *parent) {
            return new WorkflowNumberView(code, form, parent);
        });
    }
    views.addView(kCocheView, viewOf<CocheView>());
    views.addView(kLabelView, viewOf<LabelView>());
    // Written out because SpaceView also takes its view code and a fixed height.
    views.addView(kVoidSpaceView, [](StepForm &form, const FormParts &, QWidget *parent) {
        return new SpaceView(kVoidSpaceView, kVoidSpaceHeight, form, parent);
    });
    // Choices, groups, pickers and workflow buttons.
    views.addView(kSingleChoiceView, viewOf<SingleChoiceView>());
    views.addView(kMultipleChoiceView, viewOf<MultipleChoiceView>());
    views.addView(kDropdownView, viewOf<DropdownView>());
    views.addView(kGroupView, viewOf<GroupView>());
    views.addView(kStatusPickerView, viewOf<StatusPickerView>());
    views.addView(kSupplierPickerView, viewOf<SupplierPickerView>());
    views.addView(kAssignWorkflowView, viewOf<AssignWorkflowView>());
    views.addView(kButtonCreateWorkflowView, viewOf<ButtonCreateWorkflowView>());
    views.addView(kButtonSequencingView, viewOf<ButtonSequencingView>());
    // The signature elements.
    views.addView(kSignaturePickerView, viewOf<SignaturePickerView>());
    views.addView(kSignatoryView, viewOf<SignatoryView>());
    views.addView(kValidateByView, viewOf<ValidateByView>());
    // The table, file and PDF elements.
    views.addView(kTableauView, viewOf<TableElementView>());
    views.addView(kFileUploadView, viewOf<FileUploadView>());
    views.addView(kStepPdfView, viewOf<StepPdfView>());
    // The pickers of several people or companies, which a step's own elements do not offer yet:
    // a table's cells and an equipment's custom texts hold them.
    views.addView(kMultipleUserView, viewOf<MultipleUserView>(),
                  ElementPlaces(ElementPlace::Cell) | ElementPlace::Field);
    // Wrapping the first place in ElementPlaces makes the | build a flag set, so the view is
    // registered for cells and fields alike.
    views.addView(kMultipleProviderView, viewOf<MultipleProviderView>(),
                  ElementPlaces(ElementPlace::Cell) | ElementPlace::Field);
    // The department pickers, only in an equipment's custom texts.
    for (const QStringView code : {kPrestataireServiceView, kMultipleServiceView}) {
        // Both codes build the same class, which receives the code to tell them apart. Unlike the
        // two pickers above, these are not registered for table cells.
        views.addView(
                code,
                [code](StepForm &form, const FormParts &, QWidget *parent) {
                    return new ServicePickerView(code, form, parent);
                },
                ElementPlace::Field);
    }
}

} // namespace

// Fills a registry the caller owns, so a separate one can be given the same content as the shared
// one below.
void registerProcessFormElementViews(ElementViewRegistry &views)
{
    registerTypes(views);
    registerViews(views);
}

const ElementViewRegistry &processFormElementViews()
{
    // A local static is initialised once, at the first call, even when several threads arrive
    // together. The lambda fills a mutable registry and returns it, which lets the kept one be
    // const: nothing can be added through the returned reference, so new types and views belong in
    // the two functions above. The reference stays valid until the static is destroyed at program
    // exit.
    static const ElementViewRegistry views = [] {
        ElementViewRegistry made;
        registerProcessFormElementViews(made);
        return made;
    }();
    return views;
}

} // namespace tarvik
