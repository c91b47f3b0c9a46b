#pragma once

// Opens a downloaded PDF over a screen that may be gone by then: the hook a list's PDF cells
// are given.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace tarvik {

class Navigator;
class PdfSupport;

// Downloads a PDF through the shared client and opens it over the screen held by `context`,
// while it is shown.
std::function<void(const QString &path, const QString &name)>
contextPdfOpener(Navigator &navigator, PdfSupport *pdf, std::shared_ptr<QPointer<QWidget>> context);

} // namespace tarvik
