/*
 * Builds the header of the process form, with a back button and one tab per step, and the footer
 * that holds a row or column of views. A tab reports a tap with its index, and the header passes
 * it to the creator's callback unless it is loading. A resize or a new current step makes the
 * header measure its tabs on a later turn of the event loop and, if they do not all fit, reduce
 * the other steps to their number. The footer shows either the views it is given or a spinner,
 * decided once in its constructor.
 */
#include "modules/process_form/process_layout.h"

#include "components/core/busy_indicator.h"
#include "components/shared/tiles.h"
#include "core/translation_service.h"
#include "core/utils/translation_utils.h"
#include "modules/process_form/process_form_look.h"
#include "modules/process_form/process_form_names.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

namespace tarvik {

namespace {

QString stepName(const ProcessDetail &detail, const TranslationService *translations)
{
    // A detail without a step gets an empty name, so its tab shows the badge alone.
    if (!detail.etape)
        return QString();
    const ProcessStep &step = *detail.etape;
    const Value language = step.config.isMap() ? step.config.toMap().value("language") : Value();
    // The caller's translations come first, then the program's current ones; with neither, the
    // name is picked from the step's own texts, with French passed as the fallback.
    const TranslationService *service = translations ? translations : currentTranslations();
    return service ? getTxtTranslate(*service, step.nom, language)
                   : getName(step.nom, language, QStringLiteral("fr"));
}

} // namespace

TabItem::TabItem(int index, const ProcessDetail &detail, const TranslationService *translations,
                 QWidget *parent)
    : QWidget(parent), m_index(index), m_badge(new QLabel(this)),
      m_name(new ElidedLabel(QString(), this))
{
    const ProcessFormLook &look = processFormLook();
    setFixedHeight(qMax(look.tabHeight, look.touchTarget));
    // A tab showing its number alone is still a finger's width.
    setMinimumWidth(look.touchTarget);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(look.badgeGap);
    row->setAlignment(Qt::AlignCenter);
    m_badge->setProperty("kind", QString::fromLatin1(kFormBadgeKind));
    m_badge->setAlignment(Qt::AlignCenter);
    const bool validated = detail.isValid.value_or(false);
    // The index counts from zero and the badge from one: index 2 shows 3, or the check mark once
    // the step is validated.
    m_badge->setText(validated ? QStringLiteral("✓") : QString::number(index + 1));
    m_name->setText(stepName(detail, translations));
    // Its whole width unless the header caps it, then cut with an ellipsis.
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The name may hide on a narrow header: the tab still says it.
    setAccessibleName(m_name->text());
    row->addWidget(m_badge);
    row->addWidget(m_name);
    setCursor(Qt::PointingHandCursor);
}

void TabItem::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // Qt sends the release to the widget that was pressed even when the pointer has left it, so
    // sliding off the tab before letting go cancels the tap.
    if (rect().contains(event->position().toPoint()))
        Q_EMIT tapped(m_index);
}

// Takes over the tabs, which become children of the bar. The bar is created without a parent
// because the scroll area takes ownership of it in setWidget.
ProcessLayoutHeader::ProcessLayoutHeader(QList<TabItem *> tabs, bool loading, int currentIndex,
                                         std::function<void()> back,
                                         std::function<void(int)> tabAction, QWidget *parent)
    : QWidget(parent), m_back(new QToolButton(this)), m_tabs(std::move(tabs)), m_bar(new QWidget)
{
    const ProcessFormLook &look = processFormLook();
    setObjectName(QStringLiteral("formHeader"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(qMax(preferredHeight(), look.touchTarget));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(look.backIndent, 0, 0, 0);
    row->setSpacing(0);
    m_back->setProperty("kind", QString::fromLatin1(kFormBackKind));
    // The arrow points towards the edge where the row begins, which is the right one in a
    // right-to-left layout.
    m_back->setText(layoutDirection() == Qt::RightToLeft ? QStringLiteral("→")
                                                         : QStringLiteral("←"));
    m_back->setAccessibleName(uiText(u"Retour"));
    connect(m_back, &QToolButton::clicked, this, [back] {
        if (back)
            back();
    });
    row->addWidget(m_back);

    auto *tabRow = new QHBoxLayout(m_bar);
    tabRow->setContentsMargins(look.badgeGap, 0, look.badgeGap, 0);
    tabRow->setSpacing(look.gridGap);
    for (TabItem *tab : std::as_const(m_tabs)) {
        tab->setParent(m_bar);
        tabRow->addWidget(tab);
        // Reads m_loading at the moment of the tap, so a later setLoading counts, not the value
        // given to the constructor.
        connect(tab, &TabItem::tapped, this, [this, tabAction](int index) {
            if (!m_loading && tabAction)
                tabAction(index);
        });
    }
    tabRow->addStretch();
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // With both scroll bars off nothing shows that the tabs can scroll, so showCurrent has to
    // bring the current one into view.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setObjectName(QStringLiteral("formTabScroll"));
    scroll->viewport()->setObjectName(QStringLiteral("formTabViewport"));
    m_bar->setObjectName(QStringLiteral("formTabs"));
    scroll->setWidget(m_bar);
    m_scroll = scroll;
    row->addWidget(scroll, 1);
    // These come last because they work on the bar, the tabs and the scroll area set up above.
    setLoading(loading);
    setCurrentIndex(currentIndex);
}

void ProcessLayoutHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    showCurrent();
}

// The timer is tied to the header, so a header destroyed before it fires drops the call. Calls
// that pile up do no harm, as each one measures afresh.
void ProcessLayoutHeader::showCurrent()
{
    // Once laid out. When the names do not all fit, the other steps show their number only, so
    // that no name is cut at the edge; the shown step keeps its name and comes into view.
    QTimer::singleShot(0, this, [this] {
        const ProcessFormLook &look = processFormLook();
        int whole = 2 * look.badgeGap;
        // Names hidden by an earlier pass are shown again first, since a hidden name adds nothing
        // to its tab's size hint and a compact header would never open up again. For example, with
        // badgeGap 6, gridGap 10 and three tabs 100 wide, the whole is 12 + 3 * 110 = 342, which
        // is compact in a room of 300.
        for (TabItem *tab : std::as_const(m_tabs)) {
            tab->name()->show();
            whole += tab->sizeHint().width() + look.gridGap;
        }
        const int room = m_scroll->viewport()->width();
        const bool compact = whole > room;
        // The shown step's name takes what the other tabs, down to their number, leave; a
        // longer name ends in an ellipsis rather than at the header's edge.
        int others = 2 * look.badgeGap;
        // Continuing that example with badges 24 wide, a minimum tab width of 44 and the middle
        // step shown: 12 + 44 + 30 + 44, plus two gaps of 10, makes 150, which leaves the shown
        // name at most 150.
        for (TabItem *tab : std::as_const(m_tabs)) {
            tab->name()->setVisible(!compact || tab->index() == m_current);
            tab->setToolTip(tab->name()->text());
            const int badge = tab->badge()->sizeHint().width();
            others += tab->index() == m_current ? badge + look.badgeGap
                                                : qMax(tab->minimumWidth(), badge);
        }
        others += look.gridGap * qMax(0, int(m_tabs.size()) - 1);
        for (TabItem *tab : std::as_const(m_tabs)) {
            const bool capped = compact && tab->index() == m_current;
            // The maximum is set on each tab so that a cap from an earlier pass is lifted when the
            // step changes or the room grows. In a very narrow header the cap stops at 0 instead
            // of going negative.
            tab->name()->setMaximumWidth(capped ? qMax(0, room - others) : QWIDGETSIZE_MAX);
        }
        // The tabs' widths have just changed, so the bar is resized before the scroll position is
        // worked out from them.
        m_bar->adjustSize();
        for (TabItem *tab : std::as_const(m_tabs))
            if (tab->index() == m_current)
                m_scroll->ensureWidgetVisible(tab, 0, 0);
    });
}

int ProcessLayoutHeader::preferredHeight()
{
    return processFormLook().headerHeight;
}

void ProcessLayoutHeader::setLoading(bool loading)
{
    m_loading = loading;
    // The attribute also shuts out the bar's children, so no tab can be tapped while loading. The
    // back button stands outside the bar and keeps working.
    m_bar->setAttribute(Qt::WA_TransparentForMouseEvents, loading);
}

void ProcessLayoutHeader::setCurrentIndex(int index)
{
    m_current = index;
    // Only queues the measuring, which therefore runs after the underlines below are set and reads
    // m_current as it is then.
    showCurrent();
    for (TabItem *tab : std::as_const(m_tabs)) {
        QFont font = tab->name()->font();
        font.setUnderline(tab->index() == index);
        tab->name()->setFont(font);
    }
}

// Takes ownership of the children in both cases: they are placed in the footer, or deleted when it
// is loading. The caller must not use its pointers to them after passing loading as true.
ProcessLayoutFooter::ProcessLayoutFooter(QList<QWidget *> children, bool loading, bool vertical,
                                         QWidget *parent)
    : QWidget(parent)
{
    const ProcessFormLook &look = processFormLook();
    setObjectName(QStringLiteral("formFooter"));
    setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(look.gridMargin, look.footerTop, look.gridMargin, look.gridMargin);
    if (loading) {
        m_spinner = new BusyIndicator(look.touchTarget, this);
        outer->addWidget(m_spinner, 0, Qt::AlignCenter);
        qDeleteAll(children);
        return;
    }
    // The casts give both branches one type, without which the conditional expression would not
    // compile.
    QBoxLayout *layout = vertical ? static_cast<QBoxLayout *>(new QVBoxLayout)
                                  : static_cast<QBoxLayout *>(new QHBoxLayout);
    outer->addLayout(layout);
    // In a row a stretch stands before, between and after the views: two views give stretch, view,
    // stretch, view, stretch. A column gets none.
    if (!vertical)
        layout->addStretch();
    for (QWidget *child : std::as_const(children)) {
        child->setParent(this);
        // In a column every view spans the width; in a row the views take the larger share of
        // the room, so that a long label is not cut while the gaps grow.
        layout->addWidget(child, vertical ? 0 : 2);
        if (!vertical)
            layout->addStretch();
    }
}

} // namespace tarvik
