#pragma once

// The elements of one step of an open process laid out in a grid, each drawn by the view its type
// code selects. The form reads everything from the process form engine (or from the values its
// creator hands in, for a tab or a group) and keeps no copy of the process: every value a view
// reports goes back to the engine as an event.

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/process_form/process_formula_state.h"
#include "components/form/element_view.h"
#include "components/form/form_parts.h"
#include "components/signature/signature_dialog.h"
#include "core/absent_part.h"
#include "core/quiet_notify.h"
#include "core/value.h"
#include "core/watch.h"
#include "models/process/metric.h"
#include "modules/process_form/form_element_rules.h"
#include "modules/process_form/process_form_registration.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QGridLayout;

namespace tarvik {

class EquipmentBloc;
struct FileElementServices;
class Navigator;
class Notify;
class PermissionBloc;
class ProcessBloc;
class ProcessFormCatalogs;
class ProcessFormulaBloc;
class ProviderBloc;
class Registry;
class ServiceBloc;
class StatusCubit;
class TableauBloc;
class TranslationService;
class UserBloc;

struct ProcessFormServices
{
    ProcessFormulaBloc &engine;
    // The signed-in session.
    const StateHolder<AuthenticationState> &authentication;
    // None: the program's current translations, else French.
    const TranslationService *translations = nullptr;
    // The company's lists and the user's rights, for the pickers and workflow buttons; without
    // them those show empty lists and stay disabled.
    const StatusCubit *statuses = nullptr;
    const ProcessFormCatalogs *catalogs = nullptr;
    const PermissionBloc *permissions = nullptr;
    // The signature elements' signer lists and camera; without them the choosers offer nobody
    // and no photo can be taken.
    UserBloc *users = nullptr;
    // Without the window's notices, failures are only logged.
    std::reference_wrapper<Notify> notify = absentPart<QuietNotify>();
    PhotoSource takePhoto = {};
    // The rows being composed in the table elements; without it each table keeps its own.
    TableauBloc *tableau = nullptr;
    // The file and PDF elements' pages, media and downloads; without them those elements list
    // their files and open nothing.
    std::shared_ptr<FileElementServices> files = {};
    // The names of the contractors and departments the signer choosers group people under;
    // without them the tables' contractor and department cells name nothing.
    const ProviderBloc *providers = nullptr;
    const ServiceBloc *departments = nullptr;
    // The equipment a table's equipment cells name; without it they name nothing.
    const EquipmentBloc *equipment = nullptr;
    // The boards' processes, which hear of what a pointer element writes through; without it
    // only the open process does.
    ProcessBloc *processes = nullptr;
    // Which view draws each element, and the parts the other features' views take (made by the
    // features that registered them); the process form's own views alone unless the creator
    // hands the registry's.
    FormParts parts = FormParts(processFormElementViews());

    // `navigator` is the window's the parts open screens in; none: the registry's.
    static ProcessFormServices from(Registry &registry,
                                    const TranslationService *translations = nullptr,
                                    Navigator *navigator = nullptr);
};

// The services of the process form a view is part of; none outside a process form.
inline const ProcessFormServices *formServices(const ElementInputs &inputs)
{
    return inputs.parts ? inputs.parts->find<ProcessFormServices>() : nullptr;
}
// What a process form hands its views: the services' parts and the services themselves, which
// must outlive them.
FormParts formPartsOf(ProcessFormServices &services);

// What the creator gives; the defaults show the engine's shown step.
struct ProcessFormInputs
{
    // None: the elements of the engine's shown step.
    std::optional<QList<Metric>> elements = {};
    // None: the engine's value map.
    std::optional<ValueMap> values = {};
    std::optional<QString> tabId = {};
    // On a tab: the container element's id, then the tab id; where the tab's values sit in the
    // process, for the pointer elements that read and write through.
    QStringList valuePath = {};
    // The step is validated, or an earlier step is not.
    bool lock = false;
    // A group's sub-form reports its changes here instead of to the engine.
    std::function<void(const ValueMap &)> onGroupChange = {};
    // The creator's root carries the form's rules (processFormStyle) already: the form sets
    // none of its own, so that no widget is matched against them twice.
    bool hostStyled = false;
};

// The lock of an ordinary step: it is validated, or a step before it is not.
bool stepLock(const ProcessFormulaState &state);

class ProcessFormView final : public QWidget
{
    Q_OBJECT
public:
    ProcessFormView(ProcessFormServices services, ProcessFormInputs inputs = {},
                    QWidget *parent = nullptr);
    // Delivers what the element views still hold back before the form goes.
    ~ProcessFormView() override;

    void setLock(bool lock);
    // Delivers every value the views still hold back.
    void flush();
    // Writes a reported value: into the creator's values, through a pointer's updaters, then to
    // the group or the engine.
    void changeValue(qint64 elementId, const Value &value, bool isGroup = false);

    // The views in grid order, by element key.
    ElementView *viewFor(const QString &key) const { return m_views.value(key); }
    QStringList shownKeys() const { return m_order; }
    StepForm &form() { return m_form; }
    // Delivers what the views hold back, validates every field but those in `except`, and
    // brings the first invalid one into view with the focus.
    StepForm::Result saveAndValidate(const QStringList &except = {});
    bool mayEdit() const { return m_mayEdit; }
    bool mayFill() const { return m_mayFill; }
    bool isLocked() const { return m_inputs.lock; }
    // Rebuilds now; changes of the engine rebuild once per turn of the event loop.
    void rebuild();

Q_SIGNALS:
    // After each build: the rights may have changed with it.
    void rebuilt();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ElementInputs inputsFor(const Metric &element, const ProcessFormulaState &state,
                            const ValueMap &values, bool detailValidated, bool landscape) const;
    const QList<Metric> &elements() const;

    ProcessFormServices m_services;
    ProcessFormInputs m_inputs;
    FormParts m_parts;
    StepForm m_form;
    QGridLayout *m_grid;
    QHash<QString, ElementView *> m_views;
    QStringList m_order;
    std::function<void()> m_queueRebuild;
    std::optional<std::pair<bool, bool>> m_class; // phone, landscape
    bool m_mayEdit = false;
    bool m_mayFill = false;
    // Last: the watches end before the members they reach.
    WatchScope m_watches{this};
};

} // namespace tarvik
