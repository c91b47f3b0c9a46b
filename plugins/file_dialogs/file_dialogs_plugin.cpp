/*
 * Shows a file dialog without blocking and returns the chosen paths, or an empty list on cancel;
 * the filters become Qt's name filter strings on the way.
 */
#include "file_dialogs/file_dialogs_plugin.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QFileDialog>
#include <QPointer>

namespace tarvik::plugins {

QString nameFilterFor(const FileFilter &filter)
{
    QStringList patterns;
    for (const QString &extension : filter.extensions) {
        QString clean = extension.trimmed();
        // Accepts png, .png and *.png alike and gives *.png for each; an entry of only dots and
        // stars is dropped.
        while (clean.startsWith(QLatin1Char('.')) || clean.startsWith(QLatin1Char('*')))
            clean.remove(0, 1);
        if (!clean.isEmpty())
            patterns.append(QStringLiteral("*.") + clean);
    }
    if (patterns.isEmpty())
        patterns.append(QStringLiteral("*"));
    const QString label = filter.label.isEmpty() ? patterns.join(QLatin1Char(' ')) : filter.label;
    return label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QCoro::Task<QStringList> FileDialogsPlugin::openFiles(OpenFileOptions options)
{
    // The active window owns the dialog and may be destroyed during the wait below, so the pointer
    // must turn null with it.
    QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow(), options.title,
                                                   options.initialDirectory);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(options.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    QStringList filters;
    for (const FileFilter &filter : options.filters)
        filters.append(nameFilterFor(filter));
    if (!filters.isEmpty())
        dialog->setNameFilters(filters);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    QStringList files;
    if (dialog) {
        if (result == QDialog::Accepted)
            files = dialog->selectedFiles();
        // Deferred because this may run inside the dialog's own finished signal.
        dialog->deleteLater();
    }
    co_return files;
}

} // namespace tarvik::plugins
