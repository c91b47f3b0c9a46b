#pragma once

#include <QString>

namespace tarvik {

// A reference to a file on the device, as the offline queues keep it.
struct FileRef
{
    QString path;

    friend bool operator==(const FileRef &, const FileRef &) = default;
};

} // namespace tarvik
