#pragma once

// The pickers of departments, alone or with the contractor companies, in one tree inside a
// sheet. The choice is kept while the sheet is open and reported once, when it closes.

#include "components/form/element_view.h"
#include "components/form/shared_view_codes.h"
#include "components/form/shown_memo.h"
#include "components/tree/node.h"
#include "models/organisation/provider.h"
#include "models/organisation/service.h"

#include <QPointer>

namespace tarvik {

class ActionSheet;
class TreePicker;

// The logic of the pickers, without painting. A selection is what the tree picker holds: a list
// of node keys in multiple choice, one key or none in single choice.
namespace service_picker {

// The client company's own departments: those not created for a contractor.
QList<Service> ownDepartments(const QList<Service> &departments);
// The department's labels from its top-level ancestor down to itself, joined with "/"; "" for
// an id no department has.
QString departmentPath(const QList<Service> &departments, qint64 id);
// The departments as tree nodes, keyed by `prefix` and the id: the departments without a parent
// are the roots, each with those under it, in list order.
QList<Node> departmentNodes(const QList<Service> &departments, const QString &prefix);
// The top-level nodes whose label matches the search, accents and case aside, each whole.
QList<Node> searchTopLevel(const QList<Node> &nodes, const QString &search);

// Companies and departments: a stored {"companyId": [ids], "serviceId": [{"id"}]} as node keys
// ("prestataire_" and "service_" prefixes), and back.
Value companyServiceSelection(const Value &stored, bool multiple);
Value companyServiceValue(const Value &selection, bool multiple);
// The companies' labels, sorted, then the departments' paths, sorted, joined with ", ".
QString companyServiceText(const Value &selection, const QList<Provider> &companies,
                           const QList<Service> &departments);

// Departments only: a stored [{"id"}] as the ids' texts, and back (none for no choice).
Value departmentSelection(const Value &stored);
Value departmentValue(const Value &selection);
// The chosen departments' paths joined with ", ".
QString departmentText(const Value &selection, const QList<Service> &departments);

} // namespace service_picker

// `PrestataireService` (companies and departments, single or multiple choice) and
// `MultipleService` (departments, several).
class ServicePickerView final : public ElementView
{
    Q_OBJECT
public:
    ServicePickerView(QStringView viewCode, StepForm &form, QWidget *parent = nullptr);
    void setInputs(const ElementInputs &inputs) override;

    ActionSheet *sheet() const { return m_sheet; }
    // The picker of the open sheet, null when closed.
    TreePicker *picker() const;
    const Value &selection() const { return m_selection; }
    QString text() const;

private:
    bool withCompanies() const { return m_viewCode == kPrestataireServiceView; }
    bool isMultiple() const { return !withCompanies() || m_inputs.multiple; }
    QList<Provider> companies() const;
    QList<Service> departments() const;
    QList<Node> nodes() const;
    QWidget *makeContent();
    void closed();
    void showText();

    ElementInputs m_inputs;
    ActionSheet *m_sheet;
    QPointer<TreePicker> m_picker;
    Value m_selection;
    ShownMemo<Value> m_seen;
    bool m_watching = false;
};

} // namespace tarvik
