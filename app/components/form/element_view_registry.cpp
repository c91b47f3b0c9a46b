/*
 * Finds the view of an element in two steps: the data type picks a resolver that gives a view
 * code, and the code picks a factory that builds the widget. A failed lookup still yields
 * something to show: the empty space for an unknown type, the placeholder for an unknown code, a
 * place not offered or a factory that returns null.
 */
#include "components/form/element_view_registry.h"

namespace tarvik {

namespace {

constexpr int kEmptySpaceHeight = 68;

} // namespace

const ElementViewRegistry &FormParts::views() const
{
    static const ElementViewRegistry empty;
    return m_views ? *m_views : empty;
}

ElementViewRegistry::ElementViewRegistry()
{
    addView(kEmptySpaceView, [](StepForm &form, const FormParts &, QWidget *parent) {
        return new SpaceView(kEmptySpaceView, kEmptySpaceHeight, form, parent);
    });
}

void ElementViewRegistry::addType(const QString &typeCode, Resolver resolve)
{
    m_types.insert(typeCode, std::move(resolve));
}

void ElementViewRegistry::addType(const QString &typeCode, QStringView viewCode)
{
    addType(typeCode, [code = viewCode.toString()](const Metric &, bool) { return code; });
}

void ElementViewRegistry::addView(QStringView viewCode, Factory make, ElementPlaces places)
{
    m_views.insert(viewCode.toString(), View{std::move(make), places});
}

void ElementViewRegistry::addParts(PartMaker make)
{
    m_parts.push_back(std::move(make));
}

QString ElementViewRegistry::viewCode(const Metric &element, bool hasProcess) const
{
    // An element without a data type takes the same way out as one whose type is not registered.
    const auto it = element.dataType ? m_types.constFind(*element.dataType) : m_types.cend();
    if (it == m_types.cend())
        return kEmptySpaceView.toString();
    return (*it)(element, hasProcess);
}

bool ElementViewRegistry::offers(QStringView viewCode, ElementPlace place) const
{
    const auto it = m_views.constFind(viewCode.toString());
    return it != m_views.cend() && it->places.testFlag(place);
}

ElementView *ElementViewRegistry::make(QStringView viewCode, ElementPlace place, StepForm &form,
                                       const FormParts &parts, QWidget *parent) const
{
    const auto it = m_views.constFind(viewCode.toString());
    if (it != m_views.cend() && it->places.testFlag(place)) {
        if (ElementView *view = it->make(form, parts, parent))
            return view;
    }
    return new PlaceholderView(viewCode, form, parent);
}

FormParts ElementViewRegistry::makeParts(const FormPartContext &context) const
{
    // The parts keep a pointer to this registry, which must therefore outlive them and their
    // copies. Makers run in registration order, so a later one replaces a part of the same type.
    FormParts parts(*this);
    for (const PartMaker &make : m_parts)
        make(parts, context);
    return parts;
}

} // namespace tarvik
