#pragma once

// What the process form decides for each element before any widget is made: under which key,
// with which value, label, validity and edit state (which view shows it is the registry's, see
// process_form_registration.h). Pure functions, so the rules are tested without a window.

#include "components/form/element_basics.h"
#include "core/value.h"
#include "models/process/metric.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace tarvik {

class TranslationService;

// The value under the key, else under the id as text; null when neither holds one.
Value storedValue(const ValueMap &values, const Metric &element, const QString &key);
// The mandatory check of the last failed validation: an empty value of a mandatory element is
// invalid when the validator map is not empty and holds nothing under the element's own key.
bool isElementValid(const Value &value, const Metric &element, const ValueMap &validator);
bool isMandatory(const Metric &element);
// The translated name, with " *" when mandatory.
QString elementLabel(const TranslationService *translations, const Metric &element);

// The elements a grid shows, in order: without those lacking an index (or at -1), without
// "void_field" on a phone; inside a tab each key becomes "<tab>-<key>".
QList<Metric> shownElements(const QList<Metric> &elements, bool phone,
                            const std::optional<QString> &tabId);
// The columns a tile spans in a landscape grid of 3 (1 in portrait).
int landscapeSpan(const Metric &element);

struct ElementEditInputs
{
    bool mayEdit = false; // the user may re-open the elements of a validated step
    bool mayFill = true; // the user is among those the step's edit rules name
    bool formLock = false; // the step is validated or an earlier one is not
    bool detailValidated = false; // the shown step's record is validated
    bool loading = false;
};

struct ElementEditState
{
    bool unlocked = false; // the edit override: may edit and the element is re-opened
    bool locked = false;
    bool disabled = false;
    bool busy = false;
    bool readOnly = false; // what the text views receive
};

// A user whom the step's edit rules do not name gets every element disabled, also on an open
// step; the server checks the permission again on save.
ElementEditState elementEditState(const Metric &element, const ElementEditInputs &inputs);

// ---- numbers ----

// The number of decimals of a "precision" setting: a non-negative whole number, anything else
// (absent, blank, "2a", "-1", "1e3") counts as absent.
std::optional<int> parsePrecision(const std::optional<QString> &precision);
// "," to "." (or back with reverse).
QString formattedNumber(const QString &text, bool reverse = false);
// Decimals fitted to the precision: cut or padded with "0"; below 1 the integer part alone.
QString normalizeNumber(const QString &text, int precision);
// What stays of an edit: digits only without precision; with precision the longest beginning of
// the form digits, an optional comma (a typed "." counts as one), then at most `precision` digits.
QString filterNumber(const QString &text, std::optional<int> precision);
// A stored number as the field shows it (a text with a comma); anything but text shows empty.
QString shownNumber(const Value &value);

// ---- dates and times ----

// A stored date: ISO 8601, else "dd/MM/yy" with the two-digit year near `today`.
std::optional<QDate> readStoredDate(const Value &value, const QDate &today);
QString writeStoredDate(const QDate &date);

struct DateLimits
{
    std::optional<QDate> first;
    std::optional<QDate> last;
    friend bool operator==(const DateLimits &, const DateLimits &) = default;
};
// The limits of a date element that takes part in a start/end pair of the step.
DateLimits dateLimits(const Metric &element, const QList<Metric> &stepElements,
                      const ValueMap &values, const QDate &today);

// ---- labels ----

// "textSize" without a trailing "px", minus 2 when at least 14, else 12.
int labelFontSize(const Metric &element);
// The text of a "libelle" element, translated.
QString libelleText(const TranslationService *translations, const Metric &element);
// The grey line under a label: the process's status or number, or "".
// "N°" and a process number. The mark after "N°" keeps the sign after its letter in a right to
// left line too ("°N" otherwise).
QString processNumberText(const QString &number);
QString predefinedLine(const Metric &element, const std::optional<QString> &processStatus,
                       const std::optional<QString> &processNumber, bool hasProcess);

} // namespace tarvik
