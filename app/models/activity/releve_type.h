#pragma once

// The seventeen reading types a supervisor can give a reading of an activity's equipment: their
// numbers and names, the fields their editor shows, the section of the definition form each
// shows and the keys that form writes into the reading data sent to the server. The capture and
// the equipment readings tab use the same numbers.

#include "core/value.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarvik {

struct ReleveType
{
    qint64 type = 0;
    QString name; // shown untranslated in every language
    QStringList fields; // the editor's field names, in order

    friend bool operator==(const ReleveType &, const ReleveType &) = default;
};

// Number and name, as the type selector lists them.
struct SurveyType
{
    qint64 type = 0;
    QString name;

    friend bool operator==(const SurveyType &, const SurveyType &) = default;
};

// The table, keyed by number; built once.
const QMap<qint64, ReleveType> &releveTypes();
std::optional<ReleveType> releveTypeOf(qint64 type);
// "" for a number the table does not have.
QString releveTypeName(qint64 type);
// The 17 types in ascending order of number.
QList<SurveyType> getSurveyTypes();

// The part of the definition form below the name and the type.
enum class ReleveSection {
    None,
    Value, // precision, lower and upper bound
    Choice, // options, optional display, follow-up readings
    Excel, // spreadsheet list
    NfcCheck, // NFC reference (required) and bar code
    BarcodeCheck, // bar code
    Counter, // lower and upper bound
    Label, // multi-line text
    HourCounter, // number of hours
    PeriodicCounter, // text (required), start date, period in months
};
ReleveSection releveSection(qint64 type);

// The keys of the reading data of a type, in the order they are written; none for a number the
// table does not have.
QStringList releveDataKeys(qint64 type);

// The reading data of the form's data map for a type: each key takes the map's value under the
// same key (null when absent), "type" the number, "choices" and "optionReleves" their JSON text.
// "choices" is read from a list of Option records or of option maps.
ValueMap prepareReleveData(qint64 type, const ValueMap &form);

} // namespace tarvik
