// Text fields, pickers, picker sheets and the titled dialogs.

#include "gallery.h"

#include "components/inputs/base_input.h"
#include "components/inputs/input_style.h"
#include "components/inputs/pickers.h"
#include "components/inputs/text_controller.h"
#include "components/inputs/text_fields.h"
#include "components/sheets/action_sheet.h"
#include "components/sheets/autocomplete_sheet.h"
#include "components/sheets/bottom_sheet.h"
#include "core/notify.h"
#include "core/translation_service.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik::gallery {

namespace shots_sheets {
namespace {

// Captures the text fields, pickers, action sheets and titled dialogs, each state under its own
// shot name. The shot functions build a page with formPage, fill its column, hand the page to the
// shot and only then open a sheet, dialog or picker over it. Captures are combined into one
// result, so the return value covers the whole sequence. The equipment names serve both the search
// list of the fields page and the results view of the sheets page. The constants at the end
// register the functions by name.
const QStringList &equipments()
{
    static const QStringList names{QStringLiteral("Pompe P-101"),
                                   QStringLiteral("Pompe P-102 (secours)"),
                                   QStringLiteral("Vanne V-12"),
                                   QStringLiteral("Moteur M-3"),
                                   QStringLiteral("Compresseur C-7"),
                                   QStringLiteral("Échangeur E-2"),
                                   QStringLiteral("Tour de refroidissement T-1")};
    return names;
}

// A page with the fields one under the other, as a form lays them out.
QWidget *formPage(QVBoxLayout *&column)
{
    // The page owns the column as its layout, and column is an output parameter for the caller to
    // fill. Widgets may be created without a parent, because adding them to the layout gives them
    // to the page.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    // Lets the style sheet paint the page's background; the object name above is what a style rule
    // can select it by.
    page->setAttribute(Qt::WA_StyledBackground);
    column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    return page;
}

// The caller's result view: it filters the names itself, as every picker does.
QWidget *results(const QString &search, QWidget *parent)
{
    auto *list = new QWidget(parent);
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(20, 0, 20, 20);
    // The match ignores case but not accents: "pompe" keeps the two pumps, while "echangeur" would
    // not find "Échangeur E-2". An empty search keeps all seven names.
    for (const QString &name : equipments()) {
        if (!name.contains(search, Qt::CaseInsensitive))
            continue;
        auto *item = new QLabel(name, list);
        item->setMinimumHeight(36);
        column->addWidget(item);
    }
    // Takes the leftover height, so a short result list stays at the top instead of spreading out.
    column->addStretch(1);
    return list;
}

bool fields(Shot &shot)
{
    QVBoxLayout *column = nullptr;
    QWidget *page = formPage(column);

    auto *name = new BaseInput;
    name->setLabel(uiText(u"Nom"));
    name->setHint(uiText(u"Rechercher"));
    column->addWidget(name);

    auto *quantity = new BaseInput;
    quantity->setLabel(uiText(u"Quantité"));
    quantity->controller()->setText(QStringLiteral("12,5"));
    quantity->setSuffixText(QStringLiteral("kg"));
    quantity->setKeyboard(BaseInput::Keyboard::SignedDecimal);
    column->addWidget(quantity);

    auto *required = new BaseInput;
    required->setLabel(uiText(u"Équipement"));
    required->setValid(false);
    // The validator returns the message to show, or a null string when the text is acceptable.
    // This field is never given a text, so the call to validate() below gets "Obligatoire".
    required->setValidator([](const QString &text) {
        return text.isEmpty() ? uiText(u"Obligatoire") : QString();
    });
    required->validate();
    column->addWidget(required);

    auto *longText = new BaseInput;
    longText->setLabel(uiText(u"Commentaire"));
    longText->controller()->setText(
            QStringLiteral("Remplacement du joint de la pompe P-101 après la fuite constatée "
                           "lors de la ronde du matin, côté aspiration"));
    column->addWidget(longText);

    auto *area = new InputArea;
    area->setLabel(uiText(u"Commentaire"));
    area->setMinLines(3);
    column->addWidget(area);

    auto *date = new BaseDatePicker;
    date->setLabel(uiText(u"Date de début"));
    // The picker's value is a date with a time, so the plain date becomes the first moment of 20
    // March.
    date->setValue(QDate(2024, 3, 20).startOfDay());
    auto *disabled = new BaseDatePicker;
    disabled->setLabel(uiText(u"Date de fin"));
    disabled->setDisabled(true);
    // The value is optional; nullopt shows the disabled picker with no date chosen.
    disabled->setValue(std::nullopt);
    auto *time = new BaseTimePicker;
    time->setLabel(uiText(u"Heure"));
    time->setValue(TimeOfDay{7, 5});
    // The same three pickers share one row on a wide shot and stack in the page's column on a
    // narrow one, which is why the narrow page is given a height of its own below.
    if (shot.wide()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(16);
        row->addWidget(date);
        row->addWidget(disabled);
        row->addWidget(time);
        column->addLayout(row);
    } else {
        column->addWidget(date);
        column->addWidget(disabled);
        column->addWidget(time);
    }

    // The list is one label with a name per line. It is fixed text, so typing in the search field
    // does not by itself shorten it here.
    auto *list = new QLabel(equipments().join(u'\n'));
    list->setAlignment(Qt::AlignTop | Qt::AlignLeading);
    auto *search = new SearchWrapper(list);
    column->addWidget(search, 1);
    shot.setPage(page, shot.wide() ? 0 : 1100);
    search->searchField()->controller()->setText(QStringLiteral("pompe"));
    // Shown explicitly, so that the shot has the button however the wrapper reacts to a text set
    // through the controller.
    search->clearButton()->show();
    return shot.capture(QStringLiteral("inputs"));
}

bool sheets(Shot &shot)
{
    // The results are joined with &=, which does not short-circuit: a failed capture makes the
    // function return false, but the following shots are still taken.
    bool ok = true;
    QVBoxLayout *column = nullptr;
    QWidget *page = formPage(column);
    auto *single = new ActionSheet;
    single->setLabel(uiText(u"Équipement"));
    single->controller()->setText(QStringLiteral("Pompe P-101"));
    // The content is given as a function, and the sheet in turn receives results as a function, to
    // be called with the search text.
    single->setContent([](QWidget *) {
        auto *content = new AutocompleteSheet(&results);
        return content;
    });
    column->addWidget(single);

    auto *empty = new ActionSheet;
    empty->setLabel(uiText(u"Équipement"));
    empty->setValid(false);
    column->addWidget(empty);

    auto *multiple = new ActionSheet;
    multiple->setLabel(uiText(u"Sites"));
    multiple->setMultiple(true);
    multiple->setPrefix(
            [](QWidget *parent) { return new KitGlyph(KitGlyph::Shape::Cancel, "muted", parent); });
    multiple->setSelectedNodes({{QStringLiteral("1"), QStringLiteral("Atelier nord")},
                                {QStringLiteral("2"), QStringLiteral("Magasin central")},
                                {QStringLiteral("3"), QStringLiteral("Station de pompage")},
                                {QStringLiteral("4"), QStringLiteral("Chaufferie")}});
    column->addWidget(multiple);
    column->addStretch(1);
    shot.setPage(page);
    ok &= shot.capture(QStringLiteral("sheet-fields"));

    single->open();
    Shot::settle(400);
    // The content is looked up inside the opened sheet, so open() has to come first. If it is not
    // found, the search stays empty and the shot is taken all the same.
    if (auto *search = single->sheet()->findChild<AutocompleteSheet *>())
        search->controller()->setText(QStringLiteral("pompe"));
    ok &= shot.capture(QStringLiteral("sheet-open"));
    return ok;
}

DialogContent question(QStringView french)
{
    // Translated here and captured by value: the returned function keeps its own copy and can run
    // after the view passed in is gone.
    const QString text = uiText(french);
    return [text](QWidget *parent) {
        auto *label = new QLabel(text, parent);
        label->setWordWrap(true);
        return label;
    };
}

bool dialogs(Shot &shot)
{
    bool ok = true;
    QVBoxLayout *column = nullptr;
    QWidget *page = formPage(column);
    column->addStretch(1);
    shot.setPage(page);

    shot.notify().showTitledConfirmDialog(
            {uiKey(u"Dupliquer").toString(), uiKey(u"Dupliquer").toString(),
             question(u"Voulez-vous dupliquer ce processus ?"), QMargins(), QMargins()},
            [] {});
    ok &= shot.capture(QStringLiteral("dialog-confirm"));
    // The button is found by its object name and clicked to close this dialog before the next one
    // opens. The action behind it is empty, so confirming does nothing else.
    QPushButton *confirm = shot.window().findChild<QPushButton *>(QStringLiteral("confirmButton"));
    if (confirm)
        confirm->click();

    ActionDialog remove;
    remove.actionLabel = uiKey(u"Supprimer").toString();
    remove.content = question(u"Voulez-vous vraiment supprimer cet élément ?");
    shot.notify().showActionDialog(remove, [] {});
    ok &= shot.capture(QStringLiteral("dialog-action"));
    if (auto *cancel = shot.window().findChild<QPushButton *>(QStringLiteral("actionCancelButton")))
        cancel->click();

    // Starts from a copy of the previous dialog, so the deletion question stays while the header,
    // icon, look and label change. It is left open, since no shot follows it.
    ActionDialog bare = remove;
    bare.hideHeader = true;
    bare.hideBtnActionIcon = true;
    bare.look = ActionLook::Plain;
    bare.actionLabel = uiKey(u"Valider").toString();
    shot.notify().showActionDialog(bare, [] {});
    ok &= shot.capture(QStringLiteral("dialog-action-bare"));
    return ok;
}

bool pickers(Shot &shot)
{
    bool ok = true;
    QVBoxLayout *column = nullptr;
    QWidget *page = formPage(column);
    auto *date = new BaseDatePicker;
    date->setLabel(uiText(u"Date de début"));
    // The first date lies ten days before the value, so the March page has both days before the
    // limit (1 to 9) and days from it on.
    date->setFirstDate(QDate(2024, 3, 10));
    date->setValue(QDate(2024, 3, 20).startOfDay());
    column->addWidget(date);
    auto *time = new BaseTimePicker;
    time->setLabel(uiText(u"Heure"));
    time->setValue(TimeOfDay{7, 5});
    column->addWidget(time);
    column->addStretch(1);
    shot.setPage(page);

    date->openPicker();
    ok &= shot.capture(QStringLiteral("picker-date"));
    // Removes the date picker's layer so that it does not appear behind the time picker.
    // deleteLater() only acts once events are processed, hence the settle() before the next picker
    // opens.
    for (QWidget *layer : shot.window().findChildren<QWidget *>(QStringLiteral("dialogBarrier")))
        layer->deleteLater();
    Shot::settle();
    time->openPicker();
    ok &= shot.capture(QStringLiteral("picker-time"));
    return ok;
}

// These constants are built during static initialisation, so no other code here has to call the
// functions. The unnamed namespace keeps the short names local, and the other shot files can reuse
// them.
const Registrar a("sheets-1-inputs", fields);
const Registrar b("sheets-2-action-sheets", sheets);
const Registrar c("sheets-3-dialogs", dialogs);
const Registrar d("sheets-4-pickers", pickers);

} // namespace
} // namespace shots_sheets

} // namespace tarvik::gallery
