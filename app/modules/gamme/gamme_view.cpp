/*
 * Shows a two-page editor of routine types: a searchable list, and the table of the opened type
 * with a line for adding rows. User actions become events for the routine bloc, and its state
 * changes, like those of the permissions, come back through watchers that rebuild both pages. The
 * active type, the table's search text and the cells typed into the new line are kept by the bloc,
 * so widgets can be thrown away and refilled. The list's search text stays in the view. The
 * constructor builds both pages before the first rebuild, which fills them.
 */
#include "modules/gamme/gamme_view.h"

#include "blocs/equipment/equipment_bloc.h"
#include "blocs/gamme/gamme_type_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "blocs/status/status_cubit.h"
#include "components/core/tarvik_icons.h"
#include "components/shared/buttons.h"
#include "components/shared/placeholders.h"
#include "components/shared/progress.h"
#include "components/shared/toolbar.h"
#include "core/notify.h"
#include "core/registry.h"
#include "core/translation_service.h"
#include "core/utils/utilities.h"
#include "core/value_ids.h"
#include "core/watch.h"
#include "models/access/permission_rules.h"
#include "modules/gamme/gamme_cell_editors.h"
#include "modules/gamme/gamme_form_services.h"
#include "modules/gamme/gamme_glyphs.h"
#include "modules/gamme/gamme_look.h"
#include "modules/gamme/gamme_type_table.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

std::optional<qint64> intArgument(const Value &v)
{
    // Takes an id given as a number or as text, so 12 and "12" both give 12.
    return idFromValue(v, IdForm::Int | IdForm::Text);
}

} // namespace

GammeViewServices GammeViewServices::from(Registry &registry, Notify &notify)
{
    const CellLookupBoxes boxes = CellLookupBoxes::from(registry);
    const EquipmentBloc *equipment = registry.peek<EquipmentBloc>();
    const StatusCubit *statuses = registry.peek<StatusCubit>();
    // The lambda copies the boxes and pointers because these locals end with this call. The view
    // runs it while rebuilding the table and the new line, so the lookups are read then and not
    // once at construction.
    return GammeViewServices{registry.get<GammeTypeBloc>(), registry.get<PermissionBloc>(), notify,
                             [boxes, equipment, statuses] {
                                 return storedCellLookups(boxes, equipment, statuses);
                             }};
}

GammeViewArguments GammeViewArguments::from(const Value &arguments)
{
    GammeViewArguments a;
    // Arguments that are not a map leave the name and both ids unset.
    if (!arguments.isMap())
        return a;
    if (arguments["name"].isText())
        a.name = arguments["name"].toText();
    a.gammeModeleId = intArgument(arguments["gammeModeleId"]);
    a.pageId = intArgument(arguments["pageId"]);
    return a;
}

GammeView::GammeView(GammeViewServices services, GammeViewArguments arguments, QWidget *parent)
    : QWidget(parent), m_services(services), m_arguments(std::move(arguments))
{
    setObjectName(QStringLiteral("page"));
    setLookStyle(*this, &gammeStyle);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    // The order of these two calls sets the page numbers used elsewhere: 0 is the list, 1 the
    // opened type.
    m_pages->addWidget(buildList());
    m_pages->addWidget(buildContent());
    column->addWidget(m_pages);
    m_progress = new Progress(this);
    m_progress->hide();

    GammeTypeBloc &bloc = m_services.gammes;
    // Both watchers below share this one function, so a turn that changes state and permissions
    // leads to one rebuild of each page.
    const std::function<void()> queue = oncePerTurn(this, [this] {
        rebuildList();
        rebuildContent();
    });
    watch(
            bloc, this, [](const GammeTypeState &s) { return s; },
            [queue](const GammeTypeState &, const GammeTypeState &) { queue(); });
    watch(m_services.permissions, this, &getPermission,
          [queue](const PermissionMap &, const PermissionMap &) { queue(); });
    // Each failure is its own notice, in the error colour.
    watch(
            bloc, this, [](const GammeTypeState &s) { return s.failures; },
            [this](int, int) {
                // The watcher follows the failure count and not the text, so the same error twice
                // gives two notices. A failure without a text gets the general message.
                const QString &failed = m_services.gammes.state().failure;
                m_services.notify.showSnackBar(failed.isEmpty() ? uiText(u"Une erreur est survenue")
                                                                : uiText(failed),
                                               NoticeKind::Error);
            });

    // The watchers are in place before these requests, so the resulting state changes reach the
    // pages. Without a model id nothing is requested.
    if (m_arguments.gammeModeleId) {
        bloc.add(GammeTypeGetEvent{*m_arguments.gammeModeleId});
        bloc.add(GammeTypeGetMetricGammeEvent{*m_arguments.gammeModeleId});
    }
    rebuildList();
    rebuildContent();
}

GammeView::Rights GammeView::rights() const
{
    Rights r;
    // The permission key is built from the page id, so without one the rights keep their default
    // values.
    if (!m_arguments.pageId)
        return r;
    const PermissionMap &map = getPermission(m_services.permissions);
    const QString key = encodePermissionKey(m_arguments.pageId, QStringLiteral("page-"));
    r.create = canCreate(map, key);
    r.validation = canValidation(map, key);
    // Any one of the three rights opens the table for changes; the remove right alone is enough.
    r.table = canEdit(map, key) || canCreate(map, key) || canRemove(map, key);
    return r;
}

// Builds the list page once; rebuildList later fills it and decides whether the creation line, the
// list and the empty text show. The page has no parent here and gets one when the constructor adds
// it to the stack.
QWidget *GammeView::buildList()
{
    const GammeLook &look = gammeLook();
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(look.margin, look.margin, look.margin, look.margin);
    layout->setSpacing(look.gap);
    auto *title = new QLabel(m_arguments.name.value_or(QString()));
    title->setObjectName(QStringLiteral("gammeTitle"));
    layout->addWidget(title);
    // This search sends no event: it filters the loaded types by name at once.
    layout->addWidget(
            new SearchInput(uiText(u"Rechercher"), nullptr, nullptr, [this](const QString &text) {
                m_listSearch = text;
                rebuildList();
            }));
    m_newType = new QWidget;
    auto *row = new QHBoxLayout(m_newType);
    row->setContentsMargins(0, 0, 0, 0);
    m_newName = new QLineEdit;
    m_newName->setObjectName(QStringLiteral("gammeNewName"));
    m_newName->setProperty("kind", QStringLiteral("gammeInput"));
    m_newName->setPlaceholderText(uiText(u"Nom de la gamme"));
    QPalette hint = m_newName->palette();
    hint.setColor(QPalette::PlaceholderText, look.placeholder);
    m_newName->setPalette(hint);
    QPushButton *add
            = gamme::actionButton(uiText(u"Valider").toUpper(), QStringLiteral("icon-valider"),
                                  [this] { addGammeType(); });
    add->setObjectName(QStringLiteral("gammeCreate"));
    connect(m_newName, &QLineEdit::returnPressed, this, [this] { addGammeType(); });
    row->addWidget(m_newName, 1);
    row->addWidget(add);
    layout->addWidget(m_newType);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("gammeTypes"));
    m_list->setProperty("kind", QStringLiteral("gammeTypes"));
    layout->addWidget(m_list, 1);
    m_empty = new NoneItemText;
    layout->addWidget(m_empty, 1);
    return page;
}

// Builds the second page once, around an empty model that rebuildContent fills. The button
// handlers read the active type and the selection at the click, since both change during the life
// of the page.
QWidget *GammeView::buildContent()
{
    const GammeLook &look = gammeLook();
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(look.margin, look.margin, look.margin, look.margin);
    layout->setSpacing(look.gap);
    auto *bar = new QHBoxLayout;
    auto *back = new QToolButton;
    back->setObjectName(QStringLiteral("gammeBack"));
    QFont glyphs(TarvikIcons::fontFamily());
    glyphs.setPixelSize(look.titleSize);
    back->setFont(glyphs);
    // The arrow points against the reading direction: right in a right-to-left layout, left
    // otherwise.
    back->setText(QString(TarvikIcons::getIconData(QLatin1String(
            layoutDirection() == Qt::RightToLeft ? "icon-fleche-droite" : "icon-fleche-gauche"))));
    back->setProperty("kind", QStringLiteral("gammeBack"));
    back->setAutoRaise(true);
    back->setMinimumSize(look.touchTarget, look.touchTarget);
    // Going back just switches the page. The type stays active in the bloc, so its content is
    // still rebuilt while the list shows.
    connect(back, &QToolButton::clicked, this, [this] { m_pages->setCurrentIndex(0); });
    bar->addWidget(back);
    m_contentTitle = new QLabel;
    m_contentTitle->setObjectName(QStringLiteral("gammeTitle"));
    bar->addWidget(m_contentTitle, 1);
    layout->addLayout(bar);
    // Unlike the list's search, this text goes to the bloc and returns as searchValue, which
    // rebuildContent uses to filter the rows.
    layout->addWidget(
            new SearchInput(uiText(u"Rechercher"), nullptr, nullptr, [this](const QString &text) {
                m_services.gammes.add(GammeTypeSearchEvent{text});
            }));
    m_model = new GammeTypeTableModel(this);
    m_table = new QTableView;
    m_table->setObjectName(QStringLiteral("gammeTable"));
    m_table->setProperty("kind", QStringLiteral("gammeTable"));
    m_table->setModel(m_model);
    // selectedRows() reports rows selected across their full width, so selectedRowId depends on
    // whole-row selection. Single selection leaves at most one row to act on.
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(true);
    m_table->verticalHeader()->setVisible(false);
    m_table->verticalHeader()->setMinimumSectionSize(look.rowHeight);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(m_table, 1);

    m_newRow = new QWidget;
    m_newRowLayout = new QHBoxLayout(m_newRow);
    m_newRowLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_newRow);

    m_rowActions = new QWidget;
    auto *actions = new QHBoxLayout(m_rowActions);
    actions->setContentsMargins(0, 0, 0, 0);
    QPushButton *duplicate
            = gamme::actionButton(uiText(u"Dupliquer"), QStringLiteral("icon-dupliquer"), [this] {
                  const std::optional<GammeType> type = m_services.gammes.activeGammeType();
                  const std::optional<qint64> rowId = selectedRowId();
                  if (!type || !rowId) {
                      askForRow();
                      return;
                  }
                  // The whole row is sent, found by id in the type's raw data because the model
                  // may hold a filtered subset. When the id is no longer there, no event is sent.
                  for (const ValueMap &row : type->rawData) {
                      if (row.value("id").toInt() == *rowId) {
                          // The order column is sought among the state's metrics and not the shown
                          // columns, so it is found even at a width that hides it.
                          m_services.gammes.add(GammeTypeDuplicateEvent{
                                  type->id, row,
                                  gammeOrderColumn(m_services.gammes.state().gammeMetrics)});
                          return;
                      }
                  }
              });
    duplicate->setObjectName(QStringLiteral("gammeDuplicate"));
    QPushButton *remove
            = gamme::actionButton(uiText(u"Supprimer"), QStringLiteral("icon-poubelle"), [this] {
                  const std::optional<GammeType> type = m_services.gammes.activeGammeType();
                  const std::optional<qint64> rowId = selectedRowId();
                  if (!type || !rowId) {
                      askForRow();
                      return;
                  }
                  m_services.gammes.add(GameTypeRemoveRowEvent{
                          type->id, *rowId,
                          gammeOrderColumn(m_services.gammes.state().gammeMetrics)});
              });
    remove->setObjectName(QStringLiteral("gammeRemove"));
    actions->addStretch(1);
    actions->addWidget(duplicate);
    actions->addWidget(remove);
    layout->addWidget(m_rowActions);
    return page;
}

void GammeView::askForRow()
{
    m_services.notify.showSnackBar(uiText(u"Choisissez d’abord une ligne du tableau."),
                                   NoticeKind::Info);
}

// Returns the row's id, since a search shifts positions: if the third raw row is the first match,
// its position is 0 but the role still gives its own id. No selection gives none.
std::optional<qint64> GammeView::selectedRowId() const
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    return m_model->data(rows.first(), GammeTypeTableModel::RowIdRole).toLongLong();
}

// Runs from both the button and the Enter key. A name of spaces alone is trimmed to nothing and
// ignored, and the model id is tested before it is dereferenced.
void GammeView::addGammeType()
{
    const QString name = m_newName->text().trimmed();
    if (!m_arguments.gammeModeleId || name.isEmpty())
        return;
    m_services.gammes.add(GammeTypeAddNewGammeEvent{name, *m_arguments.gammeModeleId});
    m_newName->clear();
}

void GammeView::askValidation(const GammeType &type)
{
    // The placeholder is replaced after translation, so the fixed sentence is what gets translated
    // and the name can stand wherever the translation puts it.
    const QString text = (type.isValid ? uiText(u"Voulez-vous dévalider la gamme {gamme} ?")
                                       : uiText(u"Voulez-vous valider la gamme {gamme} ?"))
                                 .replace(QStringLiteral("{gamme}"), type.libelle);
    // Copied because the callback runs after the user answers, when the reference to the type may
    // no longer hold. The same event serves both directions and carries just the id.
    const qint64 id = type.id;
    m_services.notify.showConfirmDialog(
            QString(), text, [this, id] { m_services.gammes.add(GammeTypeValidEvent{id}); });
}

// Makes the type active before rebuilding, because rebuildContent asks the bloc for the active
// type. The direct call also covers reopening a type that was already active, when there may be no
// state change to react to.
void GammeView::openGammeType(qint64 id)
{
    m_services.gammes.add(GammeTypeActiveEvent{id});
    m_pages->setCurrentIndex(1);
    rebuildContent();
}

void GammeView::rebuildList()
{
    const GammeTypeState &s = m_services.gammes.state();
    const Rights r = rights();
    m_progress->setVisible(s.status == StatusEnum::loading);
    if (m_progress->isVisible())
        m_progress->raise();
    // Creating needs both the right and the model id that addGammeType sends with the name.
    m_newType->setVisible(r.create && m_arguments.gammeModeleId.has_value());
    // The lines are built anew on each run. Their handlers outlive the state read here, so they
    // capture a copy of the id or type and no reference into it.
    m_list->clear();
    const GammeLook &look = gammeLook();
    for (const GammeType &type : s.gammeTypes) {
        if (!m_listSearch.trimmed().isEmpty() && !searchWithoutAccents(type.libelle, m_listSearch))
            continue;
        auto *item = new QListWidgetItem(m_list);
        item->setData(Qt::UserRole, type.id);
        auto *line = new QWidget;
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(look.gap, 0, look.gap, 0);
        auto *mark = new QLabel;
        gamme::setGlyph(mark,
                        type.isValid ? QStringLiteral("icon-check")
                                     : QStringLiteral("icon-cercle-vide"));
        // The mark is a bare glyph, so its meaning is also given as text.
        mark->setAccessibleName(type.isValid ? uiText(u"Validée") : uiText(u"Non validée"));
        mark->setToolTip(mark->accessibleName());
        mark->setProperty("kind",
                          type.isValid ? QStringLiteral("gammeValid")
                                       : QStringLiteral("gammePending"));
        row->addWidget(mark);
        auto *label = new QPushButton(type.libelle);
        label->setFlat(true);
        label->setObjectName(QStringLiteral("gammeOpen"));
        label->setProperty("kind", QStringLiteral("gammeAction"));
        const qint64 id = type.id;
        connect(label, &QPushButton::clicked, this, [this, id] { openGammeType(id); });
        row->addWidget(label, 1);
        if (r.validation) {
            const GammeType copy = type;
            QPushButton *toggle = gamme::actionButton(
                    type.isValid ? uiText(u"Dévalider") : uiText(u"Valider"),
                    type.isValid ? QStringLiteral("icon-annuler") : QStringLiteral("icon-valider"),
                    [this, copy] { askValidation(copy); });
            toggle->setObjectName(QStringLiteral("gammeValidate"));
            row->addWidget(toggle);
        }
        // The item has no text to take a height from, so the line's height is given here.
        item->setSizeHint(QSize(0, look.lineHeight));
        m_list->setItemWidget(item, line);
    }
    // Counted after filtering, so the empty text appears both without types and for a search that
    // matches none.
    const bool none = m_list->count() == 0;
    m_list->setVisible(!none);
    m_empty->setVisible(none);
}

// Rebuilds the line for adding a row from the model's columns, so the model must be up to date
// first. Cells already typed come back from the bloc: with "abc" under type 7 and column 12 in
// rowAdds, the input of column 12 is refilled with "abc".
void GammeView::rebuildNewRow(const GammeType &type, bool readOnly)
{
    // rebuildContent reads the widgets through these lists, so they are emptied before the widgets
    // are deleted.
    m_newRowInputs.clear();
    m_newRowChoices.clear();
    m_newRowColumns.clear();
    // takeAt hands over the layout item, and deleting that does not delete its widget, so both are
    // deleted here.
    while (QLayoutItem *item = m_newRowLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_newRow->setVisible(!readOnly);
    if (readOnly)
        return;
    const GammeTypeState &s = m_services.gammes.state();
    const ValueMap line = s.rowAdds.value(MapKey(QString::number(type.id))).toMap();
    const gamme::CellLookups lookups
            = m_services.lookups ? m_services.lookups() : gamme::CellLookups();
    for (const GammeMetric &column : m_model->columns()) {
        // The order and the pictures are set by the table itself.
        if (column.dataType == u"number_field" || column.dataType == u"file_uploader")
            continue;
        const QString typeId = QString::number(type.id);
        const QString columnId = QString::number(column.id);
        if (isGammePickerColumn(column)) {
            // An equipment or a state is chosen by its name, not typed as an id.
            gamme::CellEditorArgs args;
            args.mode = gamme::CellEditorMode::add;
            args.column = column;
            args.value = line.value(MapKey(columnId));
            // The ids are captured as text copies, since the type and column references need not
            // outlive this call.
            args.onChange = [this, typeId, columnId](const Value &v) {
                m_services.gammes.add(GammeTypeCellAddEvent{typeId, columnId, v});
            };
            QWidget *editor = gamme::makeCellEditor(args, lookups);
            if (auto *box = qobject_cast<QComboBox *>(editor)) {
                box->setObjectName(QStringLiteral("gammeNewChoice"));
                box->setPlaceholderText(column.nom.value_or(QString()));
                // Entry 0 stands for no choice and shows the column's name; rebuildContent takes
                // an index above 0 as a choice made.
                box->setItemText(0, column.nom.value_or(QString()));
                m_newRowChoices.append(box);
            }
            // When no editor was made, the column falls through to the plain text input below.
            if (editor) {
                m_newRowLayout->addWidget(editor, 1);
                editor->show();
                m_newRowColumns.append(column.id);
                continue;
            }
        }
        auto *input = new QLineEdit;
        input->setProperty("kind", QStringLiteral("gammeInput"));
        input->setObjectName(QStringLiteral("gammeNewCell"));
        input->setPlaceholderText(column.nom.value_or(QString()));
        QPalette hint = input->palette();
        hint.setColor(QPalette::PlaceholderText, gammeLook().placeholder);
        input->setPalette(hint);
        const Value &typed = line.value(MapKey(columnId));
        input->setText(typed.isNull() ? QString() : typed.textForm());
        // textEdited fires for the user's typing and not for setText, so refilling the input above
        // sends no event back.
        connect(input, &QLineEdit::textEdited, this, [this, typeId, columnId](const QString &t) {
            m_services.gammes.add(GammeTypeCellAddEvent{typeId, columnId, t});
        });
        m_newRowLayout->addWidget(input, 1);
        input->show();
        m_newRowInputs.append(input);
        m_newRowColumns.append(column.id);
    }
    const qint64 id = type.id;
    QPushButton *add
            = gamme::actionButton(uiText(u"Ajouter"), QStringLiteral("icon-plus"), [this, id] {
                  // The event carries no cells: they were sent to the bloc one by one as they were
                  // edited.
                  m_services.gammes.add(GammeTypeAddRowEvent{
                          id, gammeOrderColumn(m_services.gammes.state().gammeMetrics)});
              });
    add->setObjectName(QStringLiteral("gammeAddRow"));
    add->setToolTip(uiText(u"Ajouter la ligne"));
    m_newRowLayout->addWidget(add);
    add->show();
}

// Brings the second page in line with the state. The model is refreshed before the new line, which
// takes its columns from the model. Without an active type the table is emptied, the editing parts
// are hidden and the rest is skipped.
void GammeView::rebuildContent()
{
    const GammeTypeState &s = m_services.gammes.state();
    const std::optional<GammeType> type = m_services.gammes.activeGammeType();
    if (!type) {
        m_contentTitle->clear();
        m_model->reset({}, {});
        m_newRow->hide();
        m_rowActions->hide();
        return;
    }
    // A validated type is locked even for a user with the table right.
    const bool readOnly = !rights().table || type->isValid;
    const QList<GammeMetric> columns
            = gammeTypeTableColumns(s.gammeMetrics, gammeScreenFor(width()));
    m_contentTitle->setText(type->libelle);
    const gamme::CellLookups lookups
            = m_services.lookups ? m_services.lookups() : gamme::CellLookups();
    // The search looks at the columns chosen above, so a term found just in a column hidden at
    // this width keeps no row.
    const QList<ValueMap> rows = filterRawData(type->rawData, columns, s.searchValue, lookups);
    // Only a change of rows or columns resets the table, so a selection survives other states.
    bool same = m_model->columns() == columns && m_model->rowCount() == rows.size();
    // The counts were compared first, so rowAt stays in range; the loop ends at the first
    // difference.
    for (int i = 0; same && i < rows.size(); ++i)
        same = m_model->rowAt(i) == rows.at(i);
    if (!same)
        m_model->reset(columns, rows, lookups);
    // The line is rebuilt for another routine type or right, and when an added row emptied it.
    bool typed = false;
    for (const QLineEdit *input : std::as_const(m_newRowInputs))
        typed = typed || !input->text().isEmpty();
    for (const QComboBox *box : std::as_const(m_newRowChoices))
        typed = typed || box->currentIndex() > 0;
    // True when the widgets still show something but the bloc's draft for this type is gone: "abc"
    // in an input and nothing in rowAdds for type 7 gives a blank line. While the user types, the
    // draft is not empty, so the input and its cursor are left alone.
    const bool emptied
            = typed && s.rowAdds.value(MapKey(QString::number(type->id))).toMap().isEmpty();
    if (!same || emptied || m_lineType != type->id || m_lineReadOnly != readOnly) {
        // Remembered so that the next run can tell whether the line still fits the type and the
        // right.
        m_lineType = type->id;
        m_lineReadOnly = readOnly;
        rebuildNewRow(*type, readOnly);
    }
    m_rowActions->setVisible(!readOnly);
}

} // namespace tarvik
