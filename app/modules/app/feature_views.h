#pragma once

// Every feature's element types and views of the process forms, registered in one place. A
// feature that draws form elements writes its own registration beside its views and adds its
// call here:
//
//     void registerEquipmentElementViews(ElementViewRegistry &views)
//     {
//         views.addType(QStringLiteral("equipment_picker"), kEquipmentView);
//         views.addView(kEquipmentView, [](StepForm &form, const FormParts &parts,
//                                          QWidget *parent) -> ElementView * {
//             auto services = parts.shared<EquipmentElementServices>();
//             return services ? new EquipmentPickerView(form, services, parent) : nullptr;
//         });
//         views.addParts([](FormParts &parts, const FormPartContext &context) {
//             parts.add(EquipmentElementServices::from(context.registry, context.navigator,
//                                                      context.notify));
//         });
//     }
//
// The process form's own registration comes first: a feature registered later may take over a
// type code of the process form's placeholders.

namespace tarvik {

class ElementViewRegistry;
class Registry;

void registerFeatureElementViews(ElementViewRegistry &views);
// Serves the registry of element views, filled by registerFeatureElementViews at first use.
void provideElementViews(Registry &registry);

} // namespace tarvik
