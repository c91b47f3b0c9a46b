/*
 * Builds and throws the error for a stored value that its field's rule refuses, naming index,
 * expected kind and found type.
 */
#include "database/stored_fields.h"

namespace tarvik::stored {

void throwKind(int index, const char *expected, const Value &actual)
{
    throw StoreDecodeError(
            QStringLiteral("stored field %1: expected %2, found %3")
                    .arg(index)
                    .arg(QLatin1StringView(expected), QLatin1StringView(actual.typeName()))
                    .toStdString());
}

} // namespace tarvik::stored
