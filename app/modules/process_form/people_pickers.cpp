/*
 * Lets the user tick several people or several provider companies and stores their ids as a list.
 * MultipleIdPickerView holds the choice in m_chosen and does the toggling; its two subclasses
 * supply the entries and, through follow(), renew the text when their list changes. setInputs()
 * takes over a stored value only when it differs from the one last seen. tapped() updates the
 * choice, the form field and the text before it tells the owner.
 */
#include "modules/process_form/people_pickers.h"

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/organisation/provider_bloc.h"
#include "blocs/user/user_bloc.h"
#include "components/sheets/action_sheet.h"
#include "core/watch.h"
#include "modules/process_form/process_form_view.h"

#include <algorithm>

namespace tarvik {

QList<qint64> chosenIdsOf(const Value &value)
{
    // Order and repeats are kept: 4, "7", "x", 4 gives 4, 7, 4.
    QList<qint64> out;
    if (!value.isList())
        return out;
    for (const Value &v : value.toList()) {
        if (v.isInt()) {
            out.append(v.toInt());
        } else if (v.isText()) {
            bool ok = false;
            const qint64 id = v.toText().toLongLong(&ok);
            if (ok)
                out.append(id);
        }
    }
    return out;
}

MultipleIdPickerView::MultipleIdPickerView(QStringView viewCode, StepForm &form, QWidget *parent)
    : IdPickerView(viewCode, form, parent)
{ }

void MultipleIdPickerView::setInputs(const ElementInputs &inputs)
{
    const ProcessFormServices *services = formServices(inputs);
    // The callback is taken only while no field name is set; after that the earlier one stays.
    if (!m_fieldName)
        m_inputs.onChanged = inputs.onChanged;
    m_inputs.metric = inputs.metric;
    m_inputs.parts = inputs.parts;
    // Read-only and disabled count as busy here, and tapped() then ignores taps even in a sheet
    // that is already open.
    m_inputs.busy = inputs.busy || inputs.readOnly || inputs.disabled;
    // The shown choice follows what is stored.
    if (m_seen.changed(inputs.value)) {
        m_chosen = chosenIdsOf(inputs.value);
    }
    registerField(inputs);
    m_sheet->setLabel(inputs.label);
    m_sheet->setValid(inputs.valid);
    m_sheet->setReadOnly(m_inputs.busy);
    m_sheet->setValidator(requiredTextCheck(inputs.metric));
    if (!m_watching && services) {
        // Set once per view, because a second follow() would add a second watcher.
        m_watching = true;
        follow(*services);
    }
    showText();
}

void MultipleIdPickerView::tapped(qint64 id)
{
    if (m_inputs.busy)
        return;
    // Unticking drops each occurrence of the id, and ticking it again puts it last: 3, 5 becomes 5
    // and then 5, 3.
    if (m_chosen.contains(id))
        m_chosen.removeAll(id);
    else
        m_chosen.append(id);
    ValueList ids;
    for (qint64 chosenId : std::as_const(m_chosen))
        ids.append(Value(chosenId));
    const Value value(ids);
    // Remembered as seen, so that this same value coming back through setInputs() does not count
    // as a change.
    m_seen.remember(value);
    tellField(value);
    showText();
    if (m_inputs.onChanged)
        m_inputs.onChanged(value);
}

// ---- MultipleUserView

MultipleUserView::MultipleUserView(StepForm &form, QWidget *parent)
    : MultipleIdPickerView(kMultipleUserView, form, parent)
{ }

QList<IdPickerView::Entry> MultipleUserView::entries() const
{
    QList<Entry> out;
    const ProcessFormServices *services = formServices(m_inputs);
    if (!services || !services->users)
        return out;
    const std::optional<Authentication> &auth = services->authentication.state().authentication;
    // The people are kept by company, so without a company id there is no list to look up.
    if (!auth || !auth->idCompany)
        return out;
    for (const User &u : services->users->state().companyUsers.value(*auth->idCompany))
        out.append({u.id, u.nom + u' ' + u.prenom});
    return out;
}

void MultipleUserView::follow(const ProcessFormServices &services)
{
    if (!services.users)
        return;
    watch(
            *services.users, this, [](const UserState &s) { return s.companyUsers; },
            [this](const auto &, const auto &) { showText(); });
}

// ---- MultipleProviderView

MultipleProviderView::MultipleProviderView(StepForm &form, QWidget *parent)
    : MultipleIdPickerView(kMultipleProviderView, form, parent)
{ }

QList<IdPickerView::Entry> MultipleProviderView::entries() const
{
    QList<Entry> out;
    const ProcessFormServices *services = formServices(m_inputs);
    if (!services || !services->providers)
        return out;
    // The entries are copies, so the sort below leaves the holder's order alone. Providers with
    // equal labels keep that order.
    for (const Provider &p : services->providers->state().data)
        out.append({p.id, p.libelle});
    // Plain text order: capitals before small letters.
    std::stable_sort(out.begin(), out.end(),
                     [](const Entry &a, const Entry &b) { return a.label < b.label; });
    return out;
}

void MultipleProviderView::follow(const ProcessFormServices &services)
{
    if (!services.providers)
        return;
    watch(
            *services.providers, this, [](const ProviderState &s) { return s.data; },
            [this](const auto &, const auto &) { showText(); });
}

} // namespace tarvik
