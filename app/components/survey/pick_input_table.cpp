/*
 * Registers, per numeric key, a function that turns a request into the matching input widget under
 * the request's parent. The stored value is first converted to the form the view takes, and what
 * the user picks is wrapped back into a Value for the request's onChanged, where one is passed on.
 * The two choice inputs work from the request alone. The other four also need device services and
 * fall back to read-only when the request has none.
 */
#include "components/survey/choice_inputs.h"
#include "components/survey/device_inputs.h"
#include "components/survey/survey_input_factory.h"

#include "core/absent_part.h"

namespace tarvik {

namespace {

// A value of another kind counts as no value: a number 5 gives nullopt, not "5". An empty text is
// still a value and comes through as an empty string.
std::optional<QString> pickText(const Value &value)
{
    return value.isText() ? std::optional<QString>(value.toText()) : std::nullopt;
}

// Keeps "no list" apart from "empty list": a value that is not a list gives nullopt, a list
// without items gives an empty QStringList. Items that are not text are kept in their text form,
// so the count and order stay those of the stored list.
std::optional<QStringList> pickLabels(const Value &value)
{
    if (!value.isList())
        return std::nullopt;
    QStringList labels;
    for (const Value &v : value.toList())
        labels.append(v.isText() ? v.toText() : v.textForm());
    return labels;
}

// Built without a parent because the view it is handed to does not exist yet: this runs while that
// view's arguments are put together. Null means no history control.
QWidget *pickHistory(const SurveyInputRequest &request)
{
    return request.history ? request.history(nullptr) : nullptr;
}

// Without the caller's services nothing can be scanned, located or set: the view shows its value
// read-only.
const SurveyDeviceServices &pickDevices(const SurveyInputRequest &request, bool &readOnly)
{
    // Set on both paths, so the caller's starting value never counts. The absence below overrides
    // a request that allows editing.
    readOnly = request.readOnly;
    if (request.devices)
        return *request.devices;
    reportAbsentPart("survey device services");
    readOnly = true;
    return absentSurveyDevices();
}

std::function<void(const QString &)> pickReportText(const SurveyInputRequest &request)
{
    // A copy, because the returned function is called long after the request, held only by
    // reference here, may be gone. With no report set, the text is dropped; the returned function
    // itself is never empty.
    SurveyReport report = request.onChanged;
    return [report](const QString &text) {
        if (report)
            report(Value(text));
    };
}

} // namespace

void addPickInputs(SurveyInputTable &table)
{
    table.insert(3, [](const SurveyInputRequest &r) -> QWidget * {
        return new SurveySingleChoiceView({.survey = r.survey,
                                           .value = pickText(r.value),
                                           .readOnly = r.readOnly,
                                           .history = pickHistory(r),
                                           .onChanged = pickReportText(r)},
                                          r.parent);
    });
    table.insert(4, [](const SurveyInputRequest &r) -> QWidget * {
        SurveyReport report = r.onChanged;
        return new SurveyMultipleChoiceView({.survey = r.survey,
                                             .value = pickLabels(r.value),
                                             .readOnly = r.readOnly,
                                             .history = pickHistory(r),
                                             .onChanged =
                                                     [report](const QStringList &labels) {
                                                         if (!report)
                                                             return;
                                                         // Clearing the last choice reports an empty list
                                                         // rather than an absent value. Labels go back as
                                                         // texts in the order the view gives them.
                                                         ValueList list;
                                                         for (const QString &l : labels)
                                                             list.append(Value(l));
                                                         report(Value(std::move(list)));
                                                     }},
                                            r.parent);
    });
    table.insert(18, [](const SurveyInputRequest &r) -> QWidget * {
        bool readOnly = false;
        // Must run before the parameters below are filled in, since it also decides readOnly.
        // Reading r.readOnly there instead would leave the input editable without services.
        const SurveyDeviceServices &devices = pickDevices(r, readOnly);
        SurveyReport report = r.onChanged;
        // The value goes in unconverted, unlike the text inputs, and the choice comes back as a
        // number: picking the state with id 7 reports Value(7), not its label.
        return new EtatEquipmentView(devices.statuses,
                                     {.survey = r.survey,
                                      .value = r.value,
                                      .equipment = r.equipment,
                                      .readOnly = readOnly,
                                      .history = pickHistory(r),
                                      .onChanged =
                                              [report](qint64 id) {
                                                  if (report)
                                                      report(Value(id));
                                              }},
                                     r.parent);
    });
    table.insert(8, [](const SurveyInputRequest &r) -> QWidget * {
        bool readOnly = false;
        const SurveyDeviceServices &devices = pickDevices(r, readOnly);
        return new LocationView(devices.geolocation, devices.notify,
                                {.survey = r.survey,
                                 .value = pickText(r.value),
                                 .readOnly = readOnly,
                                 .history = pickHistory(r),
                                 .onChanged = pickReportText(r)},
                                r.parent);
    });
    table.insert(9, [](const SurveyInputRequest &r) -> QWidget * {
        bool readOnly = false;
        const SurveyDeviceServices &devices = pickDevices(r, readOnly);
        return new NfcView(devices.nfc, devices.notify,
                           {.survey = r.survey,
                            .value = pickText(r.value),
                            .readOnly = readOnly,
                            .history = pickHistory(r)},
                           r.parent);
    });
    table.insert(10, [](const SurveyInputRequest &r) -> QWidget * {
        bool readOnly = false;
        const SurveyDeviceServices &devices = pickDevices(r, readOnly);
        // Text in both directions: a stored value that is not text reaches the view as none, and a
        // report comes back as a text Value.
        return new BarCodeView(devices.navigator,
                               {.survey = r.survey,
                                .value = pickText(r.value),
                                .readOnly = readOnly,
                                .history = pickHistory(r),
                                .onChanged = pickReportText(r)},
                               r.parent);
    });
}

} // namespace tarvik
