/*
 * Packs a spreadsheet into the map the server takes, with its bytes as a base64 data URL whose
 * media type comes from the file name.
 */
#include "blocs/activity/reading_files.h"

#include <QFileInfo>

namespace tarvik {

QString spreadsheetMediaType(const QString &fileName)
{
    // The last extension decides, in either case: "a.b.XLS" matches, while a name without an
    // extension gets the default below.
    if (QFileInfo(fileName).suffix().compare(u"xls", Qt::CaseInsensitive) == 0)
        return QStringLiteral("application/vnd.ms-excel");
    return QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
}

ValueMap readingSpreadsheetFile(const QString &fileName, const QByteArray &bytes)
{
    const QString type = spreadsheetMediaType(fileName);
    return ValueMap{{"file_base64",
                     QStringLiteral("data:") + type + QStringLiteral(";base64,")
                             + QString::fromLatin1(bytes.toBase64())},
                    {"file_name", QFileInfo(fileName).fileName()},
                    {"file_type", type},
                    {"type", "excels"}};
}

} // namespace tarvik
