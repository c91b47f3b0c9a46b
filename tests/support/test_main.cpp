#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// One test program holds the tests of several files (tests/CMakeLists.txt). --tarvik_file=<name>
// runs one file's cases alone, as if the file were the whole program; it takes file names as
// --gtest_filter takes case names, so that `-<name>` leaves one out. Taken out of the arguments
// before Qt and Google Test read them.
constexpr std::string_view kFileFlag = "--tarvik_file=";

std::string takeFileArgument(int &argc, char **argv)
{
    std::string file;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg.substr(0, kFileFlag.size()) == kFileFlag)
            file = arg.substr(kFileFlag.size());
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return file;
}

// Google Test's wildcards: '*' any run of characters, '?' one character.
bool matchesPattern(std::string_view name, std::string_view pattern)
{
    if (pattern.empty())
        return name.empty();
    if (pattern.front() == '*')
        return matchesPattern(name, pattern.substr(1))
                || (!name.empty() && matchesPattern(name.substr(1), pattern));
    return !name.empty() && (pattern.front() == '?' || pattern.front() == name.front())
            && matchesPattern(name.substr(1), pattern.substr(1));
}

bool matchesAny(std::string_view name, std::string_view patterns)
{
    while (true) {
        const auto colon = patterns.find(':');
        if (matchesPattern(name, patterns.substr(0, colon)))
            return true;
        if (colon == std::string_view::npos)
            return false;
        patterns.remove_prefix(colon + 1);
    }
}

// Google Test's filter: positive patterns, then '-' and the negative ones.
bool matchesFilter(std::string_view name, std::string_view filter)
{
    const auto dash = filter.find('-');
    std::string_view positive = filter.substr(0, dash);
    if (positive.empty())
        positive = "*";
    if (!matchesAny(name, positive))
        return false;
    return dash == std::string_view::npos || !matchesAny(name, filter.substr(dash + 1));
}

std::string_view fileStem(std::string_view path)
{
    const auto slash = path.find_last_of("/\\");
    if (slash != std::string_view::npos)
        path.remove_prefix(slash + 1);
    return path.substr(0, path.rfind('.'));
}

// The filter that runs the cases of the files `files` selects that the given filter lets
// through; empty when none.
std::string filterForFiles(std::string_view files, std::string_view filter)
{
    std::string selected;
    const auto *unit = ::testing::UnitTest::GetInstance();
    for (int s = 0; s < unit->total_test_suite_count(); ++s) {
        const auto *suite = unit->GetTestSuite(s);
        for (int t = 0; t < suite->total_test_count(); ++t) {
            const auto *info = suite->GetTestInfo(t);
            const std::string name = std::string(info->test_suite_name()) + '.' + info->name();
            if (!matchesFilter(fileStem(info->file()), files) || !matchesFilter(name, filter))
                continue;
            if (!selected.empty())
                selected += ':';
            selected += name;
        }
    }
    return selected;
}

} // namespace

// One application object per test program, so event loops, timers and widgets work in tests.
int main(int argc, char **argv)
{
    const std::string file = takeFileArgument(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As in the program, the environment is set before anything can make the shared client.
    tarvik::Environment::instance().initConfig(tarvik::testing::defaultTestEnvironment());
    ::testing::InitGoogleTest(&argc, argv);
    if (!file.empty()) {
        const std::string filter = filterForFiles(file, GTEST_FLAG_GET(filter));
        if (filter.empty()) {
            // A file of no case here is a wrong name or a wrong program: never a silent pass.
            std::fprintf(stderr, "%s: no test of %s.cpp here matches the filter\n", argv[0],
                         file.c_str());
            return 1;
        }
        GTEST_FLAG_SET(filter, filter);
    }
    return RUN_ALL_TESTS();
}
