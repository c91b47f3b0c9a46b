#pragma once

// The shell's entries in the "cache" box (the pending link and chat; the offline mode is
// ShellModeBloc's) and the state of the process queues.

#include "core/value.h"

#include <QString>

#include <optional>

namespace tarvik {

class Store;

// Each reads or writes the boxes of `store`.
namespace shell_cache {
inline const QString link = QStringLiteral("link");
inline const QString navigateChat = QStringLiteral("navigateChat");

// True when the key holds a value other than null.
bool contains(Store &store, const QString &key);
// Empty, or none, when the key holds no value of that kind.
QString text(Store &store, const QString &key);
std::optional<qint64> integer(Store &store, const QString &key);
// Logged when the box is not open.
void write(Store &store, const QString &key, const Value &value);
void remove(Store &store, const QString &key);
} // namespace shell_cache

// True when the process creation, update and action queues hold nothing.
bool isEmptyDataProcessToSync(Store &store);

} // namespace tarvik
