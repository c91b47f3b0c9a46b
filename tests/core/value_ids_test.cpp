/*
 * Checks how an integer id is read from a Value when the caller states which forms it accepts.
 * Each table row pairs a value and a set of forms with the expected id, and one loop runs them all
 * through idFromValue. The same inputs, such as the text 7 and the double 7.0, come back under
 * different sets, so a form that leaks into a set without it makes a row fail.
 */
#include "core/value_ids.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using namespace tarvik;

namespace {

// A form outside the set is refused even where nothing would be lost: 7.0 and the text 7 both fail
// here.
constexpr IdForms kIntOnly = IdForm::Int;
// Text tolerates ASCII blanks around the number, a plus sign and leading zeros, so +007 reads as
// 7.
constexpr IdForms kIntOrText = IdForm::Int | IdForm::Text;
// TrimmedText also strips a no-break space, which Text refuses.
constexpr IdForms kIntOrTrimmed = IdForm::Int | IdForm::TrimmedText;
// WholeDouble needs a value without a fraction that fits qint64, so -3.0 gives -3 while 7.5 and
// 1e300 give nothing.
constexpr IdForms kIntOrWhole = IdForm::Int | IdForm::WholeDouble;
constexpr IdForms kIntWholeOrText = IdForm::Int | IdForm::WholeDouble | IdForm::Text;
// MapId reads the entry "id" of a map, and the other forms in the set decide if that entry counts:
// a text 7 inside is read only when Text is set too.
constexpr IdForms kIntOrMapId = IdForm::Int | IdForm::MapId;
// CanonicalText accepts only the spelling the number itself would print, so -7 passes and 007, +7
// and a leading blank do not.
constexpr IdForms kIntOrCanonical = IdForm::Int | IdForm::CanonicalText;

struct IdCase
{
    const char *name;
    Value value;
    IdForms forms;
    // nullopt means the value was refused, so no number is reserved as a marker and negative ids
    // such as -4 stay valid.
    std::optional<qint64> id;
};

} // namespace

// One block per rule the callers use, with the inputs on which the rules differ.
TEST(IdFromValue, ReadsEachFormOnlyWhenAsked)
{
    // Converting NaN or an out-of-range double to an integer is undefined in C++, so both have to
    // be refused before a cast.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const IdCase cases[] = {
            {"int only: an int", Value(7), kIntOnly, 7},
            {"int only: its text", Value("7"), kIntOnly, std::nullopt},
            {"int only: a whole double", Value(7.0), kIntOnly, std::nullopt},

            {"int or text: an int", Value(-4), kIntOrText, -4},
            {"int or text: a text", Value("7"), kIntOrText, 7},
            {"int or text: ASCII blanks around", Value(" 7\t"), kIntOrText, 7},
            {"int or text: a sign and zeros", Value("+007"), kIntOrText, 7},
            {"int or text: a no-break space", Value("\u00a07"), kIntOrText, std::nullopt},
            {"int or text: a decimal text", Value("7.0"), kIntOrText, std::nullopt},
            {"int or text: an empty text", Value(""), kIntOrText, std::nullopt},
            {"int or text: a double", Value(7.0), kIntOrText, std::nullopt},
            {"int or text: a bool", Value(true), kIntOrText, std::nullopt},
            {"int or text: null", Value(), kIntOrText, std::nullopt},

            {"trimmed: a no-break space", Value("\u00a07\u00a0"), kIntOrTrimmed, 7},
            {"trimmed: a plain text", Value("7"), kIntOrTrimmed, 7},
            {"trimmed: blanks inside", Value("7 1"), kIntOrTrimmed, std::nullopt},
            {"trimmed: a double", Value(7.0), kIntOrTrimmed, std::nullopt},

            {"whole double: whole", Value(7.0), kIntOrWhole, 7},
            {"whole double: negative", Value(-3.0), kIntOrWhole, -3},
            {"whole double: a fraction", Value(7.5), kIntOrWhole, std::nullopt},
            {"whole double: out of range", Value(1e300), kIntOrWhole, std::nullopt},
            {"whole double: NaN", Value(nan), kIntOrWhole, std::nullopt},
            {"whole double: a text", Value("7"), kIntOrWhole, std::nullopt},

            {"whole double or text: a double", Value(7.0), kIntWholeOrText, 7},
            {"whole double or text: a text", Value("8"), kIntWholeOrText, 8},
            {"whole double or text: a fraction", Value(7.5), kIntWholeOrText, std::nullopt},

            {"map id: an int", Value(7), kIntOrMapId, 7},
            {"map id: a map", Value(ValueMap{{"id", 7}, {"name", "x"}}), kIntOrMapId, 7},
            {"map id: a text id inside", Value(ValueMap{{"id", "7"}}), kIntOrMapId, std::nullopt},
            {"map id: no id inside", Value(ValueMap{{"name", "x"}}), kIntOrMapId, std::nullopt},
            {"map id: a text", Value("7"), kIntOrMapId, std::nullopt},
            {"map id: the inside read by the other forms", Value(ValueMap{{"id", "7"}}),
             kIntOrMapId | IdForm::Text, 7},
            {"map id: a map not asked for", Value(ValueMap{{"id", 7}}), kIntOrText, std::nullopt},

            {"canonical: an int", Value(7), kIntOrCanonical, 7},
            {"canonical: its text", Value("-7"), kIntOrCanonical, -7},
            {"canonical: leading zeros", Value("007"), kIntOrCanonical, std::nullopt},
            {"canonical: a sign", Value("+7"), kIntOrCanonical, std::nullopt},
            {"canonical: a blank", Value(" 7"), kIntOrCanonical, std::nullopt},
            {"canonical: a whole double (7.0)", Value(7.0), kIntOrCanonical, std::nullopt},
            {"canonical: a bool", Value(true), kIntOrCanonical, std::nullopt},
            {"canonical: null", Value(), kIntOrCanonical, std::nullopt},
            {"canonical alone: an int by its text form", Value(12), IdForm::CanonicalText, 12},
    };
    for (const IdCase &c : cases) {
        // Adds the row's name to a failure message and ends with the iteration.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(idFromValue(c.value, c.forms), c.id);
    }
}
