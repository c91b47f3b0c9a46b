/*
 * Slides a panel up over a window and takes it away again. open() builds the sheet as a child of
 * the window and starts the slide; the slide and a drag of the panel both write m_offset, and
 * place() turns that one number into the panel's position. A tap on the barrier, a long enough
 * drag, Escape and cancelActionSheet() all end in close(), which hides the sheet and defers its
 * deletion. around() looks for a sheet that is not yet closing.
 */
#include "components/sheets/bottom_sheet.h"

#include "components/kit_look.h"
#include "theme/theme.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tarvik {

namespace {
const char *kSheetName = "sheetBarrier";
}

BottomSheet::BottomSheet(QWidget &window, QWidget *content)
    : QWidget(&window), m_panel(new QFrame(this)), m_content(content),
      m_slide(new QVariantAnimation(this))
{
    setObjectName(QLatin1String(kSheetName));
    setAttribute(Qt::WA_StyledBackground);
    setFocusPolicy(Qt::StrongFocus);
    m_panel->setObjectName(QStringLiteral("sheetPanel"));
    m_panel->installEventFilter(this);

    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *handle = new QFrame(m_panel);
    handle->setObjectName(QStringLiteral("sheetHandle"));
    handle->setFixedSize(kitLook().sheetHandleWidth, kitLook().sheetHandleHeight);
    column->addSpacing(kitLook().sheetHandleWidth / 3);
    column->addWidget(handle, 0, Qt::AlignHCenter);
    column->addSpacing(kitLook().sheetHandleWidth / 3);
    content->setParent(m_panel);
    column->addWidget(content, 1);

    // The sheet sits in no layout of the window, so it has to watch the window to follow its size.
    window.installEventFilter(this);
    m_slide->setDuration(kitLook().sheetSlideMs);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_offset = value.toInt();
        place();
    });
}

BottomSheet *BottomSheet::open(QWidget *from, QWidget *content)
{
    QWidget *window = from->window();
    auto *sheet = new BottomSheet(*window, content);
    sheet->setGeometry(window->rect());
    // place() caps the offset at the panel's height, so the window's height is enough to put the
    // panel just below the bottom edge before the first show.
    sheet->m_offset = window->height();
    sheet->place();
    sheet->show();
    sheet->raise();
    sheet->setFocus();
    // Changing a widget's parent hides it, so the content has to be shown again.
    content->show();
    // Starts below the window and slides into place.
    sheet->m_slide->setStartValue(sheet->m_panel->height());
    sheet->m_slide->setEndValue(0);
    sheet->m_slide->start();
    return sheet;
}

BottomSheet *BottomSheet::around(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *sheet = qobject_cast<BottomSheet *>(const_cast<QWidget *>(w));
            sheet && !sheet->m_closing)
            return sheet;
    }
    if (!widget)
        return nullptr;
    const auto children
            = widget->window()->findChildren<BottomSheet *>(QString(), Qt::FindDirectChildrenOnly);
    // raise() moves a sheet behind its siblings in the child list, so the walk from the back meets
    // the top one first.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (!(*it)->m_closing)
            return *it;
    }
    return nullptr;
}

void BottomSheet::close()
{
    if (m_closing)
        return;
    // Set first: a second call returns above, and around() skips this sheet while it waits for
    // deletion.
    m_closing = true;
    m_slide->stop();
    hide();
    // Deferred, because close() is called from inside the sheet's own mouse and key handlers.
    deleteLater();
    Q_EMIT closed();
}

void BottomSheet::place()
{
    QWidget *window = parentWidget();
    setGeometry(window->rect());
    int h = m_panel->sizeHint().height();
    if (m_content && m_content->hasHeightForWidth())
        h = qMax(h, m_panel->heightForWidth(width()));
    h = qMin(h, height());
    // In a window 800 high with a panel of 300, offset 0 puts the top at 500, and an offset of 300
    // or more puts it at 800, out of sight.
    m_panel->setGeometry(0, height() - h + qMin(m_offset, h), width(), h);
}

bool BottomSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
    } else if (watched == m_panel) {
        // A drag of the panel downwards past a distance closes the sheet.
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            m_slide->stop();
            // The current offset is taken off, so a panel caught in mid-slide does not jump:
            // pressed at 600 with offset 40 it stores 560, and a move to 650 gives offset 90.
            m_dragStart = int(mouse->globalPosition().y()) - m_offset;
            return true;
        }
        case QEvent::MouseMove:
            if (m_dragStart >= 0) {
                auto *mouse = static_cast<QMouseEvent *>(event);
                m_offset = qMax(0, int(mouse->globalPosition().y()) - m_dragStart);
                place();
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (m_dragStart >= 0) {
                m_dragStart = -1;
                if (m_offset >= kitLook().sheetDragCloseDistance) {
                    close();
                } else {
                    // A drag that was too short slides back from where the panel was let go.
                    m_slide->setStartValue(m_offset);
                    m_slide->setEndValue(0);
                    m_slide->start();
                }
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void BottomSheet::mousePressEvent(QMouseEvent *event)
{
    if (!m_panel->geometry().contains(event->position().toPoint()))
        close();
}

void BottomSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

void cancelActionSheet(QWidget *context, bool isMultiple)
{
    if (isMultiple)
        return;
    if (BottomSheet *sheet = BottomSheet::around(context))
        sheet->close();
}

} // namespace tarvik
