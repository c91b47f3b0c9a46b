/*
 * Ties two element types of the process forms to their views in two steps: a type gives a view
 * name, and the name gives a factory. Both factories take the equipment services out of the form's
 * parts, where the step added last puts them for each form, and they make no view when those
 * services are null.
 */
#include "modules/equipment/equipment_element_views.h"

#include "components/form/element_view_registry.h"
#include "modules/equipment/equipment_elements.h"

namespace tarvik {

void registerEquipmentElementViews(ElementViewRegistry &views)
{
    views.addType(QStringLiteral("equipment_picker"), kEquipmentView);
    // The record of a process's equipment: nothing to show without a process.
    views.addType(QStringLiteral("details_installations"), [](const Metric &, bool hasProcess) {
        return (hasProcess ? kEquipmentRecordView : kEmptySpaceView).toString();
    });
    views.addView(kEquipmentView,
                  [](StepForm &form, const FormParts &parts, QWidget *parent) -> ElementView * {
                      auto services = parts.shared<EquipmentElementServices>();
                      return services ? new EquipmentPickerView(form, services, parent) : nullptr;
                  });
    views.addView(kEquipmentRecordView,
                  [](StepForm &form, const FormParts &parts, QWidget *parent) -> ElementView * {
                      auto services = parts.shared<EquipmentElementServices>();
                      return services ? new EquipmentRecordView(form, services, parent) : nullptr;
                  });
    // The picker opens an equipment's detail in the host's window.
    views.addParts([](FormParts &parts, const FormPartContext &context) {
        // The context's navigator and notifier may be null: from() then puts quiet replacements in
        // their place, whereas an unregistered holder costs the form both views.
        parts.add(EquipmentElementServices::from(context.registry, context.navigator,
                                                 context.notify));
    });
}

} // namespace tarvik
