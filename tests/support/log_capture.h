#pragma once

// Records every Qt log message of every category while it lives, as "category: message" lines,
// and passes none on. Debug output is switched on for the tarvik categories meanwhile.

#include <QStringList>

namespace tarvik::testing {

class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const QStringList &lines() const;
    // The messages of one category, without the category.
    QStringList messages(const char *category) const;
    void clear();
};

} // namespace tarvik::testing
