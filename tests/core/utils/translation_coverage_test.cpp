// Every interface text the sources look up has a non-empty entry in every language file, so no
// screen shows French to a reader of another language by oversight.

#include "core/json.h"
#include "core/translation_service.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

using namespace tarvik;

namespace {

// One u"..." literal's text, with the escapes the sources use.
QString unescape(QStringView body)
{
    QString out;
    for (qsizetype i = 0; i < body.size(); ++i) {
        QChar c = body.at(i);
        if (c == u'\\' && i + 1 < body.size()) {
            const QChar next = body.at(++i);
            c = next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next;
        }
        out += c;
    }
    return out;
}

// French texts passed as literals to uiText or uiKey, adjacent literals joined, with the file
// and line of the first use.
QHash<QString, QString> lookedUpTexts()
{
    static const QRegularExpression call(
            QStringLiteral(R"re(\bui(?:Text|Key)\(\s*((?:u"(?:[^"\\]|\\.)*"\s*)+)\))re"));
    static const QRegularExpression piece(QStringLiteral(R"re(u"((?:[^"\\]|\\.)*)")re"));
    QHash<QString, QString> texts;
    QDirIterator it(tarvik::testing::sourcePath(u"app"), {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "cannot read " << path.toStdString();
            continue;
        }
        const QString source = QString::fromUtf8(file.readAll());
        for (const auto &m : call.globalMatch(source)) {
            QString text;
            for (const auto &p : piece.globalMatch(m.captured(1)))
                text += unescape(p.capturedView(1));
            const int line = int(source.left(m.capturedStart()).count(u'\n')) + 1;
            texts.insert(text,
                         path.mid(tarvik::testing::sourcePath().size() + 1) + u':'
                                 + QString::number(line));
        }
    }
    return texts;
}

TEST(TranslationCoverage, SourcesLookTextsUp)
{
    // Guards the scan itself: a broken pattern would pass every file.
    const auto texts = lookedUpTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Annuler")));
    EXPECT_TRUE(texts.contains(QStringLiteral(
            "Le serveur est en maintenance. Sa page d'information ne peut pas être affichée sur "
            "ce poste.")));
}

TEST(TranslationCoverage, EveryLanguageHasEveryText)
{
    const auto texts = lookedUpTexts();
    for (const QString &code : TranslationService::supportedLocales()) {
        const QString path = tarvik::testing::sourcePath(u"assets/i18n/") + code + ".json";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        Value root;
        ASSERT_NO_THROW(root = parseJson(file.readAll())) << path.toStdString();
        ASSERT_TRUE(root.isMap()) << path.toStdString();
        QHash<QString, QString> entries;
        for (const auto &[key, value] : root.toMap()) {
            ASSERT_TRUE(key.isText() && value.isText()) << path.toStdString();
            entries.insert(key.toText(), value.toText());
        }
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            const auto entry = entries.constFind(it.key());
            EXPECT_TRUE(entry != entries.cend() && !entry->trimmed().isEmpty())
                    << code.toStdString() << ".json has no text for \"" << it.key().toStdString()
                    << "\" (" << it.value().toStdString() << ")";
        }
    }
}

} // namespace
