#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

namespace tarvik {

struct FileFilter
{
    QString label; // "Images"
    QStringList extensions; // without the dot: {"png", "jpg"}
    bool operator==(const FileFilter &) const = default;
};

struct OpenFileOptions
{
    QString title;
    QList<FileFilter> filters; // none: every file
    QString initialDirectory; // empty: the dialog's own choice
    bool multiple = false;
    bool operator==(const OpenFileOptions &) const = default;
};

// The system's file selection dialogs.
class FileDialogs
{
public:
    static constexpr const char *serviceKey = "tarvik.file_dialogs/1";
    virtual ~FileDialogs() = default;

    // The absolute paths chosen; empty when the user cancels.
    virtual QCoro::Task<QStringList> openFiles(OpenFileOptions options) = 0;
};

} // namespace tarvik
