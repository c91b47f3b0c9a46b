#pragma once

// The input view of a reading, by reading type, for the screens that show readings: the capture
// screens, the readings tab of an equipment and the routine cells. Each kind of input adds its
// types to the table from its own file; a type nobody added, or a negative one, gives an empty
// placeholder.
//
// Class names are the whole program's: the process form has its own LabelView,
// SingleChoiceView and MultipleChoiceView, so a reading input whose name is taken carries a
// "Survey" prefix (SurveyLabelView); two classes of one name break at run time, not at the link.

#include "core/value.h"
#include "models/activity/survey.h"
#include "models/equipment/equipment.h"

#include <QHash>

#include <functional>

class QWidget;

namespace tarvik {

struct SurveyDeviceServices;
struct SurveyMediaServices;

// What a view reports, as the capture holder keeps it: a text for numbers, texts and codes, a
// list of texts for several choices, a date (local midnight), a TimeOfDay record, a map for a
// signature, an integer for an equipment state; null for "nothing" (a cleared signature).
using SurveyReport = std::function<void(const Value &)>;

struct SurveyInputRequest
{
    Survey survey{};
    Value value{}; // the value the caller keeps for the reading; null when none
    Value previousValue{}; // shown by the value input when the caller asks for it
    bool readOnly = false;
    // Report at every keystroke, not only when the input loses focus (the readings tab).
    bool reportOnChange = false;
    // A new value from the caller replaces what a date or time input shows.
    bool followValue = true;
    // The history control standing at the end of the title line; none when empty.
    std::function<QWidget *(QWidget *parent)> history{};
    SurveyReport onChanged{};
    QWidget *parent = nullptr;
    // The scan page, position, NFC reader, notices and status list of the device and state
    // inputs (8, 9, 10, 18); without them those inputs show their value and take no input.
    const SurveyDeviceServices *devices = nullptr;
    // The capture-tree node whose state a type-18 reading sets; none on the readings tab.
    std::optional<Equipment> equipment = std::nullopt;
    // The photo input: what it opens (none: the type has no view), a new or annotated picture
    // with its drawing, a removal.
    const SurveyMediaServices *media = nullptr;
    std::function<void(const QString &file, const ValueMap &drawing, const Survey &reading)>
            onPhotoSaved = {};
    std::function<void(const Survey &reading)> onPhotoDeleted = {};
};

using SurveyInputMaker = std::function<QWidget *(const SurveyInputRequest &)>;
using SurveyInputTable = QHash<qint64, SurveyInputMaker>;

// The views of the typed values: 1, 2, 5, 6, 12, 15, 16 (survey_value_inputs.cpp).
void addValueInputs(SurveyInputTable &table);
// The choice and equipment-state views: 3, 4, 18; the device views: 8, 9, 10
// (pick_input_table.cpp).
void addPickInputs(SurveyInputTable &table);
// The photo, signature and list views: 7, 11, 14 (media_inputs.cpp).
void addMediaInputs(SurveyInputTable &table);

// The view of `request.survey.type`, or the empty placeholder; never null.
QWidget *makeSurveyInput(const SurveyInputRequest &request);
// Hands a view the factory made the caller's value at a rebuild, for the inputs that follow it
// (a value's tone, a text, a date or a time); other views keep what they show.
void showSurveyValue(QWidget *view, const Value &value, const Value &previousValue);
// Whether a type has a view of its own (not the placeholder).
bool hasSurveyInputView(qint64 type);

// The placeholder of a type without a view: it takes no room and shows nothing.
QWidget *makeSurveyPlaceholder(QWidget *parent);

} // namespace tarvik
