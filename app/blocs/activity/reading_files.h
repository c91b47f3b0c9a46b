#pragma once

// The spreadsheet a reading definition carries, in the form the server takes in "files".

#include "core/value.h"

#include <QByteArray>
#include <QString>

namespace tarvik {

// "application/vnd.ms-excel" for an ".xls" file, the Office Open XML type otherwise: the server
// reads the file by the type it is told.
QString spreadsheetMediaType(const QString &fileName);

// {"file_base64": data URL, "file_name", "file_type", "type": "excels"}, in that order.
ValueMap readingSpreadsheetFile(const QString &fileName, const QByteArray &bytes);

} // namespace tarvik
