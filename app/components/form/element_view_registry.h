#pragma once

// Which view draws each element of a form. Each feature fills it from its own folder, through a
// registration function the application calls (never a static that registers itself: the static
// libraries would drop it):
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
// A type code (an element's "dataType") maps to a rule that picks a view code from the element;
// a view code maps to the factory of its view. A type nobody registered shows the empty space;
// a view code nobody registered, or whose factory lacks its feature's part, the placeholder.

#include "components/form/element_view.h"
#include "components/form/form_parts.h"

#include <QFlags>
#include <QHash>
#include <QString>
#include <QStringView>

#include <functional>

namespace tarvik {

// The view of an element no feature draws: an unknown type code, or an element that shows
// nothing where it stands (68 high in landscape).
inline constexpr QStringView kEmptySpaceView = u"empty_space";

// Where a view is asked for: as an element of a step, as a cell of a table element, or as the
// field another element view holds (an equipment record's custom text).
enum class ElementPlace : unsigned char {
    Step = 0x1,
    Cell = 0x2,
    Field = 0x4,
};
Q_DECLARE_FLAGS(ElementPlaces, ElementPlace)
Q_DECLARE_OPERATORS_FOR_FLAGS(ElementPlaces)
inline constexpr ElementPlaces kEveryPlace
        = ElementPlaces(ElementPlace::Step) | ElementPlace::Cell | ElementPlace::Field;

class ElementViewRegistry
{
public:
    // The view code of an element of the type; `hasProcess` tells whether the form shows a
    // process.
    using Resolver = std::function<QString(const Metric &element, bool hasProcess)>;
    // A new view; null when what it needs of its feature is absent (the placeholder shows).
    using Factory
            = std::function<ElementView *(StepForm &form, const FormParts &parts, QWidget *parent)>;
    using PartMaker = std::function<void(FormParts &parts, const FormPartContext &context)>;

    // Knows the empty space only.
    ElementViewRegistry();

    // The rule of a type code; a later registration of the same code replaces it.
    void addType(const QString &typeCode, Resolver resolve);
    // A type code whose elements always take one view.
    void addType(const QString &typeCode, QStringView viewCode);
    // The view of a code in the places it is offered; elsewhere the code shows the placeholder.
    void addView(QStringView viewCode, Factory make, ElementPlaces places = kEveryPlace);
    // What a feature hands each form for its views.
    void addParts(PartMaker make);

    bool hasType(const QString &typeCode) const { return m_types.contains(typeCode); }
    // The element's view code; the empty space for a type nobody registered.
    QString viewCode(const Metric &element, bool hasProcess = true) const;
    // Whether the code has a view of its own in the place (else it shows the placeholder).
    bool offers(QStringView viewCode, ElementPlace place) const;
    // The view of the code, or the placeholder (never null).
    ElementView *make(QStringView viewCode, ElementPlace place, StepForm &form,
                      const FormParts &parts, QWidget *parent = nullptr) const;
    // The parts of every feature that registered some, for one form host; they name this
    // registry.
    FormParts makeParts(const FormPartContext &context) const;

private:
    struct View
    {
        Factory make;
        ElementPlaces places;
    };

    QHash<QString, Resolver> m_types;
    QHash<QString, View> m_views;
    std::vector<PartMaker> m_parts;
};

} // namespace tarvik
