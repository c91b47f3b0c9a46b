/*
 * Paints a rounded bar filled to the capture's percentage, with the figure centred on it. The
 * constructor takes the state's present progress and then watches it for changes. Both go through
 * setProgress, which limits the number, renews the accessible name and asks for a repaint, so
 * painting works from the stored number and the current theme.
 */
#include "modules/activity_capture/activity_progress_view.h"

#include "blocs/activity/activity_capture_bloc.h"
#include "core/watch.h"
#include "theme/capture_colours.h"
#include "theme/theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tarvik {

ActivityProgressView::ActivityProgressView(const ActivityCaptureBloc &capture, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("activityProgress"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setProgress(capture.state().progress);
    watch(
            capture, this, [](const ActivityCaptureState &s) { return s.progress; },
            [this](int, int now) { setProgress(now); });
}

QString ActivityProgressView::text() const
{
    return QString::number(m_progress) + u'%';
}

QSize ActivityProgressView::sizeHint() const
{
    return {100, kHeight};
}

void ActivityProgressView::setProgress(int progress)
{
    // A holder's figure outside the scale fills the bar or leaves it empty.
    m_progress = std::clamp(progress, 0, 100);
    setAccessibleName(text());
    update();
}

void ActivityProgressView::paintEvent(QPaintEvent *)
{
    const ThemeData &theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = QRectF(rect());
    const qreal radius = std::min<qreal>(8, bar.height() / 2);
    QPainterPath track;
    track.addRoundedRect(bar, radius, radius);
    p.fillPath(track, captureProgressTrack(theme));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // At 40 percent a bar 200 wide is filled over 80: from 0 to 80, or from 120 to 200 in a
    // right-to-left layout.
    const qreal width = bar.width() * m_progress / 100.0;
    const QRectF filled(rtl ? bar.right() - width : bar.left(), bar.top(), width, bar.height());
    p.save();
    // Clipping the whole track's shape keeps the rounded outer corners, while the inner edge of
    // the fill stays straight.
    p.setClipRect(filled);
    p.fillPath(track, theme.primary);
    p.restore();

    QFont font = p.font();
    font.setPixelSize(theme.fontXs);
    p.setFont(font);
    // The figure stays readable on both parts: light over the fill, dark over the track.
    p.save();
    p.setClipRect(filled);
    p.setPen(theme.onPrimary);
    p.drawText(bar, Qt::AlignCenter, text());
    p.restore();
    // The fill is rounded outwards to whole pixels before it is taken away, so a column it covers
    // only in part does not get the dark figure over the light one.
    QRegion rest(rect());
    rest -= QRegion(filled.toAlignedRect());
    p.setClipRegion(rest);
    p.setPen(theme.dark ? theme.onSurface : theme.textStrong);
    p.drawText(bar, Qt::AlignCenter, text());
}

} // namespace tarvik
