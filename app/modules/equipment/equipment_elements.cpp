/*
 * Draws two elements of a process form: a tree field that picks equipment, and a field that shows
 * and edits one record of the process's global equipment. Both work on one shared set of services
 * and draw their field once setInputs has run. A pick is told to the form directly; an edit of the
 * record goes to the equipment holder as an action, and its outcome comes back through a watch.
 * The record view replaces its inner field when the equipment, the record key or the lock changes,
 * and otherwise refreshes it in place. Free functions convert between stored values, texts and
 * form values.
 */
#include "modules/equipment/equipment_elements.h"

#include "blocs/equipment/equipment_bloc.h"
#include "blocs/equipment/equipment_record_getters.h"
#include "blocs/equipment/equipment_survey_bloc.h"
#include "blocs/process_form/process_formula_bloc.h"
#include "blocs/status/status_cubit.h"
#include "components/core/tarvik_icons.h"
#include "components/form/element_basics.h"
#include "components/form/element_view_registry.h"
#include "components/inputs/base_input.h"
#include "components/inputs/text_controller.h"
#include "components/inputs/text_fields.h"
#include "components/shared/buttons.h"
#include "components/sheets/action_sheet.h"
#include "components/sheets/autocomplete_sheet.h"
#include "components/sheets/bottom_sheet.h"
#include "components/sheets/option_lists.h"
#include "components/tree/tree_fields.h"
#include "core/absent_part.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/notify.h"
#include "core/quiet_notify.h"
#include "core/registry.h"
#include "core/timers.h"
#include "core/translation_service.h"
#include "core/utils/utilities.h"
#include "core/value_ids.h"
#include "core/watch.h"
#include "modules/equipment/equipment_article_fields.h"
#include "modules/equipment/equipment_look.h"
#include "modules/equipment/equipment_names.h"
#include "modules/equipment/equipment_services.h"
#include "modules/equipment/equipment_survey_views.h"
#include "modules/equipment/equipment_view_log.h"
#include "services/process/mapping/control_property.h"
#include "services/process/process_data_service.h"
#include "theme/theme.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// Takes the navigator's place when the host gives none, so that the services can hold a plain
// reference and callers need no null check. The calls that would move report the absent part; the
// three queries answer quietly that there is no route, no arguments and nothing to pop.
class NoEquipmentDetail final : public Navigator
{
public:
    void push(const QString &, const Value &) override { absent(); }
    // The callback is dropped without being called, unlike the one of pushScreen, so a caller must
    // not count on hearing back.
    void pushThen(const QString &, const Value &, std::function<void(const Value &)>) override
    {
        absent();
    }
    void replace(const QString &, const Value &) override { absent(); }
    void pop(const Value &) override { absent(); }
    void popUntil(const QString &) override { absent(); }
    void pushAndRemoveAll(const QString &, const Value &) override { absent(); }
    void pushScreen(const QString &, QWidget *screen,
                    std::function<void(const Value &)> onClosed) override
    {
        absent();
        // Taken and closed at once: nothing may wait for it.
        delete screen;
        // The screen is already deleted here, so the callback must not touch it; it receives an
        // empty Value as the result.
        if (onClosed)
            onClosed(Value());
    }
    QString currentRoute() const override { return {}; }
    Value currentArguments() const override { return {}; }
    bool canPop() const override { return false; }

private:
    static void absent() { reportAbsentPart("equipment form navigator"); }
};

} // namespace

// The address of this object also serves as a mark: refreshDetail compares the navigator with it
// to learn whether a detail can be opened at all. Each call therefore has to hand out the same
// object.
Navigator &noEquipmentDetail()
{
    return absentPart<NoEquipmentDetail>();
}

std::shared_ptr<EquipmentElementServices>
EquipmentElementServices::from(Registry &registry, Navigator *navigator, Notify *notify)
{
    // Static, so the timers are shared by the forms and outlive each set of services that refers
    // to them.
    static EventLoopTimers timers;
    try {
        return std::make_shared<EquipmentElementServices>(EquipmentElementServices{
                registry.get<EquipmentBloc>(), registry.get<EquipmentSurveyBloc>(),
                registry.get<ProcessFormulaBloc>(), timers, registry.get<StatusCubit>(),
                registry.get<EquipmentRecordTexts>(), navigator ? *navigator : noEquipmentDetail(),
                partOr<QuietNotify>(notify)});
    } catch (const RegistryError &e) {
        // The registry throws at the first holder it lacks, so the set is complete or absent and
        // the views need no check of single members. Other kinds of exception pass through.
        qCWarning(lcUiEquipment) << "No equipment holders for the process form:" << e.what();
        return nullptr;
    }
}

// Reads one id or a list of ids in the same way, so callers need not know whether the field is
// multiple. The list ["12", 7] gives 12 and 7, and the single text "12" gives just 12. Entries
// without a readable id are skipped; order and duplicates are kept.
QList<qint64> chosenEquipmentIds(const Value &value)
{
    // The tree holds a choice made in it by its keys, the ids as texts.
    const auto idOf = [](const Value &v) {
        return idFromValue(v, IdForm::Int | IdForm::Text);
    };
    QList<qint64> out;
    if (value.isList()) {
        for (const Value &v : value.toList()) {
            if (const std::optional<qint64> id = idOf(v))
                out.append(*id);
        }
    } else if (const std::optional<qint64> id = idOf(value)) {
        out.append(*id);
    }
    return out;
}

// Reads a latitude and a longitude parted by a comma: "48.85, 2.35" gives lat 48.85 and lng 2.35.
// Decimals take a point because the comma is the separator, and spaces are accepted after the
// comma but not before it. A text of another shape gives nothing, so a half typed position cannot
// become an action.
std::optional<Position> parseCoordinate(const QString &text)
{
    static const QRegularExpression pattern(
            QStringLiteral("^-?\\d+(\\.\\d+)?,\\s*-?\\d+(\\.\\d+)?$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return std::nullopt;
    bool okLat = false;
    bool okLng = false;
    const double lat = parts.at(0).trimmed().toDouble(&okLat);
    const double lng = parts.at(1).trimmed().toDouble(&okLng);
    if (!okLat || !okLng)
        return std::nullopt;
    Position p;
    p.lat = lat;
    p.lng = lng;
    return p;
}

// Writes the position in the form that parseCoordinate reads, rounded to two decimals: 48.8566 and
// 2.3522 become "48.86, 2.35". The text is empty as soon as either number is absent, so half a
// position is not shown.
QString coordinateText(const Equipment &e)
{
    if (!e.geometry || !e.geometry->position || !e.geometry->position->lat
        || !e.geometry->position->lng)
        return {};
    return QString::number(*e.geometry->position->lat, 'f', 2) + QStringLiteral(", ")
            + QString::number(*e.geometry->position->lng, 'f', 2);
}

// ---- EquipmentPickerView

EquipmentPickerView::EquipmentPickerView(StepForm &form,
                                         std::shared_ptr<EquipmentElementServices> services,
                                         QWidget *parent)
    : ElementView(kEquipmentView, form, parent), m_services(std::move(services))
{
    // The field, and under it, at its end, the labelled button that opens the chosen one.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(equipmentLook().rowGap);
    // The tree is not made here, because its options come from the first setInputs. Until then
    // m_tree is null, which is why the click handler, the watch and refreshDetail check it.
    m_detail = new OutlineButton(
            uiText(u"Fiche équipement"), TarvikIcons::getIconData(QStringLiteral("icon-info")),
            equipmentLook().heading,
            [this] {
                // The choice is read at the moment of the click and not captured, so the button
                // follows what the tree holds by then.
                const QList<qint64> ids = chosenEquipmentIds(m_tree ? m_tree->current() : Value());
                if (ids.size() == 1 && !m_inputs.multiple)
                    openDetail(ids.first());
            },
            this);
    m_detail->setObjectName(QString::fromLatin1(kEquipmentDetailButtonName));
    m_detail->setAccessibleName(m_detail->text());
    setLookStyle(*this, &equipmentButtonStyle);
    m_detail->hide();
    column->addWidget(m_detail, 0, Qt::AlignRight);
    // Passes later changes of the equipment list to the tree. A change that comes before the tree
    // exists needs no handling, since setInputs builds the tree from the holder's current list.
    m_watches.watch(
            m_services->equipment, [](const EquipmentState &s) { return s.data; },
            [this](const QList<Equipment> &, const QList<Equipment> &now) {
                if (m_tree)
                    m_tree->setItems(now);
            });
}

// The first call builds the tree with its label, lock and filter; later calls hand it the new
// value alone. The form's onChanged is taken only while the field has no name yet, which is why
// that is looked up before registerField runs.
void EquipmentPickerView::setInputs(const ElementInputs &inputs)
{
    const bool first = !m_fieldName;
    m_inputs.metric = inputs.metric;
    m_inputs.value = inputs.value;
    m_inputs.multiple = inputs.multiple;
    if (first)
        m_inputs.onChanged = inputs.onChanged;
    registerField(inputs);
    // An empty list counts as nothing chosen.
    const Value shown
            = inputs.value.isList() && inputs.value.toList().isEmpty() ? Value() : inputs.value;
    const bool disabled = inputs.disabled || inputs.readOnly;
    if (!m_tree) {
        Tree::Options options;
        options.label = inputs.label;
        options.name = inputs.key;
        options.isMultiple = inputs.multiple;
        options.isValid = inputs.valid;
        options.isReadOnly = disabled;
        // An unset filter flag counts as off. With it on, the tree gets the configured ids
        // together with those chosen at this moment: filtreSelected [3, 8] and a value of "12"
        // give filterIds [3, 8] and valueIds [12].
        const MetricConfig *config = inputs.metric.config ? &*inputs.metric.config : nullptr;
        if (config && config->filtre.value_or(false)) {
            ValueList filterIds;
            for (qint64 id : config->filtreSelected.value_or(QList<qint64>()))
                filterIds.append(Value(id));
            ValueList valueIds;
            for (qint64 id : chosenEquipmentIds(shown))
                valueIds.append(Value(id));
            options.treeFilter = ValueMap{{"filterIds", filterIds}, {"valueIds", valueIds}};
        }
        // The tree's keys are equipment ids written as text. A key that is not a number belongs to
        // no equipment and opens nothing.
        options.onTapItem = [this](const QString &key) {
            bool ok = false;
            const qint64 id = key.toLongLong(&ok);
            if (ok)
                openDetail(id);
        };
        options.onChanged = [this](const Value &choice) {
            choose(choice);
        };
        m_tree = new Tree(m_services->equipment.state().data, shown, std::nullopt,
                          std::move(options), nullptr, currentTheme(), this);
        // Index 0 puts the tree above the button, which the constructor has already added. The
        // cast relies on the constructor having installed a QVBoxLayout.
        static_cast<QVBoxLayout *>(layout())->insertWidget(0, m_tree);
    } else {
        m_tree->setValue(shown);
    }
    // Comes last because the button is set from what the tree holds, not from the inputs.
    refreshDetail();
}

// Turns the tree's choice into what the form expects. With several allowed, the keys ["4", "9"]
// reach both the field and onChanged as the ids [4, 9]. With one allowed, the key "4" reaches the
// field as the id 4, while onChanged gets the whole equipment record.
void EquipmentPickerView::choose(const Value &choice)
{
    if (!m_inputs.onChanged)
        return;
    if (m_inputs.multiple) {
        ValueList ids;
        for (const Value &key : choice.toList()) {
            bool ok = false;
            const qint64 id = key.textForm().toLongLong(&ok);
            if (ok)
                ids.append(Value(id));
        }
        // Several may still be picked, so the sheet stays open here, and an emptied choice is told
        // as an empty list.
        tellField(Value(ids));
        m_inputs.onChanged(Value(ids));
        refreshDetail();
        return;
    }
    // A choice without a readable id, such as a cleared one, ends here: nothing is told and the
    // sheet stays as it is.
    bool ok = false;
    const qint64 id = choice.textForm().toLongLong(&ok);
    if (!ok)
        return;
    // The record is looked up in the holder's current list. An id that is not in it is not told to
    // the form, though the sheet still closes.
    for (const Equipment &e : m_services->equipment.state().data) {
        if (e.id == id) {
            tellField(Value(id));
            m_inputs.onChanged(Value::fromRecord(e));
            break;
        }
    }
    // One equipment chosen: the sheet has done its work.
    if (m_tree && m_tree->picker())
        cancelActionSheet(m_tree->picker());
    refreshDetail();
}

// Shows the button as soon as something is chosen, and enables it when one equipment at most can
// be chosen and a real navigator is there. The tree is asked first, because it knows a new choice
// before the form sends it back through setInputs.
void EquipmentPickerView::refreshDetail()
{
    const QList<qint64> ids = chosenEquipmentIds(m_tree ? m_tree->current() : m_inputs.value);
    m_detail->setVisible(!ids.isEmpty());
    m_detail->setEnabled(!m_inputs.multiple && &m_services->navigator != &noEquipmentDetail());
}

void EquipmentPickerView::openDetail(qint64 id)
{
    m_services->navigator.push(QString::fromLatin1(kEquipmentDetailRoute),
                               Value(ValueMap{{"equipmentId", id},
                                              {"tabs", QStringLiteral("builtIn")},
                                              {"firstTab", qint64(0)}}));
}

// ---- EquipmentRecordView

namespace {

// The records typed as free text and told when FocusInput commits them, not at each keystroke.
// "code_rfid" is left out because it reports each change, and rebuild gives it a branch of its
// own.
bool isCommittedText(const QString &key)
{
    return key == u"nom" || key == u"numero" || key == u"unite" || key == u"commentaires"
            || key == u"coordonnees";
}

// Gives the text of one record, empty where the equipment lacks the value. The keys listed here
// are read straight from the equipment; another key, such as that of a custom text, is asked of
// the record texts.
QString recordText(const EquipmentRecordTexts &records, const Equipment &e, const QString &key)
{
    const std::optional<General> &g = e.general;
    if (key == u"nom")
        return e.name;
    if (key == u"numero")
        return g ? g->number.value_or(QString()) : QString();
    if (key == u"unite")
        return g ? g->unit.value_or(QString()) : QString();
    if (key == u"commentaires")
        return g ? g->comment.value_or(QString()) : QString();
    if (key == u"code_rfid")
        return g ? g->codeRfid.value_or(QString()) : QString();
    if (key == u"coordonnees")
        return coordinateText(e);
    return records.forKey(key)->getStringOf(e);
}

// The records without content of their own show their view's name.
QString fixedRecordText(const QString &key)
{
    if (key == u"codeArticle")
        return QStringLiteral("EquipmentArticleCodeRecord");
    if (key == u"quantiteDisponible")
        return QStringLiteral("EquipmentAvailableQuantityRecord");
    if (key == u"emplacement")
        return QStringLiteral("EquipmentLocationRecord");
    // The empty text tells rebuild that the key is none of these records, so no field is made for
    // it.
    return QString();
}

// Pairs a record key with the action that writes its text. Other keys give null, which report()
// drops; "coordonnees" is one of them, since its text must be parsed before it can be sent.
EquipmentActionPtr textAction(const QString &key, const QString &text)
{
    if (key == u"nom")
        return std::make_shared<UpdateNameAction>(text);
    if (key == u"numero")
        return std::make_shared<UpdateNumberAction>(text);
    if (key == u"unite")
        return std::make_shared<UpdateUnitAction>(text);
    if (key == u"commentaires")
        return std::make_shared<UpdateCommentAction>(text);
    if (key == u"code_rfid")
        return std::make_shared<UpdateCodeRfidAction>(text);
    return nullptr;
}

} // namespace

EquipmentRecordView::EquipmentRecordView(StepForm &form,
                                         std::shared_ptr<EquipmentElementServices> services,
                                         QWidget *parent)
    : ElementView(kEquipmentRecordView, form, parent), m_services(std::move(services))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Two watches on one holder: a change of the list redraws the record, so edits made elsewhere
    // show here, and a change of the edit outcome leads to a message for the user.
    m_watches.watch(
            m_services->equipment, [](const EquipmentState &s) { return s.data; },
            [this](const QList<Equipment> &, const QList<Equipment> &) { rebuild(); });
    m_watches.watch(
            m_services->equipment, [](const EquipmentState &s) { return s.edit; },
            [this](const EquipmentEditOutcome &, const EquipmentEditOutcome &now) {
                tellEdit(now);
            });
}

// The form used for the custom texts is a member, and members are destroyed after this body but
// before QObject deletes the children. Without the explicit deletion a child view would still
// exist when its form is gone.
EquipmentRecordView::~EquipmentRecordView()
{
    // The custom texts' views leave their fields before the form that holds them goes.
    qDeleteAll(findChildren<ElementView *>(Qt::FindDirectChildrenOnly));
}

// Stores the inputs and leaves it to rebuild to decide whether the inner field is refreshed or
// replaced. Read-only and disabled merge into one lock, to which rebuild adds an absent equipment
// and the metric's edit right.
void EquipmentRecordView::setInputs(const ElementInputs &inputs)
{
    const bool first = !m_fieldName;
    m_inputs.metric = inputs.metric;
    m_inputs.label = inputs.label;
    m_inputs.valid = inputs.valid;
    m_inputs.readOnly = inputs.readOnly || inputs.disabled;
    m_inputs.parts = inputs.parts;
    if (first)
        m_inputs.onChanged = inputs.onChanged;
    registerField(inputs);
    rebuild();
}

// At most one of the two is set, as rebuild draws a single field. The result is null while the
// record is shown by a picker, a custom view, the surveys or one of the article fields.
BaseInput *EquipmentRecordView::input() const
{
    if (m_focus)
        return m_focus->input();
    return m_plain;
}

// The equipment this view works on: the process names it, and the holder's list supplies the
// current copy. Nothing comes back without a process or without an equipment stored in it.
std::optional<Equipment> EquipmentRecordView::globalEquipment() const
{
    const std::optional<Process> &process = m_services->engine.state().process;
    if (!process)
        return std::nullopt;
    const std::optional<Equipment> stored = ProcessDataService::getGlobalEquipment(*process);
    if (!stored)
        return std::nullopt;
    // The holder's copy carries the edits made since it was stored.
    for (const Equipment &e : m_services->equipment.state().data) {
        if (e.id == stored->id)
            return e;
    }
    // The list need not contain the equipment; the copy stored in the process then serves.
    return stored;
}

// The way out for the edits that this view turns into actions. The checks come before the form is
// told, so a null action, an absent equipment or an absent process leaves the form's value
// untouched.
void EquipmentRecordView::report(const EquipmentActionPtr &action)
{
    const std::optional<Equipment> equipment = globalEquipment();
    const std::optional<Process> &process = m_services->engine.state().process;
    if (!action || !equipment || !process)
        return;
    // The form keeps the time of the change as the element's value.
    const Value stamp(QDateTime::currentMSecsSinceEpoch());
    tellField(stamp);
    if (m_inputs.onChanged)
        m_inputs.onChanged(stamp);
    // The metric travels with the action, and its id is what tellEdit later compares to recognise
    // the outcome as its own.
    m_services->equipment.add(PutEquipmentActionEvent{
            *equipment, std::make_shared<InProcessAction>(*process, m_inputs.metric, action)});
}

// Tells the user how an edit of this record ended. The view of metric 31 reacts to the outcome
// keyed "31" and ignores the one keyed "32". Results other than kept and refused pass without a
// message.
void EquipmentRecordView::tellEdit(const EquipmentEditOutcome &edit)
{
    // The edits of the other records of the form are theirs to tell.
    if (edit.key != QString::number(m_inputs.metric.id))
        return;
    Notify &notify = m_services->notify;
    if (edit.result == EquipmentEditResult::kept) {
        notify.showSnackBar(uiText(u"Modification de l'équipement enregistrée sur l'appareil : "
                                   u"elle sera envoyée dès que possible"),
                            NoticeKind::Info);
    } else if (edit.result == EquipmentEditResult::refused) {
        const QString refused = uiText(u"Modification de l'équipement refusée par le serveur");
        notify.showSnackBar(edit.reason.isEmpty() ? refused
                                                  : refused + QStringLiteral(" : ") + edit.reason,
                            NoticeKind::Error);
    }
}

// Works in two stages. If the equipment id, the record key and the lock are those of the field on
// screen, that field is refreshed and stays, along with its focus and what was typed in it.
// Otherwise the old field goes and the kind of the record decides which new one is made. The order
// of the cases matters: no equipment first, then surveys, then the record key.
void EquipmentRecordView::rebuild()
{
    const std::optional<Equipment> equipment = globalEquipment();
    const DetailProperty property;
    const QStringList records = property.getRecords(m_inputs.metric);
    const std::optional<QString> key = property.getFirstRecord(m_inputs.metric);
    // The step view sets the element's edit right from the user's rights on its record.
    const bool readOnly = !equipment || m_inputs.readOnly || !m_inputs.metric.canEdit;
    // An absent equipment counts as an id of its own, so its arrival or its loss leads to a new
    // field.
    const std::optional<qint64> id
            = equipment ? std::optional<qint64>(equipment->id) : std::nullopt;
    // The built flag tells an unchanged field from one that was not drawn yet: without equipment
    // and key, the remembered values could match on the very first pass.
    if (m_built && m_shownId == id && m_shownKey == key && m_shownReadOnly == readOnly) {
        // The pickers and fixed texts follow the equipment; typed texts keep what was typed.
        if (equipment && key && m_custom) {
            showCustomText(*equipment, *key, readOnly);
            return;
        }
        if (equipment && m_article) {
            m_article->setArticles(m_services->equipment.storedArticles());
            m_article->setValue(equipment->general ? equipment->general->articleId : std::nullopt);
            return;
        }
        if (equipment && m_family) {
            m_family->setValue(equipment->general ? equipment->general->articleFamilyId : Value());
            return;
        }
        if (m_picker && equipment && key) {
            m_picker->controller()->setText(pickedText(*equipment, *key));
            return;
        }
        if (m_plain && equipment && key && !isCommittedText(*key) && *key != u"code_rfid"
            && !m_plain->property("fixedText").toBool()) {
            const QString text = recordText(m_services->records, *equipment, *key);
            if (m_plain->text() != text)
                m_plain->controller()->setText(text);
        }
        // The surveys, the typed fields and an empty place are left as they stand.
        return;
    }
    m_built = true;
    m_shownId = id;
    m_shownKey = key;
    m_shownReadOnly = readOnly;
    // The step that led here may have started in a handler of the old field. Putting the deletion
    // off to the event loop keeps that object alive until its handler has returned, and hiding it
    // takes it off the screen meanwhile.
    if (m_field) {
        m_field->hide();
        m_field->deleteLater();
        m_field = nullptr;
    }
    // These pointers say which kind of field is on screen, and both the refresh above and input()
    // choose by them. One left over would lead to the field just given up.
    m_picker = nullptr;
    m_custom = nullptr;
    m_plain = nullptr;
    m_focus = nullptr;
    m_surveys = nullptr;
    m_article = nullptr;
    m_family = nullptr;
    // While this is set, reportCustomText puts off what a custom view reports as it is being
    // filled, so no edit is sent from a half built field.
    m_building = true;
    QWidget *field = nullptr;
    if (!equipment) {
        // Without equipment the element keeps its label over an empty, locked field.
        auto *plain = new BaseInput(nullptr, this);
        plain->setLabel(m_inputs.label);
        plain->setReadOnly(true);
        m_plain = plain;
        field = plain;
    } else if (property.isSurvey(m_inputs.metric)) {
        m_surveys = new EquipmentSurveyRecord(m_services->surveys, m_services->timers, *equipment,
                                              property.getSurveys(m_inputs.metric), m_inputs.label,
                                              readOnly, this);
        field = m_surveys;
    } else if (key) {
        qCInfo(lcUiEquipment) << "EquipmentRecord:" << equipment->id << "-" << *key;
        const QString recordKey = *key;
        // Accepts exactly "text1" to "text4": "text5" fails on the last character and "text10" on
        // the length.
        const bool customText = recordKey.size() == 5 && recordKey.startsWith(u"text")
                && recordKey.back() >= u'1' && recordKey.back() <= u'4';
        const QString customType = customText
                ? m_services->records.customTextSetting(recordKey).dataType
                : QString();
        if (customText && !isKnownCustomTextType(customType)) {
            auto *plain = new BaseInput(nullptr, this);
            plain->setLabel(m_inputs.label);
            plain->setInitialValue(u'[' + recordKey
                                   + QStringLiteral("] Empty setting or invalid data type"));
            plain->setReadOnly(true);
            // The mark keeps a later refresh from writing the record's text over this message.
            plain->setProperty("fixedText", true);
            m_plain = plain;
            field = plain;
        } else if (customText && customType == u"text") {
            auto *focus
                    = new FocusInput(recordText(m_services->records, *equipment, recordKey), this);
            focus->setLabel(m_inputs.label);
            focus->setReadOnly(readOnly);
            focus->input()->setValid(m_inputs.valid);
            connect(focus, &FocusInput::committed, this, [this, recordKey](const QString &text) {
                // The name and the type are sent along with the text, because the action carries a
                // whole custom text and not just its value.
                report(std::make_shared<UpdateCustomTextAction>(
                        recordKey,
                        EquipmentCustomText{m_services->records.customTextName(recordKey),
                                            QStringLiteral("text"), Value(text)}));
            });
            m_focus = focus;
            field = focus;
        } else if (const std::optional<QString> view
                   = customText ? customTextViewCode(customType) : std::nullopt) {
            // The form's views: a date, a select, the supplier and the people pickers.
            static const FormParts none;
            const FormParts &parts = m_inputs.parts ? *m_inputs.parts : none;
            // The view lives in a form of its own, so its field does not mix with the fields of
            // the process form. Should no view come back, showCustomText and the layout step at
            // the end both pass over the null.
            m_custom = parts.views().make(*view, ElementPlace::Field, m_customForm, parts, this);
            showCustomText(*equipment, recordKey, readOnly);
            field = m_custom;
        } else if (recordKey == u"article") {
            // The callbacks hold a guarded pointer, so one that runs after this view is gone does
            // nothing.
            const QPointer<EquipmentRecordView> self(this);
            auto *picker = new CodeArticleActionSheet(
                    m_services->equipment.storedArticles(),
                    equipment->general ? equipment->general->articleId : std::nullopt,
                    m_inputs.label, m_inputs.valid, readOnly,
                    [self](std::optional<qint64> id) {
                        if (!self)
                            return;
                        if (id) {
                            self->report(std::make_shared<UpdateArticleAction>(*id));
                            return;
                        }
                        // An equipment cannot be unlinked here: the field keeps its article.
                        const std::optional<Equipment> e = self->globalEquipment();
                        if (self->m_article)
                            self->m_article->setValue(e && e->general ? e->general->articleId
                                                                      : std::nullopt);
                    },
                    this);
            m_article = picker;
            field = picker;
        } else if (recordKey == u"articleFamily") {
            article_family_tree::TreeView::Options options;
            options.label = m_inputs.label;
            options.name = QString::number(m_inputs.metric.id);
            options.isReadOnly = readOnly;
            const QPointer<EquipmentRecordView> self(this);
            options.onChanged = [self](const Value &choice) {
                if (!self)
                    return;
                // With family 12 on the equipment, a sheet closed on "12" sends nothing and one
                // closed on "15" sends 15. Without this comparison, opening and closing the sheet
                // would count as an edit and change the form's time stamp.
                bool ok = false;
                const qint64 family = choice.textForm().toLongLong(&ok);
                const std::optional<Equipment> e = self->globalEquipment();
                // The sheet tells its choice at every closing; only a new family is sent.
                if (!ok || !e
                    || (e->general
                        && e->general->articleFamilyId.textForm() == QString::number(family)))
                    return;
                self->report(std::make_shared<UpdateArticleFamilyAction>(family));
            };
            QList<ArticleFamily> families = selectArticleFamilies(m_services->equipment);
            auto *tree = new article_family_tree::TreeView(
                    std::move(families),
                    equipment->general ? equipment->general->articleFamilyId : Value(),
                    std::move(options), currentTheme(), this);
            m_family = tree;
            field = tree;
        } else if (isCommittedText(recordKey)) {
            auto *focus
                    = new FocusInput(recordText(m_services->records, *equipment, recordKey), this);
            focus->setLabel(m_inputs.label);
            focus->setReadOnly(readOnly);
            focus->input()->setValid(m_inputs.valid);
            connect(focus, &FocusInput::committed, this, [this, recordKey](const QString &text) {
                // A position takes its own path because it must be parsed into numbers first. An
                // equipment without its general part sends none either.
                if (recordKey == u"coordonnees") {
                    const std::optional<Equipment> e = globalEquipment();
                    const std::optional<Position> p = parseCoordinate(text);
                    // A position the pattern refuses is ignored.
                    if (p && e && e->general)
                        report(std::make_shared<UpdateCoordinateAction>(*p));
                    return;
                }
                report(textAction(recordKey, text));
            });
            m_focus = focus;
            field = focus;
        } else if (isPickedRecord(recordKey)) {
            // makePicker sets m_picker itself, so only the widget for the layout is taken here.
            field = makePicker(*equipment, recordKey, readOnly);
        } else if (recordKey == u"code_rfid") {
            auto *plain = new BaseInput(nullptr, this);
            plain->setLabel(m_inputs.label);
            plain->setValid(m_inputs.valid);
            plain->setInitialValue(recordText(m_services->records, *equipment, recordKey));
            // The RFID code reports every change.
            plain->setReadOnly(readOnly);
            // Connected after the initial text is set, so filling the field cannot be taken for an
            // edit.
            connect(plain, &BaseInput::changed, this, [this](const QString &text) {
                report(std::make_shared<UpdateCodeRfidAction>(text));
            });
            m_plain = plain;
            field = plain;
        } else if (const QString fixed = fixedRecordText(recordKey); !fixed.isEmpty()) {
            auto *plain = new BaseInput(nullptr, this);
            plain->setLabel(m_inputs.label);
            plain->setInitialValue(fixed);
            plain->setReadOnly(true);
            plain->setProperty("fixedText", true);
            m_plain = plain;
            field = plain;
        }
        // A record key of no other kind shows nothing.
    }
    m_field = field;
    if (field)
        layout()->addWidget(field);
    // Reports put off during the build run later from the event loop, when the flag is down and
    // the new field is in the layout.
    m_building = false;
}

// Hands the request on to the custom text's view, the one inner field that is a form element
// itself. For the other kinds there is nothing to do.
void EquipmentRecordView::flush()
{
    if (m_custom)
        m_custom->flush();
}

// Dresses a custom text up as an ordinary form element and fills its view. It serves the first
// fill as well as each refresh, so the view gets its options, value and lock from the same place
// both times.
void EquipmentRecordView::showCustomText(const Equipment &equipment, const QString &key,
                                         bool readOnly)
{
    if (!m_custom)
        return;
    const TypeTextConfig setting = m_services->records.customTextSetting(key);
    ElementInputs in;
    in.metric = customTextElement(m_inputs.metric, setting);
    in.key = elementKey(m_inputs.metric);
    in.label = m_inputs.label;
    // The companies and departments of a custom text are always several.
    in.multiple = setting.dataType == u"company_service" || isMultiple(in.metric);
    // Null when the equipment has no general part or no such text; the view then starts from an
    // empty value.
    const OutOfLine<EquipmentCustomText> *stored
            = equipment.general ? customTextOf(*equipment.general, key) : nullptr;
    in.value = customTextViewValue(stored ? *stored : std::nullopt, setting, in.multiple);
    in.valid = m_inputs.valid;
    // The form's pickers take their lock from the busy flag.
    in.readOnly = readOnly;
    in.busy = readOnly;
    in.hasProcess = true;
    in.parts = m_inputs.parts;
    const QPointer<EquipmentRecordView> self(this);
    // The key is captured by value, so a report names the text the view was made for, even if this
    // element has moved on to another record.
    in.onChanged = [self, key](const Value &reported) {
        if (self)
            self->reportCustomText(key, reported);
    };
    m_custom->setInputs(in);
}

// Turns a value reported by a custom view into an edit. During a build the call is queued and
// repeated later; as this view is the queued call's context, Qt drops it if the view is destroyed
// first.
void EquipmentRecordView::reportCustomText(const QString &key, const Value &reported)
{
    if (m_building) {
        QMetaObject::invokeMethod(
                this, [this, key, reported] { reportCustomText(key, reported); },
                Qt::QueuedConnection);
        return;
    }
    const QString type = m_services->records.customTextSetting(key).dataType;
    report(std::make_shared<UpdateCustomTextAction>(
            key,
            EquipmentCustomText{m_services->records.customTextName(key), type,
                                storedCustomTextValue(type, reported)}));
}

// Names the form view that edits a custom text of the given type. Nothing is returned for an
// unknown type, nor for "text", which rebuild draws itself as a plain typed field before asking
// here.
std::optional<QString> customTextViewCode(const QString &dataType)
{
    const auto view = [&]() -> QStringView {
        if (dataType == u"date")
            return kProcessDatePickerView;
        if (dataType == u"supplier")
            return kSupplierPickerView;
        if (dataType == u"select")
            return kDropdownView;
        if (dataType == u"personal")
            return kMultipleUserView;
        if (dataType == u"company")
            return kMultipleProviderView;
        if (dataType == u"company_service")
            return kPrestataireServiceView;
        if (dataType == u"service")
            return kMultipleServiceView;
        return {};
    };
    // A default QStringView is null, and that tells the absence of a view from a real code.
    const QStringView code = view();
    return code.isNull() ? std::nullopt : std::optional<QString>(code.toString());
}

// A select view reads its options from the element's metric, whereas those of a custom text stand
// in its setting. The function returns a copy of the metric with the setting's options put in; the
// given metric stays unchanged. It comes back as it was for other types, for a setting without
// options and for a metric without configuration.
Metric customTextElement(const Metric &element, const TypeTextConfig &setting)
{
    if (setting.dataType != u"select" || !setting.config.isMap() || !element.config)
        return element;
    const ValueMap &config = setting.config.toMap();
    if (!config.contains(MapKey(QStringLiteral("options"))))
        return element;
    QStringList options;
    // Options that are not a list count as none, so the copy then offers an empty list.
    const Value &given = config.value(MapKey(QStringLiteral("options")));
    for (const Value &option : given.isList() ? given.toList() : ValueList())
        options.append(option.textForm());
    // Passed on even when empty, so that the translations come from the same setting as the
    // options.
    const Value &byLanguage = config.value(MapKey(QStringLiteral("optionsByLanguage")));
    MetricConfig::Changes changes;
    changes.options = options;
    changes.optionsByLanguage = byLanguage.isMap() ? byLanguage.toMap() : ValueMap();
    Metric copy = element;
    copy.config = element.config->copyWith(changes);
    return copy;
}

// Gives the stored text in the shape its view takes. A select is stored as a list, so with one
// choice allowed ["B"] becomes "B" and an empty list becomes no value; with several allowed the
// list passes as it is. An empty date text also becomes no value.
Value customTextViewValue(const std::optional<EquipmentCustomText> &text,
                          const TypeTextConfig &setting, bool multiple)
{
    if (!text)
        return Value();
    const Value value = text->getValueObject(setting)->value();
    if (setting.dataType == u"select" && !multiple)
        return value.isList() && !value.toList().isEmpty() ? value.toList().first() : Value();
    if (setting.dataType == u"date" && value.isText() && value.toText().isEmpty())
        return Value();
    return value;
}

// The way back from customTextViewValue: a select reporting "B" is stored as ["B"], a cleared one
// as an empty list, and a list stays as it is. Values of other types are stored as reported.
Value storedCustomTextValue(const QString &dataType, const Value &reported)
{
    // A select keeps its options as a list, one chosen or several.
    if (dataType == u"select" && !reported.isList())
        return reported.isNull() ? Value(ValueList()) : Value(ValueList{reported});
    return reported;
}

} // namespace tarvik

namespace tarvik {

// An empty search gives the whole list, so the sheet offers each pin before anything is typed. The
// order of the pins is kept.
QList<PinIcon> pinsMatching(const QString &search)
{
    QList<PinIcon> out;
    for (const PinIcon &pin : pinIcons()) {
        if (search.isEmpty() || searchWithoutAccents(pin.name, search))
            out.append(pin);
    }
    return out;
}

// Null for records drawn without an action sheet, and also once the sheet's widget has been
// deleted.
ActionSheet *EquipmentRecordView::picker() const
{
    return m_picker.data();
}

// The keys drawn by makePicker. One added here also needs its own branch in pickedText, makePicker
// and pickRecord: the first two treat a key they don't single out as the current status, and
// pickRecord sends nothing for it.
bool isPickedRecord(const QString &key)
{
    return key == u"etat_en_cours" || key == u"etat_initial" || key == u"icone"
            || key == u"associee";
}

// The text shown in a picker's closed field: the names of the associated routines joined by
// commas, the name of the pin, or the label of the status. A value that is absent, or a pin id
// that is not known, gives an empty text.
QString EquipmentRecordView::pickedText(const Equipment &equipment, const QString &key) const
{
    const std::optional<General> &g = equipment.general;
    if (key == u"associee") {
        QStringList names;
        try {
            for (const GeneralGamme &routine : g ? g->gamme.toList() : QList<GeneralGamme>())
                names.append(routine.name);
        } catch (const std::exception &) {
            // A damaged list shows nothing.
        }
        return names.join(QStringLiteral(", "));
    }
    if (key == u"icone") {
        const std::optional<qint64> icon
                = equipment.geometry ? equipment.geometry->iconId : std::nullopt;
        const PinIcon *pin = icon ? pinIconById(*icon) : nullptr;
        return pin ? pin->name : QString();
    }
    // Both arms produce a temporary, which lives as long as this reference does; without a general
    // part it is simply empty.
    const OutOfLine<Status> &status = key == u"etat_initial"
            ? (g ? g->initStatus : std::nullopt)
            : (g ? g->currentStatus : std::nullopt);
    if (!status)
        return QString();
    // The label from the status holder goes before the one stored with the equipment, so a renamed
    // status shows its present name. The stored label serves when the id is not in the holder's
    // list.
    for (const Status &known : getStatus(m_services->statuses)) {
        if (known.id == status->id)
            return known.libelle;
    }
    return status->libelle;
}

// Makes the action sheet for one of the picked records: label, validity and lock are common, and
// the key decides the content. The content builders may capture this view directly because the
// sheet is its child and goes with it.
QWidget *EquipmentRecordView::makePicker(const Equipment &equipment, const QString &key,
                                         bool readOnly)
{
    auto *sheet = new ActionSheet(new TextController(pickedText(equipment, key), this), this);
    sheet->setObjectName(QString::number(m_inputs.metric.id));
    sheet->setLabel(m_inputs.label);
    sheet->setValid(m_inputs.valid);
    sheet->setReadOnly(readOnly);
    if (key == u"associee") {
        // m_associated is the working copy of the choice: filled from the equipment here, changed
        // by the taps, and sent when the sheet closes. A list that cannot be read leaves it empty.
        m_associated.clear();
        try {
            for (const GeneralGamme &routine :
                 equipment.general ? equipment.general->gamme.toList() : QList<GeneralGamme>())
                m_associated.append(routine.id);
        } catch (const std::exception &) { }
        sheet->setMultiple(true);
        const QList<Associated> offered = m_services->equipment.associatedRoutinesOf(equipment);
        sheet->setContent([this, offered](QWidget *parent) -> QWidget * {
            auto *list = new QWidget(parent);
            auto *column = new QVBoxLayout(list);
            for (const Associated &routine : offered) {
                const qint64 id = routine.id;
                // The row's callback needs the row, which does not exist until its constructor
                // returns. The shared slot is captured empty and filled right after, and its
                // guarded pointer turns null if the row is deleted.
                const auto shown = std::make_shared<QPointer<CheckMarkRow>>();
                auto *row = new CheckMarkRow(
                        QString::number(id), routine.libelle, m_associated.contains(id),
                        [this, shown, id] {
                            // The choice changes first and the check mark is then read back from
                            // it, so the row shows what will be sent.
                            pickRecord(id);
                            if (*shown)
                                (*shown)->setChecked(m_associated.contains(id));
                        },
                        list);
                *shown = row;
                column->addWidget(row);
            }
            if (offered.isEmpty())
                column->addWidget(new QLabel(uiText(u"Aucune donnée disponible"), list));
            column->addStretch(1);
            return list;
        });
        // The taps are gathered and sent as one action with the complete list. Starting from [1,
        // 4], taps on 4 and 6 send [1, 6] at closing; a sheet closed without a tap sends nothing.
        // The flag is lowered before the report, so a second closing does not repeat it.
        connect(sheet, &ActionSheet::closed, this, [this] {
            if (!m_associatedChanged)
                return;
            m_associatedChanged = false;
            report(std::make_shared<UpdateAssociatedAction>(m_associated));
        });
        m_picker = sheet;
        return sheet;
    }
    if (key == u"icone") {
        const QPointer<EquipmentRecordView> self(this);
        sheet->setContent([self](QWidget *parent) -> QWidget * {
            return new AutocompleteSheet(
                    [self](const QString &text, QWidget *resultsParent) -> QWidget * {
                        auto *list = new QWidget(resultsParent);
                        auto *column = new QVBoxLayout(list);
                        column->setContentsMargins(0, 0, 0, 0);
                        // The rows are made anew for each search text, and none of them is marked
                        // as the present pin.
                        for (const PinIcon &pin : pinsMatching(text)) {
                            const qint64 id = pin.id;
                            // Pin names are shown as they are, untranslated.
                            column->addWidget(new CheckMarkRow(
                                    QString::number(id), pin.name, false,
                                    [self, id] {
                                        if (self)
                                            self->pickRecord(id);
                                    },
                                    list));
                        }
                        column->addStretch(1);
                        return list;
                    },
                    nullptr, parent);
        });
    } else {
        // Both status records share this branch and differ just in which status is the current
        // one. The pick carries the id alone; pickRecord tells the two apart by the key on screen.
        const bool initial = key == u"etat_initial";
        const std::optional<General> &g = equipment.general;
        const OutOfLine<Status> &status = initial ? (g ? g->initStatus : std::nullopt)
                                                  : (g ? g->currentStatus : std::nullopt);
        const std::optional<qint64> current
                = status ? std::optional<qint64>(status->id) : std::nullopt;
        sheet->setContent([this, current](QWidget *parent) -> QWidget * {
            return new DropdownList(
                    getStatus(m_services->statuses), current, [this](qint64 id) { pickRecord(id); },
                    parent);
        });
    }
    m_picker = sheet;
    return sheet;
}

// Receives the id tapped in a sheet's content. An associated routine is merely switched in or out
// of the working copy and the sheet stays open for more; the other records take one value, so the
// sheet closes and the edit is sent at once. A pick that comes when no picker is left does
// nothing.
void EquipmentRecordView::pickRecord(qint64 id)
{
    if (!m_shownKey || !m_picker)
        return;
    // Copied, because closing the sheet or reporting may lead to a rebuild that changes the
    // remembered key.
    const QString key = *m_shownKey;
    if (key == u"associee") {
        if (m_associated.contains(id))
            m_associated.removeAll(id);
        else
            m_associated.append(id);
        m_associatedChanged = true;
        return;
    }
    // Closed before the report, since the edit may change the equipment and with it the field this
    // sheet belongs to.
    if (m_picker->sheet())
        cancelActionSheet(m_picker->sheet()->content());
    if (key == u"icone")
        report(std::make_shared<UpdateIconAction>(id));
    else if (key == u"etat_initial")
        report(std::make_shared<UpdateInitStatusAction>(id));
    else if (key == u"etat_en_cours")
        report(std::make_shared<UpdateStatusAction>(id));
}

} // namespace tarvik
