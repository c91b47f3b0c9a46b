/*
 * Connects routine elements to their views in two steps: the type rule turns an element into a
 * view name, and the factory stored under that name builds the widget. The routine factory gets
 * its services from the form's parts, which the callback registered last supplies.
 */
#include "modules/gamme/gamme_element_views.h"

#include "components/form/element_view_registry.h"
#include "modules/gamme/gamme_element_view.h"
#include "modules/gamme/gamme_form_services.h"

namespace tarvik {

void registerGammeElementViews(ElementViewRegistry &views)
{
    // The config is tested before its model is read, so an element without any config also falls
    // to the blank.
    views.addType(QStringLiteral("gamme_type_picker"), [](const Metric &element, bool) {
        const bool model = element.config && element.config->gammeModeleId;
        return (model ? kGammeTypePickerView : kNothingView).toString();
    });
    views.addView(kNothingView, [](StepForm &form, const FormParts &, QWidget *parent) {
        return new SpaceView(kNothingView, 0, form, parent);
    });
    views.addView(kGammeTypePickerView,
                  [](StepForm &form, const FormParts &parts, QWidget *parent) -> ElementView * {
                      // GammeFormServices::from can return null; no picker is built then.
                      auto services = parts.shared<GammeFormServices>();
                      return services ? new GammeTypePicker(form, services, parent) : nullptr;
                  });
    // A routine's concerned equipment opens the equipment's detail in the host's window.
    views.addParts([](FormParts &parts, const FormPartContext &context) {
        parts.add(GammeFormServices::from(context.registry, context.notify, context.navigator,
                                          context.translations));
    });
}

} // namespace tarvik
