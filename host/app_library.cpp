/*
 * Loads the application library and takes its entry table only after a chain of checks: the file,
 * the load, the exported symbol, the table's pointers, then the interface version. A failed check
 * records its message and returns false, leaving entry() null. The table is kept by pointer, not
 * copied, so it relies on the library staying loaded.
 */
#include "app_library.h"

#include <QDir>
#include <QFileInfo>

namespace tarvik::host {

bool AppLibrary::load(const QString &absolutePath)
{
    // Cleared before the checks, so a failed repeat call cannot leave the earlier entry in place.
    m_entry = nullptr;
    const QString shown = QDir::toNativeSeparators(absolutePath);
    const QFileInfo file(absolutePath);
    // Checked first, so that the loader never goes looking under other names or folders.
    if (!file.isAbsolute() || !file.isFile()) {
        m_error = QStringLiteral("the application library %1 is missing").arg(shown);
        return false;
    }
    m_library.setFileName(file.absoluteFilePath());
    if (!m_library.load()) {
        m_error = QStringLiteral("cannot load the application library %1: %2")
                          .arg(shown, m_library.errorString());
        return false;
    }
    const auto entryFn
            = reinterpret_cast<TarvikAppEntryFn>(m_library.resolve(TARVIK_APP_ENTRY_SYMBOL));
    if (!entryFn) {
        m_error = QStringLiteral("the application library %1 has no entry %2")
                          .arg(shown, QLatin1String(TARVIK_APP_ENTRY_SYMBOL));
        return false;
    }
    const TarvikAppEntry *entry = entryFn();
    if (!entry || !entry->start || !entry->stop) {
        m_error = QStringLiteral("the application library %1 gave an empty entry").arg(shown);
        return false;
    }
    // Read through the entry, so this has to follow the null check above.
    if (entry->apiVersion != TARVIK_APP_API_VERSION) {
        m_error = QStringLiteral("the application library %1 speaks interface version %2, the "
                                 "program version %3")
                          .arg(shown)
                          .arg(entry->apiVersion)
                          .arg(TARVIK_APP_API_VERSION);
        return false;
    }
    m_entry = entry;
    return true;
}

} // namespace tarvik::host
