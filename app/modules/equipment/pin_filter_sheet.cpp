/*
 * Edits the pin filter of one location as rows of ticks and sends the whole filter to the user's
 * settings after each change. FilterSheetContent owns the working copy, m_filter; a state tile
 * changes it through toggleState(), and a CustomTextField reports a complete entry that replaces
 * the one under its key. Both paths update m_filter first and call save() after. The ticks are
 * redrawn from the chosen values, not from what a tile reports, so a tap and a direct call give
 * the same result.
 */
#include "modules/equipment/pin_filter_sheet.h"

#include "blocs/process_filter/filter_bloc.h"
#include "blocs/status/status_cubit.h"
#include "components/core/tarvik_icons.h"
#include "components/shared/buttons.h"
#include "components/shared/tiles.h"
#include "components/sheets/bottom_sheet.h"
#include "core/translation_service.h"
#include "core/utils/color_utils.h"
#include "core/utils/translation_utils.h"
#include "models/location/pin_filter.h"
#include "modules/equipment/equipment_look.h"
#include "theme/theme.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// Whether a custom text of that data type is filtered by ticking among choices.
bool chosenAmong(const QString &dataType)
{
    // Other types get neither heading nor tiles in CustomTextField. The choices of "select" come
    // from its own configuration, those of the other four from the caller's function.
    return dataType == u"personal" || dataType == u"company" || dataType == u"supplier"
            || dataType == u"select" || dataType == u"service";
}

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("equipmentHeading"));
    // Plain text, so that a configured label with markup in it is shown as written and not
    // rendered.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

QList<MapFilterChoice> selectOptionChoices(const TypeTextConfig &config, const QString &language)
{
    QList<MapFilterChoice> out;
    // A configuration that is not a map offers nothing, and neither does one whose "options" is
    // not a list.
    if (!config.config.isMap())
        return out;
    const ValueMap &map = config.config.toMap();
    const Value &options = map.value("options");
    const std::optional<ValueMap> shown
            = getOptionsByLanguage(language, options, map.value("optionsByLanguage"));
    for (const Value &option : options.isList() ? options.toList() : ValueList()) {
        const QString text = option.textForm();
        // The kept value is the option's own text and only the label is translated, so a saved
        // filter still matches after a change of language. With the option "Neuf" and a
        // translation "New", the choice keeps "Neuf" and shows "New"; without a translation it
        // shows "Neuf".
        const Value *label = shown ? shown->find(MapKey(text)) : nullptr;
        out.append({Value(text), label ? label->textForm() : text});
    }
    return out;
}

// ---- CustomTextField

CustomTextField::CustomTextField(QString label, TypeTextConfig config,
                                 QList<MapFilterChoice> choices, Value current,
                                 std::function<void(ValueMap)> onChanged, QWidget *parent)
    : QWidget(parent), m_label(std::move(label)), m_config(std::move(config)),
      m_choices(std::move(choices)), m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("pinFilterCustomText"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The field returns with no tiles but still exists, so the positions behind customField() do
    // not shift.
    if (!chosenAmong(m_config.dataType)) {
        // A text or a date is not filtered: its place stays.
        column->addWidget(new QLabel(QStringLiteral(" "), this));
        return;
    }
    // A department entry holds its departments as {"id"} records.
    const Value held = m_config.dataType == u"service" && current.isMap()
            ? current.toMap().value("serviceId")
            : current;
    // Records are reduced to their ids, the reverse of what entry() does: [{"id": 4}, {"id": 9}]
    // becomes [4, 9]. A value that is not a list leaves nothing ticked. A saved value that is no
    // longer offered has no tile but stays in m_chosen, and is reported again with the next
    // change.
    for (const Value &v : held.isList() ? held.toList() : ValueList())
        m_chosen.append(v.isMap() ? v.toMap().value("id") : v);
    column->addWidget(heading(m_label, this));
    for (const MapFilterChoice &choice : std::as_const(m_choices)) {
        CheckboxTile::Params params;
        params.label = choice.label;
        params.value = m_chosen.contains(choice.value);
        // A copy for the callback, which runs long after this loop has ended.
        const Value value = choice.value;
        params.onChanged = [this, value](bool) {
            toggle(value);
        };
        auto *tile = new CheckboxTile(std::move(params), this);
        m_tiles.append(tile);
        column->addWidget(tile);
    }
}

// The chosen list decides: a value in it is removed, any other is appended, so the reported values
// follow the order of ticking.
void CustomTextField::toggle(const Value &choice)
{
    if (m_chosen.contains(choice))
        m_chosen.removeAll(choice);
    else
        m_chosen.append(choice);
    // Tile i belongs to choice i. The second bound matters for a field that returned early, which
    // may have choices but no tiles.
    for (qsizetype i = 0; i < m_choices.size() && i < m_tiles.size(); ++i)
        m_tiles[i]->box()->setOn(m_chosen.contains(m_choices[i].value));
    if (m_onChanged)
        m_onChanged(entry());
}

// Keeps the label and type beside the values. For departments 4 and 9 the value is {"companyId":
// [], "serviceId": [{"id": 4}, {"id": 9}]}, and with none ticked "serviceId" is null. The other
// types give the plain list, which is empty when nothing is ticked.
ValueMap CustomTextField::entry() const
{
    Value value(m_chosen);
    if (m_config.dataType == u"service") {
        ValueList departments;
        for (const Value &id : m_chosen)
            departments.append(Value(ValueMap{{"id", id}}));
        value = Value(
                ValueMap{{"companyId", Value(ValueList{})},
                         {"serviceId", departments.isEmpty() ? Value() : Value(departments)}});
    }
    return ValueMap{{"name", m_label}, {"type", m_config.dataType}, {"value", value}};
}

// ---- FilterSheetContent

FilterSheetContent::FilterSheetContent(UserSettingBloc &settings, const StatusCubit &statuses,
                                       std::optional<EquipmentCustomNameSetting> setting,
                                       MapFilterChoices choices, qint64 locationId, ValueMap filter,
                                       QWidget *parent)
    : QWidget(parent), m_settings(settings), m_locationId(locationId), m_filter(std::move(filter))
{
    setObjectName(QStringLiteral("pinFilterSheet"));
    // The chosen states as integers, whatever form they were saved in.
    ValueList states;
    for (qint64 id : selectedStates(m_filter))
        states.append(Value(id));
    // Changes the working copy only; nothing is sent until the user changes something.
    m_filter.insert("selectedStates", Value(states));

    const EquipmentLook &look = equipmentLook();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(look.sideInset, look.rowGap, look.sideInset, look.rowGap);
    column->setSpacing(look.rowGap);
    column->addWidget(heading(uiText(u"États des équipements"), body));
    const QList<qint64> chosen = selectedStates(m_filter);
    // The statuses are read once, here, so later changes to them do not reach an open sheet. A
    // chosen state without a status gets no tile but stays in the filter.
    for (const Status &status : readStatus(statuses)) {
        CheckboxTile::Params params;
        params.label = status.libelle;
        params.value = chosen.contains(status.id);
        // A status with no colour, or a blank one, keeps the tile's default colour.
        if (status.color && !status.color->trimmed().isEmpty())
            params.activeColour = QColor::fromRgba(hexToColor(*status.color).argb());
        const qint64 id = status.id;
        params.onChanged = [this, id](bool) {
            toggleState(id);
        };
        auto *tile = new CheckboxTile(std::move(params), body);
        tile->setObjectName(QStringLiteral("pinFilterState"));
        m_states.append({id, tile});
        column->addWidget(tile);
    }
    // Without a naming setting there are no custom fields, and customField() returns null for
    // every index.
    if (setting) {
        const QString language
                = currentTranslations() ? currentTranslations()->language() : QStringLiteral("fr");
        // The order must match kMapFilterCustomKeys: text 1 is stored under the first key, and so
        // on. Swapping two rows would save values under the wrong text.
        const QList<std::pair<QString, TypeTextConfig>> texts{{setting->text1, setting->typeText1},
                                                              {setting->text2, setting->typeText2},
                                                              {setting->text3, setting->typeText3},
                                                              {setting->text4, setting->typeText4}};
        for (int i = 0; i < 4; ++i) {
            const QString key = kMapFilterCustomKeys[i].toString();
            const TypeTextConfig &config = texts[i].second;
            // A list type carries its options in its configuration. The other types ask the
            // caller's function, which may be empty; calling an empty std::function would throw,
            // hence the test.
            QList<MapFilterChoice> offered = config.dataType == u"select"
                    ? selectOptionChoices(config, language)
                    : (choices ? choices(config.dataType, config) : QList<MapFilterChoice>());
            // The filter holds the complete entry with its name and type, but the field takes only
            // its "value". A key without such an entry starts with nothing ticked.
            const Value &held = m_filter.value(MapKey(key));
            auto *field = new CustomTextField(
                    texts[i].first, config, std::move(offered),
                    held.isMap() ? held.toMap().value("value") : Value(),
                    [this, key](ValueMap entry) {
                        // Replaces the whole entry under this key and leaves the other three texts
                        // as they were loaded. The key is captured by value because the loop
                        // variable is gone by then.
                        m_filter.insert(MapKey(key), Value(std::move(entry)));
                        save();
                    },
                    body);
            // Added for all four texts, also those that cannot be ticked, so index 0 is text 1 and
            // index 3 is text 4.
            m_fields.append(field);
            column->addWidget(field);
        }
    }
    auto *reset = new OutlineButton(
            uiText(u"RÉINITIALISER LES FILTRES"),
            TarvikIcons::getIconData(QStringLiteral("icon-rotation-gauche")),
            equipmentLook().heading, [this] { resetFilters(); }, body);
    reset->setObjectName(QStringLiteral("pinFilterReset"));
    column->addWidget(reset, 0, Qt::AlignHCenter);
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll);
}

// Starts from the filter itself: with [2, 5] held, toggling 5 leaves [2] and toggling 7 gives [2,
// 5, 7]. An empty list is stored as a list, not removed.
void FilterSheetContent::toggleState(qint64 statusId)
{
    QList<qint64> states = selectedStates(m_filter);
    if (states.contains(statusId))
        states.removeAll(statusId);
    else
        states.append(statusId);
    ValueList list;
    for (qint64 id : states)
        list.append(Value(id));
    m_filter.insert("selectedStates", Value(list));
    // Sets the boxes again from the new list, so they are right even when the call did not come
    // from a tile.
    for (const auto &[id, tile] : m_states)
        tile->box()->setOn(states.contains(id));
    save();
}

// QList::value() returns null for an index out of range, so callers must test the result.
CustomTextField *FilterSheetContent::customField(int index) const
{
    return m_fields.value(index);
}

// Sends the complete filter and not the single change, so m_filter must be up to date before the
// call.
void FilterSheetContent::save()
{
    m_settings.add(UpdateUserSettingMapFilterEvent{m_locationId, m_filter});
}

// Sends the empty filter directly and leaves m_filter and the ticks alone, as the sheet closes
// right after. When the widget is in no sheet, only the saving happens.
void FilterSheetContent::resetFilters()
{
    m_settings.add(UpdateUserSettingMapFilterEvent{m_locationId, emptyMapFilter()});
    if (BottomSheet *sheet = BottomSheet::around(this))
        sheet->close();
}

} // namespace tarvik
