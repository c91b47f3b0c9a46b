#pragma once

// The pin filter of one location, edited in a sheet: the equipment states to keep and, for each
// custom text of the company's equipment, the values to keep. Every change is saved at once in
// the user's settings; the plans and maps follow what the server accepted.

#include "core/value.h"
#include "models/equipment/naming_settings.h"

#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace tarvik {

class CheckboxTile;
class StatusCubit;
class UserSettingBloc;

struct MapFilterChoice
{
    Value value; // what the filter keeps: an id, or an option's text
    QString label;
};
// The choices a custom text of a data type offers (people, contractors, suppliers, departments,
// the options of a list); none for a type the filter does not choose among.
using MapFilterChoices
        = std::function<QList<MapFilterChoice>(const QString &dataType, const TypeTextConfig &)>;

// The options of a list custom text, in the user's language.
QList<MapFilterChoice> selectOptionChoices(const TypeTextConfig &config, const QString &language);

// One custom text's values: a tick per choice, several allowed. It reports the filter entry
// {"name", "type", "value"}; a department entry's value is {"companyId": [], "serviceId":
// [{"id"}...] or null}.
class CustomTextField final : public QWidget
{
    Q_OBJECT
public:
    CustomTextField(QString label, TypeTextConfig config, QList<MapFilterChoice> choices,
                    Value current, std::function<void(ValueMap)> onChanged,
                    QWidget *parent = nullptr);

    // Ticks or unticks a choice as a tap would.
    void toggle(const Value &choice);
    QList<CheckboxTile *> tiles() const { return m_tiles; }

private:
    ValueMap entry() const;

    QString m_label;
    TypeTextConfig m_config;
    QList<MapFilterChoice> m_choices;
    ValueList m_chosen;
    std::function<void(ValueMap)> m_onChanged;
    QList<CheckboxTile *> m_tiles;
};

class FilterSheetContent final : public QWidget
{
    Q_OBJECT
public:
    // `setting` is the company's naming of the custom texts, none when it has none.
    FilterSheetContent(UserSettingBloc &settings, const StatusCubit &statuses,
                       std::optional<EquipmentCustomNameSetting> setting, MapFilterChoices choices,
                       qint64 locationId, ValueMap filter, QWidget *parent = nullptr);

    const ValueMap &workingFilter() const { return m_filter; }
    void toggleState(qint64 statusId);
    CustomTextField *customField(int index) const;
    // Saves the empty filter and closes the sheet.
    void resetFilters();

private:
    void save();

    UserSettingBloc &m_settings;
    qint64 m_locationId;
    ValueMap m_filter;
    QList<CustomTextField *> m_fields;
    QList<std::pair<qint64, CheckboxTile *>> m_states;
};

} // namespace tarvik
