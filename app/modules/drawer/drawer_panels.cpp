/*
 * Lays panels and the language dialog over the whole window. WindowOverlay follows the window's
 * size and calls relayout(), which the two overlays override to place their child by hand, as they
 * have no layout of their own; they also have to call it and show() once in their constructors.
 * LeftPanel slides in a page built by its caller and hands it the closing action. LanguageDialog
 * wraps a LanguagePicker, whose chosen code lives in m_chosen until the validate button passes it
 * on.
 */
#include "modules/drawer/drawer_panels.h"

#include "blocs/language/language_bloc.h"
#include "components/layout/responsive.h"
#include "components/shared/buttons.h"
#include "core/translation_service.h"
#include "core/watch.h"
#include "modules/drawer/drawer_look.h"
#include "modules/drawer/drawer_view.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tarvik {

// ---- overlay ----

WindowOverlay::WindowOverlay(QWidget &anchor) : QWidget(anchor.window())
{
    setAttribute(Qt::WA_StyledBackground);
    // Over the window, outside the frame: the drawer's rules come with it.
    setLookStyle(*this, &drawerStyle);
    // The window is the parent, so its resize events arrive in eventFilter(). relayout() is not
    // called here: during this constructor a virtual call would reach only the empty base version.
    parentWidget()->installEventFilter(this);
    setGeometry(parentWidget()->rect());
    raise();
}

// Deletion waits for the event loop because the call can come from the overlay's own event
// handler, as in LanguageDialog. This hides the non-virtual QWidget::close(), so call it through a
// WindowOverlay or a subclass.
void WindowOverlay::close()
{
    hide();
    Q_EMIT closed();
    deleteLater();
}

void WindowOverlay::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        relayout();
}

bool WindowOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        // This runs after the new geometry is set, because the overrides compute from the
        // overlay's own size.
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

// ---- panel frame ----

ItemView::ItemView(const AuthenticationBloc &authentication, QWidget *content,
                   std::function<void()> onBack, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("drawerPanel"));
    setAttribute(Qt::WA_StyledBackground);
    const DrawerLook &look = drawerLook();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new DrawerBar(authentication, std::move(onBack), this));
    column->addSpacing(look.panelGap);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(look.panelSide, 0, look.panelSide, 0);
    body->addWidget(content, 1);
    // The content becomes a child of this frame once body joins the column, and takes the height
    // left under the band.
    column->addLayout(body, 1);
}

// ---- left panel ----

QRect LeftPanel::restingRect(const QSize &size, Qt::LayoutDirection direction)
{
    // Multiplying first matters in integer arithmetic: 1000 wide gives 750, where 75 / 100 alone
    // would be 0. Right to left the panel then starts at 1000 - 750 = 250.
    const int width = size.width() * drawerLook().panelPercent / 100;
    const int left = direction == Qt::RightToLeft ? size.width() - width : 0;
    return {left, 0, width, size.height()};
}

LeftPanel::LeftPanel(QWidget &anchor,
                     const std::function<QWidget *(std::function<void()> close)> &makeContent)
    : WindowOverlay(anchor), m_slide(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("leftPanelBarrier"));
    setAccessibleName(QStringLiteral("Left Panel"));
    // The page may keep the closing action longer than the panel lives; the guarded pointer turns
    // a late call into nothing.
    QPointer<LeftPanel> self(this);
    m_panel = makeContent([self] {
        if (self)
            self->close();
    });
    m_panel->setParent(this);
    m_slide->setDuration(drawerLook().panelMs);
    m_slide->setStartValue(0.0);
    m_slide->setEndValue(1.0);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this] { relayout(); });
    // Progress is still 0 here, so the panel is placed outside the window before it is first
    // shown.
    relayout();
    show();
    m_panel->show();
    m_slide->start();
}

void LeftPanel::relayout()
{
    const QRect rest = restingRect(size(), layoutDirection());
    // Enters from a whole window's width beyond the start edge.
    const double left = 1.0 - m_slide->currentValue().toDouble();
    // In a 1000 wide window the shift runs from -1000 through -500 at half progress to 0, and
    // right to left from +1000. Progress is a fraction, so a resize in mid-slide stays consistent.
    const int shift = int(left * width()) * (layoutDirection() == Qt::RightToLeft ? 1 : -1);
    m_panel->setGeometry(rest.translated(shift, 0));
}

void LeftPanel::mousePressEvent(QMouseEvent *event)
{
    // The barrier takes the tap and stays.
    event->accept();
}

// ---- language picker ----

LanguagePicker::LanguagePicker(const LanguageBloc &languages, const QString &current,
                               std::function<void(const QString &code)> onChosen, QWidget *parent)
    : QWidget(parent), m_chosen(current)
{
    setObjectName(QString::fromLatin1(kLanguagePickerName));
    const DrawerLook &look = drawerLook();
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("languageList"));
    auto *tiles = new QVBoxLayout(m_list);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("languageScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(m_list);
    // fillTiles() needs m_list with its layout, m_scroll and m_chosen, so they are set up before
    // this call.
    fillTiles(languages);
    // Opened before the company's languages arrived, the picker fills in when they do.
    watch(
            languages, this,
            [](const LanguageBloc &b) {
                // Only the codes are watched, so other changes in the bloc leave the tiles alone.
                // The bloc is held by reference and has to outlive the picker.
                QStringList codes;
                for (const LanguageChoice &choice : availableLanguages(b))
                    codes.append(choice.code);
                return codes;
            },
            [this, &languages](const QStringList &, const QStringList &) { fillTiles(languages); });

    m_validate = new ValidateButton({.label = uiText(u"Valider").toUpper(),
                                     .width = look.languageButtonWidth,
                                     .height = look.languageButtonHeight,
                                     .onPressed =
                                             [this, onChosen = std::move(onChosen)] {
                                                 // m_chosen is read at the press, not when the button
                                                 // is built. Closing the picker is left to onChosen.
                                                 if (onChosen)
                                                     onChosen(m_chosen);
                                             }},
                                    this);
    m_validate->setObjectName(QString::fromLatin1(kLanguageValidateName));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_scroll);
    column->addSpacing(look.languageGap);
    column->addWidget(m_validate, 0, Qt::AlignHCenter);
    choose(current);
}

void LanguagePicker::fillTiles(const LanguageBloc &languages)
{
    const QList<LanguageChoice> choices = availableLanguages(languages);
    auto *tiles = static_cast<QVBoxLayout *>(m_list->layout());
    qDeleteAll(m_tiles);
    m_tiles.clear();
    // Deleting the tiles also drops their layout items; the stretch remains and would pile up with
    // each refill.
    while (QLayoutItem *item = tiles->takeAt(0))
        delete item;
    const DrawerLook &look = drawerLook();
    for (const LanguageChoice &choice : choices) {
        auto *tile = new QLabel(choice.text, m_list);
        tile->setObjectName(QStringLiteral("languageTile"));
        tile->setProperty("code", choice.code);
        tile->setAlignment(Qt::AlignCenter);
        tile->setFixedHeight(look.languageTileHeight);
        tile->setCursor(Qt::PointingHandCursor);
        tile->installEventFilter(this);
        tiles->addWidget(tile);
        m_tiles.append(tile);
    }
    tiles->addStretch();
    // Three tiles make the area three tiles high, and an empty list still keeps the height of one.
    m_scroll->setFixedHeight(qMax(1, int(m_tiles.size())) * look.languageTileHeight);
    // The earlier choice survives a refill; if its code is not offered, no tile is marked.
    choose(m_chosen);
}

void LanguagePicker::choose(const QString &code)
{
    m_chosen = code;
    for (QWidget *tile : std::as_const(m_tiles)) {
        const bool selected = tile->property("code").toString() == code;
        tile->setProperty("selected", selected);
        // The style sheet marks the chosen tile by the property.
        tile->style()->unpolish(tile);
        tile->style()->polish(tile);
    }
}

bool LanguagePicker::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *tile = qobject_cast<QWidget *>(watched);
        if (tile && m_tiles.contains(tile)) {
            choose(tile->property("code").toString());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- language dialog ----

LanguageDialog::LanguageDialog(QWidget &anchor, const LanguageBloc &languages,
                               const QString &current,
                               std::function<void(const QString &code)> onChosen)
    : WindowOverlay(anchor), m_card(new QFrame(this))
{
    // Not "dialogBarrier": the window's notices lay those out as their own.
    setObjectName(QStringLiteral("languageBarrier"));
    m_card->setObjectName(QStringLiteral("languageDialog"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    const DrawerLook &look = drawerLook();
    m_picker = new LanguagePicker(languages, current, std::move(onChosen), m_card);
    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(look.languageDialogPadding, look.languageDialogPadding,
                               look.languageDialogPadding, look.languageDialogPadding);
    column->addWidget(m_picker);
    // The card's size hint counts the picker only once it is in the layout, so the placing comes
    // after that.
    relayout();
    show();
}

void LanguageDialog::relayout()
{
    const WindowMetrics metrics{QSizeF(size()), QMarginsF()};
    const int percent = Responsive::isMobile(metrics) ? drawerLook().languageMobilePercent
                                                      : drawerLook().languageWidthPercent;
    const int width = size().width() * percent / 100 + 2 * drawerLook().languageDialogPadding;
    const int height = m_card->sizeHint().height();
    m_card->setFixedWidth(width);
    m_card->setGeometry((size().width() - width) / 2, (size().height() - height) / 2, width,
                        height);
}

void LanguageDialog::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // Presses inside the card that no child takes also end up here, so the position decides;
    // closing this way never calls onChosen.
    if (!m_card->geometry().contains(event->position().toPoint()))
        close();
}

} // namespace tarvik
