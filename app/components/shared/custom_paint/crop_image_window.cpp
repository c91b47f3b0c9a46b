/*
 * Lets the user frame part of a picture, turn it in quarter turns and save the cut-out as a new
 * file whose path goes back to the opener. The controller keeps the frame as fractions of the
 * turned picture, so it does not depend on the window's size. Painting and mouse handling both ask
 * for the box the picture fills in the window and convert between fractions and pixels with it.
 * The loaded picture itself stays unchanged; the turn is applied whenever it is drawn, measured or
 * cut. Pressing picks a handle, moving changes the frame and releasing ends the drag, each
 * followed by a repaint.
 */
#include "components/shared/custom_paint/crop_image_window.h"

#include "components/core/tarvik_icons.h"
#include "components/shared/custom_paint/drawing_render.h"
#include "components/shared/media/media_look.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/own_files.h"
#include "core/translation_service.h"
#include "theme/theme.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// Margin and space together keep 41 pixels free on every side of the picture, so a corner lying on
// the picture's edge can also be grabbed from outside it.
constexpr int kCropMargin = 16;
constexpr int kCropSpace = 25;
constexpr double kCornerReach = 25.0; // half of the 50 × 50 square a corner answers in
constexpr double kCornerLength = 50.0;
// Measured in the picture, not on the screen: on a picture 400 pixels wide the smallest frame
// width is 100 / 400 = 0.25.
constexpr double kMinimumCrop = 100.0; // picture pixels

// The icon is a character of the icon font, so the button needs that font to draw it. The tip
// doubles as the accessible name because the character says nothing to a screen reader.
QPushButton *cropGlyphButton(const char *icon, const QString &tip, QWidget *parent)
{
    auto *button
            = new QPushButton(QString(TarvikIcons::getIconData(QString::fromLatin1(icon))), parent);
    QFont font(TarvikIcons::fontFamily());
    font.setPixelSize(22);
    button->setFont(font);
    button->setAccessibleName(tip);
    button->setToolTip(tip);
    button->setMinimumSize(48, 48);
    button->setFlat(true);
    return button;
}

} // namespace

// Width divided by height; no value means a free frame. A value outside the enumeration is treated
// as free too.
std::optional<double> cropRatio(CropImageRatioOption option)
{
    switch (option) {
    case CropImageRatioOption::free:
        return std::nullopt;
    case CropImageRatioOption::square1x1:
        return 1.0;
    case CropImageRatioOption::ratio4x3:
        return 4.0 / 3.0;
    case CropImageRatioOption::ratio16x9:
        return 16.0 / 9.0;
    }
    return std::nullopt;
}

QString cropRatioLabel(CropImageRatioOption option)
{
    switch (option) {
    case CropImageRatioOption::free:
        return uiText(u"Libre");
    case CropImageRatioOption::square1x1:
        return QStringLiteral("1:1");
    case CropImageRatioOption::ratio4x3:
        return QStringLiteral("4:3");
    case CropImageRatioOption::ratio16x9:
        return QStringLiteral("16:9");
    }
    return QString();
}

// Always begins again from the default frame, so an earlier drag is discarded. The size must be
// that of the turned picture, as the fractions refer to it. If the default frame covers 800 × 600
// pixels and the ratio is 1:1, a height of 800 does not fit, so the frame becomes 600 × 600.
void CropController::setAspectRatio(std::optional<double> ratio, QSize imageSize)
{
    m_ratio = ratio;
    m_frame = kDefaultFrame;
    if (!ratio || imageSize.isEmpty())
        return;
    // The largest frame of that ratio inside the default one, centred.
    const double w = m_frame.width() * imageSize.width();
    const double h = m_frame.height() * imageSize.height();
    double fw = w;
    double fh = w / *ratio;
    if (fh > h) {
        fh = h;
        fw = h * *ratio;
    }
    const QPointF centre = m_frame.center();
    // Each side is divided by its own dimension, so equal pixels give unequal fractions: 600 × 600
    // on a picture of 1000 × 750 is 0.6 × 0.8.
    const double fx = fw / imageSize.width();
    const double fy = fh / imageSize.height();
    m_frame = QRectF(centre.x() - fx / 2, centre.y() - fy / 2, fx, fy);
}

// Turns in steps of 90 degrees, clockwise for positive counts. An odd count swaps width and
// height, so callers must take sizes from the result and not from the source.
QImage CropController::turned(const QImage &image) const
{
    if (m_turns == 0)
        return image;
    QTransform turn;
    turn.rotate(90.0 * m_turns);
    return image.transformed(turn);
}

// The frame is widened outwards to whole pixels: 10.4 to 20.2 becomes 10 to 21. That can step past
// the edge, and QImage::copy() would fill the excess with blank pixels, hence the intersection.
QImage CropController::cropped(const QImage &image) const
{
    const QImage t = turned(image);
    const QRect box = QRectF(m_frame.x() * t.width(), m_frame.y() * t.height(),
                             m_frame.width() * t.width(), m_frame.height() * t.height())
                              .toAlignedRect()
                              .intersected(t.rect());
    return t.copy(box);
}

// A file that cannot be read leaves a null image. The page still opens, but nothing is painted or
// draggable, and finish() closes it without a result.
CropImageWindow::CropImageWindow(Navigator &navigator, QString file, QString folder,
                                 QWidget *parent)
    : QWidget(parent), m_navigator(navigator), m_file(std::move(file)), m_folder(std::move(folder))
{
    setObjectName(QStringLiteral("page"));
    setProperty("kind", QStringLiteral("cropImage"));
    m_image = QImage(m_file);
    const ThemeData &t = currentTheme();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *head = new QWidget(this);
    head->setObjectName(QStringLiteral("cropAppBar"));
    head->setAttribute(Qt::WA_StyledBackground);
    head->setStyleSheet(QStringLiteral("#cropAppBar { background: %1; } #cropAppBar QLabel, "
                                       "#cropAppBar QPushButton { color: %2; border: none; }")
                                .arg(cssColour(t.primary), cssColour(t.onPrimary)));
    auto *headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(t.spaceXs, 0, t.spaceM, 0);
    auto *back = cropGlyphButton(backArrowIcon(), uiText(u"Retour"), head);
    connect(back, &QPushButton::clicked, this, [this] { m_navigator.pop(); });
    headRow->addWidget(back);
    auto *title = new QLabel(uiText(u"Crop Image"), head);
    QFont titleFont = title->font();
    titleFont.setPixelSize(t.fontL);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    headRow->addWidget(title, 1);
    column->addWidget(head);
    // This stretch is the space for the picture, which the window paints on itself between the two
    // bars; imageBox() measures it. The head has to remain the first item of the layout for that.
    column->addStretch(1);

    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("cropBar"));
    m_bar->setAttribute(Qt::WA_StyledBackground);
    m_bar->setStyleSheet(QStringLiteral("#cropBar { background: %1; } #cropBar QPushButton "
                                        "{ color: %2; }")
                                 .arg(cssColour(t.surface), cssColour(t.textStrong)));
    auto *row = new QHBoxLayout(m_bar);
    row->setContentsMargins(20, 12, 20, 12);
    auto *ratio = cropGlyphButton("icon-Carr-vide", uiText(u"Format"), m_bar);
    auto *menu = new QMenu(ratio);
    for (const CropImageRatioOption option :
         {CropImageRatioOption::free, CropImageRatioOption::square1x1,
          CropImageRatioOption::ratio4x3, CropImageRatioOption::ratio16x9}) {
        QAction *action = menu->addAction(cropRatioLabel(option));
        connect(action, &QAction::triggered, this, [this, option] { chooseRatio(option); });
    }
    connect(ratio, &QPushButton::clicked, this,
            [ratio, menu] { menu->popup(ratio->mapToGlobal(QPoint(0, ratio->height()))); });
    row->addWidget(ratio);
    row->addStretch(1);
    auto *left = cropGlyphButton("icon-rotation-gauche", uiText(u"Tourner à gauche"), m_bar);
    connect(left, &QPushButton::clicked, this, &CropImageWindow::rotateLeft);
    row->addWidget(left);
    auto *right = cropGlyphButton("icon-rotation-droite", uiText(u"Tourner à droite"), m_bar);
    connect(right, &QPushButton::clicked, this, &CropImageWindow::rotateRight);
    row->addWidget(right);
    row->addStretch(1);
    auto *done = new QPushButton(QString(TarvikIcons::getIconData(QStringLiteral("icon-rogner")))
                                         + QLatin1String("  ") + uiText(u"Crop"),
                                 m_bar);
    done->setObjectName(QStringLiteral("cropDone"));
    done->setMinimumHeight(48);
    // The label mixes an icon character with text, so the style names two font families: the text
    // font first and the icon font as the fallback.
    done->setStyleSheet(QStringLiteral("#cropDone { background: %1; color: %2; border-radius: "
                                       "%3px; padding: 0 %4px; font-family: '%5', '%6'; }")
                                .arg(cssColour(t.primary), cssColour(t.onPrimary))
                                .arg(t.radiusS)
                                .arg(t.spaceM)
                                .arg(t.fontFamily, TarvikIcons::fontFamily()));
    connect(done, &QPushButton::clicked, this, [this] { finish(); });
    row->addWidget(done);
    column->addWidget(m_bar);
}

// The window is created without a parent and handed to the navigator. The callback receives a path
// only if the page closes with a text result; any other result arrives as no value.
void CropImageWindow::cropImage(Navigator &navigator, const QString &file, const QString &folder,
                                std::function<void(std::optional<QString>)> done)
{
    auto *window = new CropImageWindow(navigator, file, folder);
    navigator.pushScreen(
            QStringLiteral("crop_image"), window, [done = std::move(done)](const Value &result) {
                if (done)
                    done(result.isText() ? std::optional<QString>(result.toText()) : std::nullopt);
            });
}

// Uses the size after turning, so 4:3 means wide as the user sees the picture, whichever way it
// has been turned.
void CropImageWindow::chooseRatio(CropImageRatioOption option)
{
    m_controller.setAspectRatio(cropRatio(option), m_controller.turned(m_image).size());
    update();
}

void CropImageWindow::rotateLeft()
{
    m_controller.rotateLeft();
    update();
}

void CropImageWindow::rotateRight()
{
    m_controller.rotateRight();
    update();
}

// Encodes into memory first, so a failed encoding leaves no file behind. Every path pops the page;
// only success passes the new path to the opener, and the same value is returned. The time in
// milliseconds in the name keeps repeated crops of one picture apart.
std::optional<QString> CropImageWindow::finish()
{
    const QImage cropped = m_controller.cropped(m_image);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (cropped.isNull() || !cropped.save(&buffer, "PNG") || png.isEmpty()) {
        m_navigator.pop();
        return std::nullopt;
    }
    // PNG content under the ".jpg" name the board and the server have always had.
    const QString path = m_folder + QLatin1Char('/') + QFileInfo(m_file).completeBaseName()
            + QLatin1Char('_') + QString::number(QDateTime::currentMSecsSinceEpoch())
            + QStringLiteral(".jpg");
    // A failed write is caught here so that the page still closes, with no result.
    try {
        writeOwnFile(path, png);
    } catch (const OwnFolderError &e) {
        qCWarning(lcUi) << "Cropped picture not written:" << e.what();
        m_navigator.pop();
        return std::nullopt;
    }
    m_navigator.pop(Value(path));
    return path;
}

// The box in window coordinates that the turned picture fills. It is empty when there is no
// picture or the window leaves no room, and callers must test for that before they divide by its
// size.
QRectF CropImageWindow::imageBox() const
{
    const QImage shown = m_controller.turned(m_image);
    // QRect::bottom() is the last row inside the rectangle, so the free area starts one further
    // down.
    const int top = m_bar ? (layout()->itemAt(0)->geometry().bottom() + 1) : 0;
    const int bottom = m_bar ? m_bar->geometry().top() : height();
    const QRectF area = QRectF(0, top, width(), bottom - top)
                                .adjusted(kCropMargin + kCropSpace, kCropMargin + kCropSpace,
                                          -kCropMargin - kCropSpace, -kCropMargin - kCropSpace);
    if (shown.isNull() || area.isEmpty())
        return QRectF();
    // The smaller factor makes both sides fit: 1600 × 400 in an area of 800 × 400 is scaled by 0.5
    // to 800 × 200 and centred. The factor may exceed 1, so small pictures are enlarged.
    const double scale = qMin(area.width() / shown.width(), area.height() / shown.height());
    const QSizeF size(shown.width() * scale, shown.height() * scale);
    return QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

void CropImageWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF box = imageBox();
    if (box.isEmpty())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(box, m_controller.turned(m_image));
    const QRectF f = m_controller.frame();
    // From fractions to window pixels: with the box at x = 41 and 800 wide, a frame starting at
    // 0.1 is drawn from 121.
    const QRectF frame(box.x() + f.x() * box.width(), box.y() + f.y() * box.height(),
                       f.width() * box.width(), f.height() * box.height());
    QColor dim = toQColor(DrawingPalette::black);
    dim.setAlphaF(0.54);
    QPainterPath outside;
    outside.addRect(box);
    QPainterPath inside;
    inside.addRect(frame);
    // Subtracting the frame from the box leaves only the surrounding area to darken; the chosen
    // part keeps its full brightness.
    p.fillPath(outside.subtracted(inside), dim);
    QColor ink = toQColor(DrawingPalette::white);
    ink.setAlphaF(0.7);
    p.setPen(QPen(ink, 2));
    p.drawRect(frame);
    // The lines at the thirds appear during a drag only, including one that moves the whole frame.
    if (m_corner >= 0) {
        for (int i = 1; i < 3; ++i) {
            const double x = frame.x() + frame.width() * i / 3;
            const double y = frame.y() + frame.height() * i / 3;
            p.drawLine(QPointF(x, frame.top()), QPointF(x, frame.bottom()));
            p.drawLine(QPointF(frame.left(), y), QPointF(frame.right(), y));
        }
    }
    p.setPen(QPen(ink, 5));
    // Half the shorter side at most, so the marks of neighbouring corners do not run over each
    // other on a small frame.
    const double c = qMin(kCornerLength, qMin(frame.width(), frame.height()) / 2);
    const QPointF corners[]
            = {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()};
    // Corners count top left, top right, bottom left, bottom right: even numbers lie on the left
    // and those below 2 at the top. The mouse handlers rely on the same order.
    for (int i = 0; i < 4; ++i) {
        const double dx = i % 2 == 0 ? c : -c;
        const double dy = i < 2 ? c : -c;
        p.drawLine(corners[i], corners[i] + QPointF(dx, 0));
        p.drawLine(corners[i], corners[i] + QPointF(0, dy));
    }
}

void CropImageWindow::mousePressEvent(QMouseEvent *event)
{
    const QRectF box = imageBox();
    if (box.isEmpty())
        return;
    const QRectF f = m_controller.frame();
    const QRectF frame(box.x() + f.x() * box.width(), box.y() + f.y() * box.height(),
                       f.width() * box.width(), f.height() * box.height());
    const QPointF corners[]
            = {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()};
    // 4 stands for the whole frame and remains when no corner is near, wherever the press landed.
    // If two corners are both in reach, the later one wins, as the loop does not stop.
    m_corner = 4;
    for (int i = 0; i < 4; ++i) {
        const QPointF d = event->position() - corners[i];
        if (qAbs(d.x()) <= kCornerReach && qAbs(d.y()) <= kCornerReach)
            m_corner = i;
    }
    m_lastPoint = event->position();
    update();
}

void CropImageWindow::mouseMoveEvent(QMouseEvent *event)
{
    const QRectF box = imageBox();
    if (m_corner < 0 || box.isEmpty())
        return;
    // The movement is counted from the previous event, not from the press. What the limits below
    // cut off is therefore forgotten, and the frame reacts at once when the mouse turns back.
    const QPointF delta = event->position() - m_lastPoint;
    m_lastPoint = event->position();
    const double dx = delta.x() / box.width();
    const double dy = delta.y() / box.height();
    QRectF f = m_controller.frame();
    const QSize picture = m_controller.turned(m_image).size();
    // The minimum becomes a fraction of the turned picture; the lower bound of 1 avoids a division
    // by zero for a null image.
    const double minW = kMinimumCrop / qMax(1, picture.width());
    const double minH = kMinimumCrop / qMax(1, picture.height());
    if (m_corner == 4) {
        // Limits the shift so that the frame keeps its size and stops at the edge: with left 0.1
        // and right 0.9, a shift of 0.3 is cut to 0.1.
        f.translate(qBound(-f.left(), dx, 1.0 - f.right()), qBound(-f.top(), dy, 1.0 - f.bottom()));
    } else {
        double l = f.left(), t = f.top(), r = f.right(), b = f.bottom();
        // Only the two sides meeting at the dragged corner move. Each is held between the
        // picture's edge and the minimum distance from the opposite side, which stays put.
        if (m_corner % 2 == 0)
            l = qBound(0.0, l + dx, r - minW);
        else
            r = qBound(l + minW, r + dx, 1.0);
        if (m_corner < 2)
            t = qBound(0.0, t + dy, b - minH);
        else
            b = qBound(t + minH, b + dy, 1.0);
        if (const std::optional<double> ratio = m_controller.aspectRatio()) {
            // Keep the ratio in picture pixels: the height follows the width.
            const double h = (r - l) * picture.width() / *ratio / picture.height();
            // The side opposite the dragged corner is the anchor. At 4:3 on a picture of 1000 ×
            // 750, a width of 0.5 is 500 pixels, which calls for 375 in height, again 0.5.
            if (m_corner < 2)
                t = qMax(0.0, b - h);
            else
                b = qMin(1.0, t + h);
        }
        f = QRectF(QPointF(l, t), QPointF(r, b));
    }
    m_controller.setFrame(f);
    update();
}

void CropImageWindow::mouseReleaseEvent(QMouseEvent *)
{
    // -1 means no drag, so later moves are ignored and the repaint removes the lines at the
    // thirds.
    m_corner = -1;
    update();
}

// The frame needs no adjustment, being stored as fractions; a repaint computes the new box.
void CropImageWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    update();
}

} // namespace tarvik
