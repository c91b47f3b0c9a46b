#pragma once

// Opening pages made by the caller: on the screen stack, or as a panel against the window's
// edge on wide windows.

#include "core/value.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace tarvik {

class Navigator;

// Closes the page or panel that was given it, with a result for its opener.
using PageCloser = std::function<void(const Value &result)>;
using PageBuilder = std::function<QWidget *(const PageCloser &close)>;

// Pushes `page` on the navigator; the navigator takes it. Completes with the result the page is
// closed with (null when it went without one).
QCoro::Task<Value> pushPage(Navigator &navigator, QWidget *page, QString name);

class NextScreen
{
public:
    // Pushes `page` as it is; gives nothing.
    static void nextScreenNormal(Navigator &navigator, QWidget *page, const QString &name);
    // Pushes `page` fading in; completes when it is closed.
    QCoro::Task<Value> nextScreenPopup(Navigator &navigator, QWidget *page, QString name);

    static constexpr int kFadeMs = 300;
};

// The file behind an address, from the file cache (fetched once, then kept).
using CachedFile = std::function<QCoro::Task<QString>(QUrl url)>;
// A PDF viewer page for a cached file under a title.
using PdfPageBuilder = std::function<QWidget *(const QString &title, const QString &path)>;

// Fetches the file, then, when `view` is still there, pushes the viewer page for it. A failed
// fetch reaches the caller.
QCoro::Task<void> openPdf(Navigator &navigator, QWidget *view, QUrl url, QString title,
                          CachedFile fetch, PdfPageBuilder viewer);

} // namespace tarvik
