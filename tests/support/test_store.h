#pragma once

// A store over a test folder laid out as the program's: every adapter registered and every box
// open with its value kind.

#include "database/store.h"

#include <memory>

namespace tarvik::testing {

// Creates the folder when needed. Throws what opening a box throws.
std::unique_ptr<Store> openTestStore(const QString &folder);

} // namespace tarvik::testing
