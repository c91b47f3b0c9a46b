#pragma once

// What the screens' media hooks are connected to in the program: the camera page for the
// signature photos, the PDF opener for a list's PDF cells, and the pages, media and downloads
// of the file and PDF elements.

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

namespace tarvik {

class Navigator;
class Notify;
class PdfSupport;
class PlatformRegistry;
class Registry;
struct ProcessFormServices;

// Downloads a process's PDF and opens it over the screen held by `context`, while it is shown.
std::function<void(const QString &path, const QString &name)>
processPdfOpener(Navigator &navigator, PdfSupport *pdf, std::shared_ptr<QPointer<QWidget>> context);

// Connects the form's camera, files and PDFs to the machine's services.
void wireFormMedia(ProcessFormServices &form, Registry &registry, const PlatformRegistry *platform,
                   Navigator &navigator, Notify &notify, const QUrl &apiHost);

} // namespace tarvik
