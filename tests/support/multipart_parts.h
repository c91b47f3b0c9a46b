#pragma once

// A multipart request the fake server received, part by part, for exact comparisons.

#include "support/fake_server/fake_server.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace tarvik::testing {

// "name=value" for text fields, "name:fileName:contentType:data" for files, in order.
inline QStringList describe(const QList<RecordedPart> &parts)
{
    QStringList out;
    for (const RecordedPart &p : parts) {
        if (p.fileName.isEmpty())
            out.append(p.name + QLatin1Char('=') + QString::fromUtf8(p.data));
        else
            out.append(p.name + QLatin1Char(':') + p.fileName + QLatin1Char(':')
                       + QString::fromUtf8(p.contentType) + QLatin1Char(':')
                       + QString::fromUtf8(p.data));
    }
    return out;
}

// The same, after checking that the body was read as multipart.
inline QStringList describe(const RecordedRequest &r)
{
    EXPECT_TRUE(r.partsError.isEmpty()) << r.partsError.toStdString();
    return describe(r.parts);
}

} // namespace tarvik::testing
