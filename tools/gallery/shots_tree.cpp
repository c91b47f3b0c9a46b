// Trees: the tree view in single and multiple choice, the equipment field with its sheet open and
// searched, and the tree fields in their states.

#include "gallery.h"

#include "components/inputs/base_input.h"
#include "components/inputs/text_controller.h"
#include "components/tree/tree_fields.h"
#include "core/translation_service.h"
#include "theme/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tarvik::gallery {

namespace shots_tree {
namespace {

// Copies the id into idx as well, so a list written in rising id order also has rising idx values.
// The name is decoded as UTF-8 because the samples hold accents, dashes and typographic
// apostrophes.
Equipment eq(qint64 id, const char *name, std::optional<qint64> parent, bool completed = false)
{
    Equipment e;
    e.id = id;
    e.name = QString::fromUtf8(name);
    e.parentId = parent;
    e.idx = id;
    e.completed = completed;
    return e;
}

// Two roots, 1 and 7, with the deepest branch running 1 > 2 > 3 > 4 or 5. Parents are linked by id
// alone, and the shots below select 4, 5 and 8 by number, so renumbering an entry means changing
// its children and those selections too.
QList<Equipment> plant()
{
    return {eq(1, "Usine de Lyon", std::nullopt),
            eq(2, "Bâtiment A – production", 1),
            eq(3, "Ligne d’embouteillage 1", 2),
            eq(4, "Pompe doseuse P-101", 3, true),
            eq(5, "Compresseur d’air principal avec sécheur frigorifique intégré", 3),
            eq(6, "Atelier de maintenance", 1, true),
            eq(7, "Site de Grenoble", std::nullopt),
            eq(8, "Chaufferie", 7)};
}

// Family 1 has one child, 2, while 3 is a root without children, so both a nested and a flat entry
// are on hand for the shots that select 2 and 3.
QList<ArticleFamily> families()
{
    const auto family = [](qint64 id, const char *name, std::optional<qint64> parent) {
        ArticleFamily f;
        f.id = id;
        f.name = QString::fromUtf8(name);
        f.parentId = parent;
        return f;
    };
    return {family(1, "Robinetterie", std::nullopt), family(2, "Vannes à bille", 1),
            family(3, "Roulements", std::nullopt)};
}

// Hands back two things: the page as the result and its layout through the reference, overwriting
// whatever pointer the caller held. The page owns the layout but has no parent itself until the
// caller passes it on to setPage().
QWidget *page(QVBoxLayout *&layout)
{
    auto *p = new QWidget;
    p->setObjectName(QStringLiteral("page"));
    layout = new QVBoxLayout(p);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    return p;
}

// Dereferences the look's theme without a check, so a look must carry one before any of these
// shots runs.
const ThemeData &themeOf(const Shot &shot)
{
    return *shot.look().theme;
}

bool treeView(Shot &shot)
{
    // Results are gathered with &=, which still evaluates its right side after a failure: one
    // failed capture makes the shot return false but the later pictures are still taken.
    bool ok = true;
    const ThemeData &t = themeOf(shot);
    QVBoxLayout *layout = nullptr;
    QWidget *single = page(layout);
    // The selection is the string "4", not a number: the bare picker is given string keys here,
    // whereas the Tree fields further down are given numeric ids.
    layout->addWidget(new TreePicker(equipment::buildTree(plant(), t), Value(QStringLiteral("4")),
                                     {.parentSelectable = true, .indent = 30}, t));
    shot.setPage(single);
    Shot::settle(400);
    ok &= shot.capture(QStringLiteral("tree-single"));

    // This call points layout at the new page, so the second picker lands there and not on the
    // page already captured.
    QWidget *multiple = page(layout);
    // The two selected entries sit under different roots: 4 below 1 and 8 below 7.
    layout->addWidget(
            new TreePicker(equipment::buildTree(plant(), t),
                           Value(ValueList{Value(QStringLiteral("4")), Value(QStringLiteral("8"))}),
                           {.isMultiple = true, .parentSelectable = true, .indent = 8}, t));
    shot.setPage(multiple);
    Shot::settle(400);
    ok &= shot.capture(QStringLiteral("tree-multiple"));
    return ok;
}

// Takes one field through three states in a fixed order: sheet open, search with a match, search
// without one. Each picture builds on the state left by the one before.
bool picker(Shot &shot)
{
    bool ok = true;
    const ThemeData &t = themeOf(shot);
    QVBoxLayout *layout = nullptr;
    QWidget *p = page(layout);
    auto *field = new Tree(plant(), Value(4), std::nullopt,
                           {.label = uiText(u"Équipement"), .name = QStringLiteral("equipment")},
                           nullptr, t);
    layout->addWidget(field);
    layout->addStretch(1);
    shot.setPage(p);
    // The sheet is opened only once the field is part of the shown page.
    field->field()->openSheet();
    Shot::settle(400);
    ok &= shot.capture(QStringLiteral("picker-open"));
    // The search field is asked for again before each query and may be null. In that case the
    // typing is skipped and the capture still happens. Of the plant's names, only entry 5 contains
    // "compresseur".
    if (BaseInput *search = field->searchField())
        search->controller()->setText(QStringLiteral("compresseur"));
    Shot::settle(400);
    ok &= shot.capture(QStringLiteral("picker-search"));
    // setText() replaces the former query, and "zzz" occurs in no name of the plant.
    if (BaseInput *search = field->searchField())
        search->controller()->setText(QStringLiteral("zzz"));
    Shot::settle(300);
    ok &= shot.capture(QStringLiteral("picker-search-empty"));
    return ok;
}

// Puts five fields on one page for a single picture: one choice, several choices, a failed
// validation, several families and a read-only family.
bool fields(Shot &shot)
{
    const ThemeData &t = themeOf(shot);
    QVBoxLayout *layout = nullptr;
    QWidget *p = page(layout);
    layout->addWidget(new Tree(plant(), Value(5), std::nullopt,
                               {.label = uiText(u"Équipement"), .name = QStringLiteral("one")},
                               nullptr, t));
    // The prefix is a function that builds a new label on each call, so no widget is shared
    // between calls.
    layout->addWidget(new Tree(plant(), Value(ValueList{Value(4), Value(8)}), std::nullopt,
                               {.label = uiText(u"Code article"),
                                .name = QStringLiteral("many"),
                                .isMultiple = true,
                                .prefix = [] { return new QLabel(QStringLiteral("×")); },
                                .indent = 8},
                               nullptr, t));
    auto *required = new Tree(plant(), Value(), std::nullopt,
                              {.label = uiText(u"Équipement"),
                               .name = QStringLiteral("required"),
                               .validator =
                                       [](const Value &v) {
                                           // An empty string stands for a valid value. Value() is
                                           // null and gives the message, while a value such as
                                           // Value(5) would give QString().
                                           return v.isNull() ? uiText(u"Ce champ est obligatoire")
                                                             : QString();
                                       }},
                              nullptr, t);
    layout->addWidget(required);
    // Nobody edits this field during the shot, so its validator is run by hand to bring up the
    // message for the null value.
    required->field()->validate();
    layout->addWidget(new article_family_tree::TreeView(families(),
                                                        Value(ValueList{Value(2), Value(3)}),
                                                        {.label = uiText(u"Famille d’article"),
                                                         .name = QStringLiteral("family"),
                                                         .isMultiple = true},
                                                        t));
    layout->addWidget(new article_family_tree::TreeView(families(), Value(2),
                                                        {.label = uiText(u"Famille d’article"),
                                                         .name = QStringLiteral("readOnly"),
                                                         .isReadOnly = true},
                                                        t));
    layout->addStretch(1);
    shot.setPage(p);
    return shot.capture(QStringLiteral("fields"));
}

// Follows the same order as the picker shot, page first and sheet second, with the nested family 2
// selected.
bool articleSheet(Shot &shot)
{
    const ThemeData &t = themeOf(shot);
    QVBoxLayout *layout = nullptr;
    QWidget *p = page(layout);
    auto *field = new article_family_tree::TreeView(
            families(), Value(2),
            {.label = uiText(u"Famille d’article"), .name = QStringLiteral("family")}, t);
    layout->addWidget(field);
    layout->addStretch(1);
    shot.setPage(p);
    field->field()->openSheet();
    Shot::settle(400);
    return shot.capture(QStringLiteral("family-open"));
}

// These objects are built during static initialisation, each pairing a shot name with its
// function. The enclosing namespaces keep their short names from clashing with those in the other
// shot sources.
const Registrar a("tree-1-view", treeView);
const Registrar b("tree-2-picker", picker);
const Registrar c("tree-3-fields", fields);
const Registrar d("tree-4-family-sheet", articleSheet);

} // namespace
} // namespace shots_tree

} // namespace tarvik::gallery
