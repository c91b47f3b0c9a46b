/*
 * Checks that debug output of a feature's log category stays off until a filter rule turns it on,
 * and that a state holder logs its name and a count but not its state. The macros below define
 * categories from a layer and a feature, and the first test runs rule strings against them.
 * TokenHolder publishes under a category of its own or the shared one, and LogCapture collects the
 * lines. Filter rules are shared by the whole process, so they are cleared afterwards.
 */
#include "core/log.h"
#include "core/state_holder.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

using namespace tarvik;
using tarvik::testing::LogCapture;

namespace tarvik {

TARVIK_DEFINE_LOG(lcLogTestLogicEquipment, logic, equipment)
TARVIK_DEFINE_LOG(lcLogTestUiEquipment, ui, equipment)
TARVIK_DEFINE_LOG(lcLogTestLogicGamme, logic, gamme)

} // namespace tarvik

namespace {

struct TokenState
{
    int count = 0;
    // Filled with a recognisable text that must not turn up in the log.
    QString token;
    friend bool operator==(const TokenState &, const TokenState &) = default;
};

class TokenHolder : public StateHolder<TokenState>
{
public:
    explicit TokenHolder(bool named)
    {
        // Without this call the publications go to the "tarvik.core.holders" category, under the
        // name of the type.
        if (named)
            setPublicationLog(lcLogTestLogicEquipment(), "EquipmentHolder");
    }
    using StateHolder::emitState;
};

// What Qt makes of QT_LOGGING_RULES: its rules, one per line.
void applyRulesVariable(const char *rules)
{
    // The variable separates rules with semicolons, setFilterRules() with line breaks. Each call
    // replaces the rules of the one before, so the cases do not add up.
    QLoggingCategory::setFilterRules(QString::fromLatin1(rules).replace(u';', u'\n'));
}

} // namespace

TEST(FeatureLog, NamesTheLayerAndTheFeatureAndKeepsDebugOffUntilARuleTurnsItOn)
{
    EXPECT_STREQ(lcLogTestLogicEquipment().categoryName(), "tarvik.logic.equipment");
    EXPECT_STREQ(lcCoreHolders().categoryName(), "tarvik.core.holders");
    struct Case
    {
        const char *rules;
        bool logicEquipment;
        bool uiEquipment;
        bool logicGamme;
        bool store; // an area category, on by default
    };
    // When two rules match a category the later one wins: equipment stays on after
    // "tarvik.*.debug=false" because its own rule follows, while in the last row the ui layer is
    // switched off again.
    const Case cases[] = {
            {"", false, false, false, true},
            // The line docs/logging.md gives: one feature, in every layer.
            {"*.equipment.debug=true", true, true, false, true},
            {"tarvik.*.debug=false;*.equipment.debug=true", true, true, false, false},
            {"tarvik.logic.equipment.debug=true", true, false, false, true},
            {"tarvik.logic.*.debug=true", true, false, true, true},
            // A wildcard inside a name is no rule at all.
            {"tarvik.*.equipment.debug=true", false, false, false, true},
            {"*.equipment.debug=true;tarvik.ui.*.debug=false", true, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rules);
        applyRulesVariable(c.rules);
        EXPECT_EQ(lcLogTestLogicEquipment().isDebugEnabled(), c.logicEquipment);
        EXPECT_EQ(lcLogTestUiEquipment().isDebugEnabled(), c.uiEquipment);
        EXPECT_EQ(lcLogTestLogicGamme().isDebugEnabled(), c.logicGamme);
        EXPECT_EQ(lcStore().isDebugEnabled(), c.store);
        // The rules end in ".debug", so the info level must stay on in every case.
        EXPECT_TRUE(lcLogTestLogicGamme().isInfoEnabled());
    }
    QLoggingCategory::setFilterRules(QString());
}

TEST(FeatureLog, AHolderWritesItsNameAndCountAtEachPublicationAndNeverItsState)
{
    LogCapture log;
    TokenHolder named(true);
    TokenHolder unnamed(false);
    named.emitState({1, QStringLiteral("secret-token")});
    named.emitState({1, QStringLiteral("secret-token")}); // the same state: no publication
    named.emitState({2, QStringLiteral("secret-token")});
    unnamed.emitState({1, QStringLiteral("secret-token")});

    // Three calls but two publications, since the second repeats the state; the count also goes
    // from #1 to #2 without a gap.
    EXPECT_EQ(named.publications(), 2u);
    EXPECT_EQ(log.messages("tarvik.logic.equipment"),
              (QStringList{QStringLiteral("EquipmentHolder published #1"),
                           QStringLiteral("EquipmentHolder published #2")}));
    const QStringList unnamedLines = log.messages("tarvik.core.holders");
    ASSERT_EQ(unnamedLines.size(), 1);
    // Only the end is compared, as the type's name may come with its namespace in front.
    EXPECT_TRUE(unnamedLines.first().endsWith(QStringLiteral("TokenHolder published #1")))
            << unnamedLines.first().toStdString();
    EXPECT_FALSE(log.lines().join(u'\n').contains(QStringLiteral("secret")));
}
