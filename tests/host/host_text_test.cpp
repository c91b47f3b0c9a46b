#include "entry_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tarvik::host::entryArgumentsFromArgv;
using tarvik::host::isValidUtf8;
using tarvik::host::wideToUtf8;

TEST(WideToUtf8, ConvertsValidTextAndGivesEmptyForInvalid)
{
    struct Case
    {
        const char *name;
        std::u16string input;
        std::string expected;
    };
    const std::vector<Case> cases = {
            {"empty", u"", ""},
            {"ascii", u"plain words", "plain words"},
            {"two-byte", u"\u00e9t\u00e9", "\xc3\xa9t\xc3\xa9"},
            {"three-byte", u"\u65e5\u672c", "\xe6\x97\xa5\xe6\x9c\xac"},
            {"surrogate pair", u"a\U0001F642b",
             "a\xf0\x9f\x99\x82"
             "b"},
            {"highest code point", u"\U0010FFFF", "\xf4\x8f\xbf\xbf"},
            {"lone high surrogate", std::u16string{u'a', char16_t(0xD83D), u'b'}, ""},
            {"high surrogate at the end", std::u16string{u'a', char16_t(0xD83D)}, ""},
            {"lone low surrogate", std::u16string{char16_t(0xDE42), u'a'}, ""},
            {"swapped pair", std::u16string{char16_t(0xDE42), char16_t(0xD83D)}, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wideToUtf8(c.input.c_str()), c.expected) << c.name;
    EXPECT_EQ(wideToUtf8(nullptr), "");
}

TEST(Utf8Validation, RejectsMalformedSequences)
{
    struct Case
    {
        const char *name;
        std::string input;
        bool valid;
    };
    const std::vector<Case> cases = {
            {"ascii", "abc", true},
            {"mixed", "\xc3\xa9\xe6\x97\xa5\xf0\x9f\x99\x82", true},
            {"stray continuation", "\x80", false},
            {"truncated", "\xe6\x97", false},
            {"overlong slash", "\xc0\xaf", false},
            {"overlong three-byte", "\xe0\x80\xaf", false},
            {"encoded surrogate", "\xed\xa0\x80", false},
            {"beyond U+10FFFF", "\xf4\x90\x80\x80", false},
            {"bad continuation", "\xc3\x28", false},
            {"invalid byte", "\xff", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isValidUtf8(c.input), c.valid) << c.name;
}

TEST(EntryArguments, SkipsTheProgramNameAndBlanksInvalidWordsInPlace)
{
    const char *argv[]
            = {"/opt/tarvik_mobile", "first", "with blank", "\xff\xfe", "", "\xc3\xa9", nullptr};
    const std::vector<std::string> expected = {"first", "with blank", "", "", "\xc3\xa9"};
    EXPECT_EQ(entryArgumentsFromArgv(6, argv), expected);
    EXPECT_TRUE(entryArgumentsFromArgv(1, argv).empty());
}
