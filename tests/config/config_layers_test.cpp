// The HTTP client's hooks live in config; the cookie jar they use lives in cookie. Includes go
// one way only: a cycle would tie the two folders into one.

#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace {

// The app folders that the files of `folder` include from.
QSet<QString> includedFolders(const QString &folder)
{
    const QString root = tarvik::testing::sourcePath(u"app/");
    static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*"([^/"]+)/)"),
                                            QRegularExpression::MultilineOption);
    QSet<QString> out;
    QDirIterator it(root + folder, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = include.globalMatch(text); m.hasNext();)
            out.insert(m.next().captured(1));
    }
    out.remove(folder);
    return out;
}

TEST(ConfigLayers, TheCookieJarKnowsNothingOfTheClient)
{
    // The client and its hooks, the cookie hook included, use the jar.
    ASSERT_TRUE(includedFolders(QStringLiteral("config")).contains("cookie"));
    EXPECT_FALSE(includedFolders(QStringLiteral("cookie")).contains("config"));
}

} // namespace
