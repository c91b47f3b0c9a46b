#pragma once

#include <QString>
#include <QStringView>

namespace tarvik::testing {

// The trees the tests were built from and the files the build made for them. They are looked up
// at run time from the one source that knows them, so that no test's own object holds a clone's
// absolute path: such a path would make every other clone of the tree miss the compiler cache.

// "<source tree>/<relative>", or the source tree itself.
QString sourcePath(QStringView relative = {});

// "<build tree>/<relative>", or the build tree itself.
QString buildPath(QStringView relative = {});

// The file the build makes for one of its targets (a program or a library that a test starts or
// loads), by the target's name; ends the program when tests/CMakeLists.txt does not list it.
QString builtFile(QStringView target);

} // namespace tarvik::testing
