// The drawing board over a photo and over a PDF page, each with a few marks, the board after a
// save that failed, and the crop window.

#include "gallery.h"

#include "components/shared/custom_paint/crop_image_window.h"
#include "components/shared/custom_paint/drawing_board.h"
#include "components/shared/custom_paint/drawing_render.h"
#include "core/drawing/drawing_objects.h"
#include "core/translation_service.h"
#include "modules/app/stacked_navigator.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtPdf/QPdfDocument>

namespace tarvik::gallery {

namespace shots_drawing_board {
namespace {

// A photo-like picture of a pipe run, drawn here so the shots need no file of their own.
QString galleryPhoto(const QTemporaryDir &dir)
{
    // The size matters beyond this function: boardShots places marks for a width of 1200 and a
    // height of 900 and passes the same two numbers to toPngBytes, so a change here has to be made
    // there too.
    QImage photo(1200, 900, QImage::Format_RGB32);
    QPainter p(&photo);
    QLinearGradient sky(0, 0, 0, 900);
    sky.setColorAt(0, QColor::fromRgb(0x9E, 0xB8, 0xC8));
    sky.setColorAt(1, QColor::fromRgb(0x5A, 0x64, 0x6E));
    p.fillRect(photo.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(0x8A, 0x8F, 0x94));
    p.drawRect(0, 380, 1200, 140);
    p.setBrush(QColor::fromRgb(0x6E, 0x73, 0x78));
    p.drawRect(520, 300, 160, 300);
    p.end();
    const QString path = dir.filePath(QStringLiteral("gallery_photo.jpg"));
    photo.save(path, "JPG");
    return path;
}

QString galleryPdf(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("gallery_plan.pdf"));
    QPdfWriter writer(path);
    // At 72 dots per inch one painter unit is one PDF point, so with no margins A4 is about 595 by
    // 842 units. The last text line lands at y = 130 + 23 * 24 = 682, above the box that starts at
    // 730.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF());
    // Declared after the writer, so it is destroyed first and ends the painting while the writer
    // still exists. The file is complete by the time the caller has the path.
    QPainter p(&writer);
    for (int page = 0; page < 2; ++page) {
        // The writer starts on its first page by itself; a call on the first round would leave a
        // blank page in front.
        if (page > 0)
            writer.newPage();
        QFont font;
        font.setPixelSize(22);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QPointF(60, 80),
                   QStringLiteral("Procédure de consignation – page %1").arg(page + 1));
        font.setPixelSize(13);
        font.setBold(false);
        p.setFont(font);
        for (int line = 0; line < 24; ++line)
            p.drawText(QPointF(60, 130 + line * 24),
                       QStringLiteral("%1. Vérifier la vanne V-%2 et noter l'état du joint.")
                               .arg(line + 1)
                               .arg(100 + line));
        p.drawRect(QRectF(60, 730, 470, 60));
    }
    return path;
}

void annotate(DrawingBoardModel &model, double w, double h)
{
    // Positions are fractions of w and h, so photo and PDF page get the same marks. The stroke is
    // a shallow arc: y goes from 0.7 up to 0.64 at i = 10 and back to 0.7 at i = 20. On the photo
    // that is (120, 630), (360, 576), (600, 630).
    model.select(DrawingPalette::red, QStringLiteral("line"));
    model.dragStart({w * 0.1, h * 0.7});
    for (int i = 1; i <= 20; ++i)
        model.dragUpdate({w * (0.1 + 0.02 * i), h * (0.7 - 0.012 * i + 0.0006 * i * i)});
    model.dragEnd();
    model.select(DrawingPalette::white, QStringLiteral("circle"));
    model.dragStart({w * 0.5, h * 0.45});
    model.dragUpdate({w * 0.5, h * 0.45 + h * 0.12});
    model.dragEnd();
    model.select(std::nullopt, QStringLiteral("line"));
    model.dragStart({w * 0.2, h * 0.55});
    model.dragUpdate({w * 0.2, h * 0.85});
    model.dragEnd();
    model.select(std::nullopt, QStringLiteral("text"));
    model.addNewText();
    model.applyText(QStringLiteral("Fuite au joint"));
    // The text's place is written straight into the object, which relies on the new text being the
    // last entry of the page's list. No mark may be added between addNewText and this line.
    model.pageList().last().position = QPointF(w * 0.55, h * 0.2);
    model.select(DrawingPalette::black, QStringLiteral("line"));
}

bool boardShots(Shot &shot)
{
    bool ok = true;
    // Holds the photo, the PDF and the folders given to the boards and the crop window. It is
    // deleted when the function returns, so it has to outlast every page shown here.
    QTemporaryDir dir;
    StackedNavigator navigator{RouteTable()};
    DrawingBoardInputs photo;
    photo.file = galleryPhoto(dir);
    // As the file element says a drawing the server refused.
    photo.onSaveWithFile = [](DrawingSaved) -> QCoro::Task<void> {
        throw DrawingSaveRefused(uiText(u"Le dessin n'a pas été enregistré.") + QLatin1Char(' ')
                                 + uiText(u"Le serveur a refusé la demande."));
        // Not reached, but it makes the lambda a coroutine: the exception is then kept in the task
        // and appears where the board awaits the save, instead of escaping from the call itself.
        co_return;
    };
    auto *board = new DrawingBoard(
            DrawingBoardServices{navigator, shot.notify(), QString(), dir.path(), dir.path()},
            photo);
    shot.setPage(board);
    // Marks are made at the scale the laid-out board shows, as a user's are.
    Shot::settle();
    annotate(board->model(), 1200, 900);
    // The point is where the circle's drag began: 0.5 * 1200 = 600 and 0.45 * 900 = 405.
    board->model().tap({600, 405});
    board->update();
    ok &= shot.capture(QStringLiteral("drawing-photo"));
    board->save();
    // The save runs as a task, so the event loop has to turn for it to end. Twenty rounds at most,
    // so a save that never finishes cannot hang the run.
    for (int i = 0; i < 20 && board->isSaving(); ++i)
        Shot::settle(20);
    ok &= shot.capture(QStringLiteral("drawing-save-failed"));
    // The text tool asks in the window's own dialog.
    if (auto *colours = board->findChild<DrawingColorBar *>()) {
        // Index 7 is the eighth item of the bar; at() needs it to exist, and a change in the bar's
        // order would click another tool.
        colours->items().at(7)->click();
        Shot::settle();
        ok &= shot.capture(QStringLiteral("drawing-text-dialog"));
        // The search also returns hidden buttons of that name, so only a visible one is clicked.
        // The dialog has to be gone before the next page is set.
        for (QWidget *w : board->findChildren<QWidget *>(QStringLiteral("returnButton"))) {
            if (auto *cancel = qobject_cast<QAbstractButton *>(w); cancel && cancel->isVisible())
                cancel->click();
        }
        Shot::settle();
    }
    // The next page replaces the board: its marks are taken first.
    const DrawingObjects photoMarks = board->model().pageList();

    DrawingBoardInputs pdf;
    pdf.file = galleryPdf(dir);
    pdf.type = QStringLiteral("pdf");
    auto *pdfBoard = new DrawingBoard(
            DrawingBoardServices{navigator, shot.notify(), QString(), dir.path(), dir.path()}, pdf);
    shot.setPage(pdfBoard);
    Shot::settle();
    // This one size places the marks, sizes the layer and gives the page's proportions in the
    // merged picture, so the three agree.
    const QSize page = pdfBoard->imageSize();
    annotate(pdfBoard->model(), page.width(), page.height());
    pdfBoard->update();
    ok &= shot.capture(QStringLiteral("drawing-pdf-page"));

    // The merged results as the server receives them.
    // A picture of its own: the page's style sheet paints over a palette brush.
    auto *merged = new QLabel;
    merged->setObjectName(QStringLiteral("page"));
    merged->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Decoding the PNG bytes again shows the encoded result, not a picture still in memory.
    const QImage photoResult
            = QImage::fromData(*toPngBytes(photoMarks, 900, 1200, *photo.file), "PNG");
    const QImage layer = drawingLayer(pdfBoard->model().pageList(), 1.0, page);
    shot.setPage(merged);
    {
        // The upper half takes the photo and the lower half the PDF page. With a 1200 by 800
        // window each half is 1200 by 400, and a 1200 by 900 photo shrinks to 533 by 400.
        const QSize size = shot.window().size();
        QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(shot.window().palette().window().color());
        QPainter p(&canvas);
        const QSize half(size.width(), size.height() / 2);
        p.drawImage(QRect(QPoint(0, 0), photoResult.size().scaled(half, Qt::KeepAspectRatio)),
                    photoResult);
        QPdfDocument document;
        document.load(*pdf.file);
        const QSize pageShown = page.scaled(half, Qt::KeepAspectRatio);
        const QRect pageBox(QPoint(0, size.height() / 2), pageShown);
        p.drawImage(pageBox, document.render(0, pageShown));
        // Drawn after the page and into the same box, so the marks lie on top of it and keep their
        // places at the reduced size.
        p.drawImage(pageBox, layer);
        p.end();
        merged->setPixmap(QPixmap::fromImage(canvas));
    }
    ok &= shot.capture(QStringLiteral("drawing-merged"));

    auto *crop = new CropImageWindow(navigator, *photo.file, dir.path());
    shot.setPage(crop);
    crop->chooseRatio(CropImageRatioOption::ratio4x3);
    ok &= shot.capture(QStringLiteral("drawing-crop"));
    // The crop window was given the navigator and a path in the temporary directory, both local,
    // so it leaves the shot before they go.
    shot.setPage(nullptr);
    return ok;
}

const Registrar a("drawing-board", boardShots);

} // namespace
} // namespace shots_drawing_board

} // namespace tarvik::gallery
