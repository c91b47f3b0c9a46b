/*
 * Shows one picture that is either decoded from a data URL into a folder of the page's own or
 * downloaded through the caller's function. The constructor starts produce(), which obtains the
 * file, loads it and ends in one of the phases shown, noFile or failed. showPhase() sets which
 * child is visible, and paintEvent() draws only in the shown phase.
 */
#include "components/shared/file_viewer/file_viewer_page.h"

#include "components/core/busy_indicator.h"
#include "components/shared/media/media_look.h"
#include "core/async.h"
#include "core/log.h"
#include "core/own_files.h"
#include "core/translation_service.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <stdexcept>

namespace tarvik::viewers {

QString writeDataUrlFile(const QString &dataUrl, const QString &extension, const QString &dir)
{
    QString text = dataUrl;
    const QString prefix = QStringLiteral("data:image/png;base64,");
    // Bare Base64 has no prefix and passes unchanged.
    if (const qsizetype at = text.indexOf(prefix); at >= 0)
        text.remove(at, prefix.size());
    // Decoding is strict, so line breaks or blanks around the content are trimmed first; one left
    // inside it makes the decoding fail.
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw std::runtime_error("the content is not Base64");
    const QString path = dir + QStringLiteral("/file.") + extension;
    writeOwnFile(path, *decoded);
    return path;
}

FileViewerPage::FileViewerPage(Params params, QWidget *parent)
    : QWidget(parent), m_busy(new BusyIndicator(mediaLook().touchTarget, this)),
      m_error(new QLabel(this))
{
    setObjectName(QStringLiteral("fileViewer"));
    setLookStyle(*this, &mediaStyle);
    auto *column = new QVBoxLayout(this);
    column->addWidget(m_busy, 0, Qt::AlignCenter);
    m_error->setObjectName(QString::fromLatin1(kFileViewerErrorName));
    m_error->setProperty("kind", QStringLiteral("mediaError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setTextFormat(Qt::PlainText);
    column->addWidget(m_error, 0, Qt::AlignCenter);
    // Has to come before produce(): a QCoro task runs at once up to its first suspension, so a
    // decoded value can reach its final phase inside this constructor and would be overwritten by
    // a later call.
    showPhase(Phase::producing);
    startDetached(produce(std::move(params)), "file viewer");
}

FileViewerPage::~FileViewerPage() = default;

QCoro::Task<void> FileViewerPage::produce(Params params)
{
    // The page may be destroyed while the download is awaited. After the await, and in the
    // handler, `self` is checked before any member is touched.
    const QPointer<FileViewerPage> self(this);
    try {
        QString file;
        // Inline content wins over the path. With neither, or without a download function, the
        // file stays empty and the page ends in noFile.
        if (params.mergedFile && !params.mergedFile->isEmpty()) {
            // A folder of its own: two pages of one extension never share a file.
            m_folder = newOwnWorkDir(QStringLiteral("file_"), params.temporaryDir);
            file = writeDataUrlFile(*params.mergedFile, params.extension, m_folder->path());
        } else if (!params.path.isEmpty() && params.download) {
            // Set before the await, so it tells that a download was tried, not that it succeeded.
            m_downloaded = true;
            file = co_await params.download(params.path);
        }
        if (!self)
            co_return;
        m_file = file;
        if (file.isEmpty()) {
            showPhase(Phase::noFile);
            co_return;
        }
        m_image = QImage(file);
        if (m_image.isNull()) {
            qCWarning(lcUi) << "Viewed file is no picture:" << file;
            // Set before showPhase(), which copies it into the label.
            m_failure = uiText(u"Ce fichier n'est pas une image lisible.");
            showPhase(Phase::failed);
            co_return;
        }
        showPhase(Phase::shown);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        // The reason is the program's, not the user's: it goes to the log.
        qCWarning(lcUi) << "Viewed file not obtained:" << e.what();
        m_failure = uiText(u"Le fichier n'a pas pu être affiché. Vérifiez la connexion et "
                           u"rouvrez-le.");
        showPhase(Phase::failed);
    }
}

void FileViewerPage::showPhase(Phase phase)
{
    m_phase = phase;
    m_busy->setVisible(phase == Phase::producing);
    m_error->setVisible(phase == Phase::failed || phase == Phase::noFile);
    m_error->setText(phase == Phase::noFile ? uiText(u"Aucun fichier à afficher.") : m_failure);
    update();
}

void FileViewerPage::paintEvent(QPaintEvent *)
{
    if (m_phase != Phase::shown || m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A 400 × 200 picture in a 300 × 300 page becomes 300 × 150, drawn from (0, 75). Smaller
    // pictures are enlarged the same way.
    const QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                       fitted);
    painter.drawImage(target, m_image);
}

} // namespace tarvik::viewers
