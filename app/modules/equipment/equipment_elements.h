#pragma once

// The equipment elements of the process form: "equipment_picker", the equipment tree field that
// picks one or several equipments and opens the detail of the one chosen; and
// "details_installations", one field of the process's global equipment, changed from the form.

#include "blocs/equipment/equipment_actions.h"
#include "components/form/element_view.h"
#include "components/form/shared_view_codes.h"
#include "components/inputs/base_input.h"
#include "components/inputs/text_fields.h"
#include "components/shared/buttons.h"
#include "components/tree/tree_fields.h"
#include "core/watch.h"
#include "modules/equipment/equipment_article_fields.h"
#include "modules/equipment/equipment_survey_views.h"

#include <QPointer>

#include <memory>

class QToolButton;

namespace tarvik {

class ActionSheet;
class BaseInput;
class EquipmentBloc;
class EquipmentRecordTexts;
struct EquipmentEditOutcome;
class EquipmentSurveyBloc;
class EquipmentSurveyRecord;
class FocusInput;
class Navigator;
class Notify;
class ProcessFormulaBloc;
class StatusCubit;
class Registry;
class Timers;
class Tree;

struct EquipmentElementServices
{
    EquipmentBloc &equipment;
    EquipmentSurveyBloc &surveys;
    const ProcessFormulaBloc &engine;
    Timers &timers;
    const StatusCubit &statuses;
    // The texts of the records, over the boxes of the registry's store.
    const EquipmentRecordTexts &records;
    // noEquipmentDetail() when the host has no window: the detail then cannot be opened.
    Navigator &navigator;
    // What became of a record's edit is told here.
    Notify &notify;

    // None when the registry holds no equipment holders. Without a navigator the detail is not
    // offered; without notices what became of an edit goes untold.
    static std::shared_ptr<EquipmentElementServices>
    from(Registry &registry, Navigator *navigator = nullptr, Notify *notify = nullptr);
};

// The navigator of a form without a window: it opens nothing, and says so once.
Navigator &noEquipmentDetail();

// The view of the process's global equipment record ("details_installations"); the tree field
// is kEquipmentView (components/form/shared_view_codes.h).
inline constexpr QStringView kEquipmentRecordView = u"equipment_record";

// The chosen ids of an element's value or of the tree's choice: one id, a list of ids, or none;
// an id may come as its text.
QList<qint64> chosenEquipmentIds(const Value &value);
// The position typed in a coordinate record: "lat, lng" with points as decimal marks; none for
// any other text.
std::optional<Position> parseCoordinate(const QString &text);
// The text of a coordinate record: both values with two decimals.
QString coordinateText(const Equipment &equipment);
// The map pins whose name matches the search, accents and case aside; all for an empty one.
QList<PinIcon> pinsMatching(const QString &search);
// Whether the record is picked in a sheet: the statuses and the icon.
bool isPickedRecord(const QString &key);
// The code of the element view of a custom text's data type; none for the text type (a committed
// text field) and for the types without a view here.
std::optional<QString> customTextViewCode(const QString &dataType);
// The element a custom text's view is built with: for a select, the company's options for the
// key (with their translations) in place of the element's own.
Metric customTextElement(const Metric &element, const TypeTextConfig &setting);
// What a custom text's view is handed: the value of its value object, a select without multiple
// choice its first option; and what is stored of what the view reports, a select always as a list.
Value customTextViewValue(const std::optional<EquipmentCustomText> &text,
                          const TypeTextConfig &setting, bool multiple);
Value storedCustomTextValue(const QString &dataType, const Value &reported);

class EquipmentPickerView final : public ElementView
{
    Q_OBJECT
public:
    EquipmentPickerView(StepForm &form, std::shared_ptr<EquipmentElementServices> services,
                        QWidget *parent = nullptr);
    void setInputs(const ElementInputs &inputs) override;
    Tree *tree() const { return m_tree; }
    QAbstractButton *detailButton() const { return m_detail; }
    // Opens the detail of the equipment, with the built-in tabs.
    void openDetail(qint64 id);
    void choose(const Value &choice);

private:
    void refreshDetail();

    std::shared_ptr<EquipmentElementServices> m_services;
    ElementInputs m_inputs;
    Tree *m_tree = nullptr;
    OutlineButton *m_detail;
    WatchScope m_watches{this};
};

class EquipmentRecordView final : public ElementView
{
    Q_OBJECT
public:
    EquipmentRecordView(StepForm &form, std::shared_ptr<EquipmentElementServices> services,
                        QWidget *parent = nullptr);
    ~EquipmentRecordView() override;
    void setInputs(const ElementInputs &inputs) override;
    // The text field shown, null for the readings or a picker.
    BaseInput *input() const;
    // The sheet picker shown for a status or the icon, null otherwise.
    ActionSheet *picker() const;
    // What a pick in the picker's sheet does: reports the record's action (for the associated
    // routines, toggles the routine; the choice goes out when the sheet closes).
    void pickRecord(qint64 id);
    EquipmentSurveyRecord *surveys() const { return m_surveys; }
    // The view of a custom text of a type other than text, null otherwise.
    ElementView *customView() const { return m_custom; }
    CodeArticleActionSheet *articlePicker() const { return m_article; }
    article_family_tree::TreeView *familyPicker() const { return m_family; }
    std::optional<qint64> shownEquipment() const { return m_shownId; }
    void flush() override;

private:
    void rebuild();
    QWidget *makePicker(const Equipment &equipment, const QString &key, bool readOnly);
    QString pickedText(const Equipment &equipment, const QString &key) const;
    void report(const EquipmentActionPtr &action);
    // Says what became of an edit made here when the server did not take it at once.
    void tellEdit(const EquipmentEditOutcome &edit);
    void reportCustomText(const QString &key, const Value &reported);
    // Hands the custom text's view the equipment's current value.
    void showCustomText(const Equipment &equipment, const QString &key, bool readOnly);
    std::optional<Equipment> globalEquipment() const;

    std::shared_ptr<EquipmentElementServices> m_services;
    ElementInputs m_inputs;
    QWidget *m_field = nullptr;
    QPointer<FocusInput> m_focus;
    QPointer<BaseInput> m_plain;
    QPointer<EquipmentSurveyRecord> m_surveys;
    QPointer<ActionSheet> m_picker;
    QPointer<ElementView> m_custom;
    // The custom text's view keeps its field apart from the step's.
    StepForm m_customForm;
    QPointer<CodeArticleActionSheet> m_article;
    QPointer<article_family_tree::TreeView> m_family;
    // A view reporting while it is being built (a select's default) reports after the build.
    bool m_building = false;
    // The associated routines chosen in the open sheet, and whether the choice changed there.
    QList<qint64> m_associated;
    bool m_associatedChanged = false;
    // The field shown: of which equipment, which record, whether read-only.
    std::optional<qint64> m_shownId;
    std::optional<QString> m_shownKey;
    std::optional<bool> m_shownReadOnly;
    bool m_built = false;
    WatchScope m_watches{this};
};

} // namespace tarvik
