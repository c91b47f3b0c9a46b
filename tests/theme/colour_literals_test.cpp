// Screens and kit widgets take their colours from the theme table, never from literals, so the
// two themes stay the one place a colour is decided.

#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

// Scans the sources as plain text, line by line, so a colour written in a comment or a string
// counts too. Every hit is collected as path:line: text and reported together at the end.
TEST(Theme, NoColourLiteralsOutsideTheThemeTable)
{
    // The \b after the hex digits keeps longer words out: "#define" starts with the three hex
    // digits "#def", but the "i" after them leaves no word boundary, so it does not match.
    static const QRegularExpression literal(
            QStringLiteral(R"((#[0-9A-Fa-f]{6}\b|#[0-9A-Fa-f]{3}\b|\bQColor\s*\(|\brgba?\s*\()"
                           R"(|\bQt::(white|black|red|green|blue|cyan|magenta|yellow|gray|)"
                           R"(darkGray|lightGray|transparent)\b|\bQColorConstants::))"));
    QStringList found;
    for (const char *folder : {"/app/components", "/app/modules"}) {
        QDirIterator it(tarvik::testing::sourcePath() + QLatin1String(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            // An unreadable file ends the test, since skipping it would let its colours pass
            // unseen.
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            int number = 0;
            while (!file.atEnd()) {
                const QString line = QString::fromUtf8(file.readLine());
                ++number;
                if (literal.match(line).hasMatch())
                    found.append(QStringLiteral("%1:%2: %3")
                                         .arg(file.fileName())
                                         .arg(number)
                                         .arg(line.trimmed()));
            }
        }
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}
