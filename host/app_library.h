#pragma once

#include "entry/app_entry_api.h"

#include <QLibrary>
#include <QString>

namespace tarvik::host {

// The application library, loaded from one absolute path and never unloaded: what it made
// may live until the process ends.
class AppLibrary
{
public:
    // False, with error() saying why, when the file is missing, cannot be loaded, lacks the
    // entry or speaks another version of the interface.
    bool load(const QString &absolutePath);
    const TarvikAppEntry *entry() const { return m_entry; }
    const QString &error() const { return m_error; }

private:
    QLibrary m_library;
    const TarvikAppEntry *m_entry = nullptr;
    QString m_error;
};

} // namespace tarvik::host
