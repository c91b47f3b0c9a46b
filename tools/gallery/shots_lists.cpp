// Paged list with its toolbar, info cards, placeholders, buttons, tiles, busy layer and avatars.

#include "gallery.h"

#include "components/core/tarvik_icons.h"
#include "components/shared/avatar.h"
#include "components/shared/buttons.h"
#include "components/shared/info_card.h"
#include "components/shared/paginated_list_view.h"
#include "components/shared/placeholders.h"
#include "components/shared/progress.h"
#include "components/shared/tiles.h"
#include "components/shared/toolbar.h"
#include "core/async.h"
#include "core/translation_service.h"
#include "theme/theme.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace tarvik::gallery {

namespace shots_lists {
namespace {

// Server data in the look's language; interface texts go through uiText.
QString sample(const Shot &shot, const char *french, const char *arabic)
{
    return QString::fromUtf8(shot.look().language == u"ar" ? arabic : french);
}

// Turns an icon's name into its character. The character means something in the TarvikIcons font
// alone, so whoever draws it must set that font.
QChar glyph(const char *name)
{
    return TarvikIcons::getIconData(QLatin1String(name));
}

// The icon is drawn as text, which is why the button gets the icon font. The minimum size keeps
// the touch target even though the glyph is just 20 pixels high.
QToolButton *glyphButton(const char *name)
{
    auto *button = new QToolButton;
    QFont font(TarvikIcons::fontFamily());
    font.setPixelSize(20);
    button->setFont(font);
    button->setText(QString(glyph(name)));
    button->setAutoRaise(true);
    button->setMinimumSize(theme().touchTarget, theme().touchTarget);
    return button;
}

// Back points to the side where a line starts: left normally, right when the layout runs right to
// left. The direction is read once, when the button is made, so the layout direction must be set
// before.
QWidget *backArrow()
{
    const bool rtl = QGuiApplication::layoutDirection() == Qt::RightToLeft;
    return glyphButton(rtl ? "icon-fleche-droite" : "icon-fleche-gauche");
}

// A page with a margin, its widgets in a column from the top.
struct Column
{
    // The layout belongs to the page, and this struct deletes neither: the caller hands the page
    // to the shot.
    Column()
    {
        page = new QWidget;
        layout = new QVBoxLayout(page);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(12);
    }
    // To be called once, after the last widget: the stretch takes the free height and keeps the
    // widgets at the top. Anything added later would land under it.
    void finish() { layout->addStretch(1); }

    QWidget *page;
    QVBoxLayout *layout;
};

// The index tells the cards apart: 3 gives a name ending in 3 and the code P-1203. In both rows
// the texts have flex 65 and 35, so they share the width in the same proportions. The first row
// also carries an icon, which has no flex set.
InfoCard *equipmentCard(const Shot &shot, int index)
{
    const ThemeData &t = *shot.look().theme;
    const InfoItem name{.label = sample(shot, "Équipement", "المعدات"),
                        .value = sample(shot, "Pompe de relevage", "مضخة الرفع")
                                + QStringLiteral(" %1").arg(index),
                        .flex = 65};
    const InfoItem code{.label = sample(shot, "Code", "الرمز"),
                        .value = QStringLiteral("P-%1").arg(1200 + index),
                        .flex = 35};
    const InfoItem place{.label = sample(shot, "Localisation", "الموقع"),
                         .value = sample(shot, "Bâtiment B, niveau 2, local technique",
                                         "المبنى ب، الطابق 2، الغرفة التقنية"),
                         .flex = 65};
    // The one value with a colour of its own: the theme's error colour marks the breakdown.
    const InfoItem state{.label = sample(shot, "Statut", "الحالة"),
                         .value = sample(shot, "En panne", "معطل"),
                         .valueStyle = InfoTextStyle{.colour = t.error},
                         .flex = 35};
    const InfoItem pin{.kind = QStringLiteral("icon"), .icon = glyph("icon-loupe")};
    return new InfoCard({InfoGroup{{name, code, pin}}, InfoGroup{{place, state}}});
}

// Captures the list twice: at the top under its toolbar, then at the bottom while the next page is
// loading. The loading has to last for as long as the second capture takes, which is what the gate
// is for.
bool pagedList(Shot &shot)
{
    bool ok = true;
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new Toolbar({.leading = backArrow(),
                                   .trailing = glyphButton("icon-loupe"),
                                   .hint = uiText(u"Rechercher"),
                                   .onSearch = [](const QString &) {
                                   }}));
    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    // The list shows on the page's own background.
    area->setStyleSheet(QStringLiteral("QScrollArea, QWidget#qt_scrollarea_viewport "
                                       "{ background: transparent; }"));
    auto *rows = new QWidget;
    auto *rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(16, 16, 16, 0);
    rowsLayout->setSpacing(12);
    // Six cards, P-1201 to P-1206, make the content tall, so that there is a bottom to scroll to.
    for (int i = 1; i <= 6; ++i)
        rowsLayout->addWidget(equipmentCard(shot, i));
    // The page that loads never arrives before the shot ends; the gate's end lets it finish.
    auto gate = std::make_shared<QObject>();
    // The loader holds the gate weakly, so it does not keep it alive. The inner coroutine takes
    // the gate as a parameter and not as a capture: parameters are copied into the coroutine's
    // frame, while the lambda object is gone once the call returns.
    Paginator::PageLoader loader = [weak = std::weak_ptr<QObject>(gate)](int) {
        return [](std::shared_ptr<QObject> g) -> QCoro::Task<void> {
            // An empty object name means the gate is closed. If the gate no longer exists or
            // already has a name, the load ends at once instead of waiting for a signal that would
            // not come.
            if (g && g->objectName().isEmpty())
                co_await nextSignal(g.get(), &QObject::objectNameChanged);
        }(weak.lock());
    };
    // The list is given the scroll bar of the area that will contain it, so the area has to exist
    // first.
    auto *list = new PaginatedListView(*area->verticalScrollBar(), loader, 1, 120, rows);
    area->setWidget(list);
    column->addWidget(area, 1);
    shot.setPage(page);
    ok &= shot.capture(QStringLiteral("lists-toolbar"));
    // Reaching the bottom is what asks for the next page. The content may grow while the loop
    // runs, so the maximum is read again after the wait; otherwise the second capture could stop
    // short of the loading row.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    Shot::settle(100);
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    ok &= shot.capture(QStringLiteral("lists-loading"));
    // Naming the object emits objectNameChanged, which wakes the waiting load. The short wait lets
    // it finish before this function returns, so no load is left hanging for the next shot.
    gate->setObjectName(QStringLiteral("open"));
    Shot::settle(20);
    return ok;
}

// Shows three forms of the card: two rows of texts, a single row shared equally with an icon at
// its end, and the icon on its own.
bool infoCards(Shot &shot)
{
    Column c;
    c.layout->addWidget(equipmentCard(shot, 1));
    const InfoItem a{.label = sample(shot, "Date de début", "تاريخ البدء"),
                     .value = QStringLiteral("12/03/2026"),
                     .flex = 50};
    const InfoItem b{.label = sample(shot, "Responsable", "المسؤول"),
                     .value = sample(shot, "Claire Fontaine", "ليلى حداد"),
                     .flex = 50};
    // Used twice below, at the end of a row of texts and then alone in its card.
    const InfoItem lock{.kind = QStringLiteral("icon"), .icon = glyph("icon-valider")};
    c.layout->addWidget(new InfoCard({InfoGroup{{a, b, lock}}}));
    // A card without rows: white and without margin.
    c.layout->addWidget(new InfoCard({InfoGroup{{lock}}}));
    c.finish();
    shot.setPage(c.page);
    return shot.capture(QStringLiteral("lists-info-cards"));
}

bool placeholders(Shot &shot)
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    // This placeholder and the stretch at the end both have factor 1, so they share the free
    // height; the others keep the height they ask for.
    column->addWidget(new NoneItem, 1);
    column->addWidget(new NoneItemText);
    column->addSpacing(24);
    column->addWidget(new DataNotAvailable);
    column->addSpacing(24);
    column->addWidget(new ScreenComingLater);
    column->addStretch(1);
    shot.setPage(page);
    return shot.capture(QStringLiteral("lists-placeholders"));
}

// Shows the button kinds in pairs, then the cases that strain the layout: a glyph before the label
// and a label too long for its width.
bool buttons(Shot &shot)
{
    Column c;
    // Every button gets this empty handler, the disabled ones too, so their look comes from the
    // disabled flag and not from a missing handler.
    const auto none = [] {
    };
    auto *grid = new QGridLayout;
    grid->setSpacing(12);
    // Two columns must fit in a narrow shot: 170 + 12 + 170 makes 352, and the page margins of 16
    // on each side bring it to 384.
    const int w = shot.wide() ? 200 : 170;
    grid->addWidget(new ValidateButton({.label = uiText(u"Valider"),
                                        .width = w,
                                        .height = theme().touchTarget,
                                        .onPressed = none}),
                    0, 0);
    grid->addWidget(new ValidateButton({.label = uiText(u"Valider"),
                                        .width = w,
                                        .height = theme().touchTarget,
                                        .disabled = true,
                                        .onPressed = none}),
                    0, 1);
    grid->addWidget(new CancelButton({.label = uiText(u"Annuler"), .width = w, .onPressed = none}),
                    1, 0);
    grid->addWidget(
            new ReturnButton(
                    {.label = sample(shot, "Retour", "رجوع"), .width = w, .onPressed = none}),
            1, 1);
    grid->addWidget(new SaveButton({.label = uiText(u"Enregistrer"), .onPressed = none}), 2, 0);
    grid->addWidget(
            new SaveButton({.label = uiText(u"Enregistrer"), .disabled = true, .onPressed = none}),
            2, 1);
    grid->addWidget(
            new IncidentButton(
                    {.label = sample(shot, "Incident", "حادث"), .width = w, .onPressed = none}),
            3, 0);
    // The same kind of button as the one above it, with its colours, weight and icon overridden,
    // so the two can be compared in one column.
    grid->addWidget(new ReturnButton({.label = sample(shot, "Retour", "رجوع"),
                                      .width = w,
                                      .onPressed = none,
                                      .textColour = shot.look().theme->onPrimary,
                                      .background = shot.look().theme->secondary,
                                      .fontWeight = 700,
                                      .hideIcon = true}),
                    3, 1);
    // The third column is empty and takes the spare width, which keeps the two columns of buttons
    // together at the start side.
    grid->setColumnStretch(2, 1);
    c.layout->addLayout(grid);
    c.layout->addWidget(
            new BaseButton({.label = sample(shot, "Glyphe avant le libellé", "الرمز قبل النص"),
                            .icon = glyph("icon-valider"),
                            .height = theme().touchTarget,
                            .onPressed = none,
                            .iconPosition = QStringLiteral("left")}));
    // The label is far longer than the width w allows on one line, which shows how the button
    // copes with it next to an icon.
    c.layout->addWidget(new BaseButton(
            {.label = sample(shot,
                             "Valider l'intervention, clore la demande et notifier le "
                             "responsable du site",
                             "تأكيد التدخل وإغلاق الطلب وإبلاغ مسؤول الموقع وفريق الصيانة"),
             .icon = glyph("icon-valider"),
             .width = w,
             .height = theme().touchTarget,
             .onPressed = none}));
    auto *outline = new QHBoxLayout;
    outline->setSpacing(12);
    // Upper case is applied here, to the translated text; Arabic has no case and comes out
    // unchanged.
    outline->addWidget(new OutlineButton(uiText(u"Annuler").toUpper(), glyph("icon-annuler"),
                                         shot.look().theme->error, none));
    outline->addWidget(new OutlineButton(uiText(u"Valider").toUpper(), glyph("icon-valider"),
                                         shot.look().theme->positive, none));
    outline->addStretch(1);
    c.layout->addLayout(outline);
    c.finish();
    shot.setPage(c.page);
    return shot.capture(QStringLiteral("lists-buttons"));
}

// Shows check boxes, then radio choices, in their normal, disabled and long-label forms. The
// spacing is cut from Column's 12 to 4 so that the tiles read as lists, with a wider gap between
// the two groups.
bool tiles(Shot &shot)
{
    Column c;
    c.layout->setSpacing(4);
    // The handler ignores the change, so a tile shows the value it was built with.
    const auto ignore = [](bool) {
    };
    c.layout->addWidget(new CheckboxTile(
            {.label = sample(shot, "Conforme", "مطابق"), .value = true, .onChanged = ignore}));
    c.layout->addWidget(new CheckboxTile(
            {.label = sample(shot, "Non conforme", "غير مطابق"), .onChanged = ignore}));
    // Both checked and disabled, to show that a locked tile still tells its value.
    c.layout->addWidget(new CheckboxTile({.label = sample(shot, "Verrouillé", "مقفل"),
                                          .value = true,
                                          .disabled = true,
                                          .onChanged = ignore}));
    c.layout->addWidget(new CheckboxTile(
            {.label = sample(shot,
                             "Consignation électrique vérifiée par le chargé de travaux et "
                             "affichée sur le tableau",
                             "تم التحقق من العزل الكهربائي من قبل مسؤول الأعمال وعرضه على "
                             "اللوحة الرئيسية"),
             .value = true,
             .onChanged = ignore,
             .activeColour = shot.look().theme->secondary}));
    c.layout->addSpacing(12);
    const auto pick = [](const int &) {
    };
    // The choice held by the group is 2, so the tile with value 2 is the selected one, and 1, 3
    // and 4 are not.
    const std::optional<int> group = 2;
    c.layout->addWidget(new RadioTile<int>({.value = 1,
                                            .label = sample(shot, "Matin", "صباحا"),
                                            .groupValue = group,
                                            .onChanged = pick}));
    c.layout->addWidget(new RadioTile<int>({.value = 2,
                                            .label = sample(shot, "Après-midi", "بعد الظهر"),
                                            .groupValue = group,
                                            .onChanged = pick}));
    // Disabled while another choice is selected, so this shows the locked and unselected look.
    c.layout->addWidget(new RadioTile<int>({.value = 3,
                                            .label = sample(shot, "Nuit", "ليلا"),
                                            .groupValue = group,
                                            .disabled = true,
                                            .onChanged = pick}));
    // A label of several lines, to show how the text wraps beside the radio mark.
    c.layout->addWidget(new RadioTile<int>(
            {.value = 4,
             .label = sample(shot,
                             "Astreinte de week-end, avec intervention possible sur les "
                             "trois sites de la zone nord et rappel du responsable en cas "
                             "d'alarme majeure sur l'un des postes de relevage",
                             "مناوبة نهاية الأسبوع مع إمكانية التدخل في المواقع الثلاثة "
                             "للمنطقة الشمالية واستدعاء المسؤول في حالة إنذار كبير في إحدى "
                             "محطات الرفع أو في حالة انقطاع التيار الكهربائي"),
             .groupValue = group,
             .onChanged = pick}));
    c.finish();
    shot.setPage(c.page);
    return shot.capture(QStringLiteral("lists-tiles"));
}

// Takes two pictures of one page, first plain, then with the busy layer over it. The order
// matters, as the layer is not removed before the function returns.
bool avatarsAndProgress(Shot &shot)
{
    bool ok = true;
    const ThemeData &t = *shot.look().theme;
    Column c;
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new Avatar(t.primary, QStringLiteral("M")));
    row->addWidget(new Avatar(t.secondary, sample(shot, "CF", "لح")));
    row->addWidget(new Avatar(t.noticeSuccess, QStringLiteral("A")));
    row->addWidget(new Avatar(t.error, QStringLiteral("Z")));
    // No initials at all, the case of a user without a name.
    row->addWidget(new Avatar(t.neutralButton, QString()));
    row->addStretch(1);
    c.layout->addLayout(row);
    // The card and the button give the busy layer some content to cover in the second picture.
    c.layout->addWidget(equipmentCard(shot, 3));
    c.layout->addWidget(new ValidateButton({.label = uiText(u"Valider"),
                                            .width = 200,
                                            .height = theme().touchTarget,
                                            .onPressed = [] {
                                            }}));
    c.finish();
    shot.setPage(c.page);
    ok &= shot.capture(QStringLiteral("lists-avatars"));
    (new Progress(c.page))->show();
    ok &= shot.capture(QStringLiteral("lists-progress"));
    return ok;
}

// These objects are initialised in the order they are written, and the numbers in the names follow
// that same order. A new shot needs its own entry here as well as its function.
const Registrar a("lists-1-paged", pagedList);
const Registrar b("lists-2-info-cards", infoCards);
const Registrar c("lists-3-placeholders", placeholders);
const Registrar d("lists-4-buttons", buttons);
const Registrar e("lists-5-tiles", tiles);
const Registrar f("lists-6-avatars-progress", avatarsAndProgress);

} // namespace
} // namespace shots_lists

} // namespace tarvik::gallery
