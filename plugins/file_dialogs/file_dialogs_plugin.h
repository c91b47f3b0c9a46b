#pragma once

#include "platform/file_dialogs.h"

namespace tarvik::plugins {

// "Images (*.png *.jpg)"; a filter without extensions takes every file.
QString nameFilterFor(const FileFilter &filter);

class FileDialogsPlugin final : public FileDialogs
{
public:
    QCoro::Task<QStringList> openFiles(OpenFileOptions options) override;
};

} // namespace tarvik::plugins
