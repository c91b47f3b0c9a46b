/*
 * Makes a callback that starts a PDF download and returns at once, the opening going on in a
 * detached coroutine. The navigator and PDF support are held by address and must outlive the
 * callback.
 */
#include "components/shared/pdf_viewer/context_pdf_opener.h"

#include "components/shared/pdf_viewer/pdf_viewer.h"
#include "core/async.h"

namespace tarvik {

namespace {

// Parameters are by value so that they outlive the callback's references during the wait.
QCoro::Task<void> openPdfOver(QString path, QString name, QPointer<QWidget> context,
                              PdfOpenerServices services)
{
    co_await PdfOpener::open(std::move(path), std::move(name), context.data(), std::move(services));
}

} // namespace

std::function<void(const QString &, const QString &)>
contextPdfOpener(Navigator &navigator, PdfSupport *pdf, std::shared_ptr<QPointer<QWidget>> context)
{
    Navigator *nav = &navigator;
    return [nav, pdf, context](const QString &path, const QString &name) {
        PdfOpenerServices services{*nav, pdf, fetchWithApiClient(), QString(), {}};
        // The screen is read from the shared holder at each call, so it may be set after the
        // callback is made; the holder itself must not be null.
        startDetached(openPdfOver(path, name, *context, std::move(services)),
                      "open a process's PDF");
    };
}

} // namespace tarvik
