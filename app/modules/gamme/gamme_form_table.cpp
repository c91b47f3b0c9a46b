#include "modules/gamme/gamme_form_table.h"

#include "blocs/gamme/gamme_article_bloc.h"
#include "blocs/gamme/gamme_bloc.h"
#include "blocs/process_form/process_formula_bloc.h"
#include "blocs/process_form/process_formula_selector.h"
#include "components/layout/responsive.h"
#include "core/notify.h"
#include "core/translation_service.h"
#include "core/utils/translation_utils.h"
#include "core/value_ids.h"
#include "core/watch.h"
#include "models/routine/gamme_pointing.h"
#include "models/routine/gamme_value.h"
#include "modules/gamme/gamme_cell_editors.h"
#include "modules/gamme/gamme_form_look.h"
#include "modules/gamme/gamme_form_services.h"
#include "modules/gamme/gamme_glyphs.h"
#include "modules/gamme/gamme_import.h"
#include "modules/gamme/gamme_log.h"
#include "modules/gamme/gamme_names.h"
#include "modules/gamme/gamme_picture_cells.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr int kLastCellWidth = 50;

// Hands a tap on a cell to the table.
class TapFilter final : public QObject
{
public:
    TapFilter(QObject *parent, std::function<void()> onTap)
        : QObject(parent), m_onTap(std::move(onTap))
    { }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            m_onTap();
            return true;
        }
        return false;
    }

private:
    std::function<void()> m_onTap;
};

bool sameInputs(const gamme::TableInputs &a, const gamme::TableInputs &b)
{
    return a.columns == b.columns && a.modelKey == b.modelKey && a.element == b.element
            && a.elementValue == b.elementValue && a.rowSource == b.rowSource
            && a.phase2 == b.phase2 && a.phase == b.phase && a.readOnly == b.readOnly
            && a.isArticle == b.isArticle && a.stopPoints == b.stopPoints
            && a.activeRoutine == b.activeRoutine && a.isDeconsignation == b.isDeconsignation;
}

QString typeOf(const GammeModeleMetrique &link)
{
    return link.metrique ? link.metrique->dataType.value_or(QString()) : QString();
}

QString idText(const GammeModeleMetrique &link)
{
    return link.metrique ? QString::number(link.metrique->id) : QString();
}

QLabel *cellLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setProperty("kind", QStringLiteral("gammeCellText"));
    label->setWordWrap(true);
    label->setAlignment(gammeTextStart());
    return label;
}

bool isCustomText(const QString &type)
{
    return type == u"text1" || type == u"text2" || type == u"text3" || type == u"text4";
}

} // namespace

GammeTypeTable::GammeTypeTable(std::shared_ptr<GammeFormServices> services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_column(new QVBoxLayout(this)),
      m_held(gamme::kQuantityDelayMs, [](const HeldCell &held) {
          if (held.deliver)
              held.deliver(held.value);
      })
{
    setObjectName(QStringLiteral("gammeTypeTable"));
    setProperty("kind", QStringLiteral("gammeTable"));
    setAttribute(Qt::WA_StyledBackground);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->setSizeConstraint(QLayout::SetMinAndMaxSize);
    // The cells being typed: a change the editors did not make themselves rebuilds them.
    m_watches.watch(
            m_services->gammes, [](const GammeState &s) { return s.gammeRowEdit; },
            [this](const ValueMap &, const ValueMap &now) {
                if (m_hasInputs && now != m_editShown)
                    rebuild();
            });
    m_watches.watch(
            m_services->gammes, [](const GammeState &s) { return s.gammeRowMetric; },
            [this](const ValueMap &, const ValueMap &) {
                if (!m_hasInputs)
                    return;
                if (newRowValues() != m_newRowShown.value_or(ValueMap()))
                    rebuildNewRow();
                else if (m_add) {
                    m_add->setProperty("ready", isAddValid());
                    m_add->style()->unpolish(m_add);
                    m_add->style()->polish(m_add);
                }
            });
}

GammeTypeTable::~GammeTypeTable()
{
    // Deaf first: the quantity still held back reaches the holders, and no rebuild runs in a
    // table being taken down.
    m_watches.release();
    flush();
    // The cells go while the table is whole: an editor losing the focus as it goes may still
    // hand on what it holds.
    delete m_body;
    m_body = nullptr;
    delete m_newRow;
    m_newRow = nullptr;
    flush();
}

void GammeTypeTable::flush()
{
    m_held.flush();
}

std::function<void(const Value &)>
GammeTypeTable::heldBack(const QString &cell, std::function<void(const Value &)> deliver)
{
    return [this, cell, deliver = std::move(deliver)](const Value &v) {
        if (m_held.isPending() && m_heldCell != cell)
            m_held.flush();
        m_heldCell = cell;
        m_held.onChanged(HeldCell{v, deliver});
    };
}

void GammeTypeTable::setInputs(gamme::TableInputs inputs, Context context)
{
    if (m_hasInputs && sameInputs(inputs, m_inputs) && context == m_context) {
        m_context.tellField = std::move(context.tellField);
        return;
    }
    m_inputs = std::move(inputs);
    m_context = std::move(context);
    m_hasInputs = true;
    rebuild();
}

QList<qint64> GammeTypeTable::shownNumbers() const
{
    QList<qint64> out;
    for (const gamme::TableLine &l : m_rows.lines)
        out.append(l.number);
    return out;
}

bool GammeTypeTable::engineLoading() const
{
    return isLoading(m_services->engine.state());
}

ValueMap GammeTypeTable::newRowValues() const
{
    return m_services->gammes.state()
            .gammeRowMetric.value(MapKey(QString::number(m_inputs.element.id)))
            .toMap();
}

ValueMap GammeTypeTable::editedRow(const QString &rowKey) const
{
    return m_services->gammes.state().gammeRowEdit.value(MapKey(rowKey)).toMap();
}

int GammeTypeTable::columnWidth(const GammeModeleMetrique &column) const
{
    const std::optional<qint64> size = column.metrique && column.metrique->propertyValues
            ? column.metrique->propertyValues->taille
            : std::nullopt;
    return int(gamme::columnWidth(m_extra, size));
}

QWidget *GammeTypeTable::cellBox(const GammeModeleMetrique &column, QWidget *content) const
{
    auto *box = new QFrame;
    box->setProperty("kind", QStringLiteral("gammeCell"));
    box->setFixedWidth(columnWidth(column));
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(gammeFormLook().gap, 0, gammeFormLook().gap, 0);
    if (content)
        layout->addWidget(content);
    return box;
}

void GammeTypeTable::rebuild()
{
    // A rebuild shows the holders' values: what is held back goes there first.
    flush();
    const ProcessFormulaState &engine = m_services->engine.state();
    const gamme::CellLookups lookups
            = m_services->lookups ? m_services->lookups() : gamme::CellLookups();
    const ValueList users = engine.process ? engine.process->usersPointedGamme.value_or(ValueList())
                                           : ValueList();
    m_editShown = m_services->gammes.state().gammeRowEdit;
    m_rows = gamme::tableRows(m_inputs, m_search, lookups, users, m_editShown);

    const WindowMetrics metrics = Responsive::metricsOf(*this);
    gamme::ColumnWidthInputs widths;
    widths.columnCount = m_inputs.columns.size();
    widths.availableWidth
            = metrics.size.width() - metrics.safeArea.left() - metrics.safeArea.right();
    widths.phone = Responsive::isMobile(metrics);
    widths.isEdition = m_inputs.phase == 1 && !gamme::isPhase4Element(m_inputs.element);
    widths.links = m_inputs.columns;
    m_extra = gamme::computeAddMoreSize(widths);

    delete m_body;
    m_body = new QWidget(this);
    auto *rows = new QVBoxLayout(m_body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(header());
    for (const gamme::TableLine &l : std::as_const(m_rows.lines))
        rows->addWidget(l.editing ? editLine(l, lookups) : line(l, lookups));
    m_column->insertWidget(0, m_body);
    rebuildNewRow();
}

QWidget *GammeTypeTable::header()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const TranslationService *translations = m_services->translations;
    for (const GammeModeleMetrique &c : std::as_const(m_inputs.columns)) {
        const QString name = c.metrique ? c.metrique->nom.value_or(QString()) : QString();
        const Value language
                = c.metrique && c.metrique->propertyValues && c.metrique->propertyValues->language
                ? Value(*c.metrique->propertyValues->language)
                : Value();
        auto *field = new QLineEdit;
        field->setProperty("kind", QStringLiteral("gammeSearch"));
        field->setAlignment(gammeTextStart());
        field->setObjectName(QStringLiteral("gammeSearch_") + idText(c));
        field->setPlaceholderText(translations ? getTxtTranslate(*translations, name, language)
                                               : name);
        QPalette hint = field->palette();
        hint.setColor(QPalette::PlaceholderText, gammeFormLook().heading);
        field->setPalette(hint);
        const gamme::SearchState::const_iterator searched
                = c.metrique ? m_search.constFind(c.metrique->id) : m_search.constEnd();
        if (searched != m_search.constEnd())
            field->setText(searched->value);
        field->setEnabled(typeOf(c) != u"file_uploader");
        if (c.metrique) {
            const qint64 id = c.metrique->id;
            connect(field, &QLineEdit::textEdited, this,
                    [this, id](const QString &text) { search(id, text); });
        }
        layout->addWidget(cellBox(c, field));
    }
    if (gamme::showsActionMenu(m_inputs)) {
        auto *action = new GammeAction(m_services);
        action->setInputs(m_inputs.element, m_inputs.columns, m_context.processId,
                          m_context.tellField, m_inputs.readOnly);
        m_action = action;
        layout->addWidget(action);
    } else {
        auto *empty = new QWidget;
        empty->setFixedWidth(kLastCellWidth);
        layout->addWidget(empty);
    }
    layout->addStretch();
    return row;
}

QWidget *GammeTypeTable::line(const gamme::TableLine &l, const gamme::CellLookups &lookups)
{
    const GammeFormLook &look = gammeFormLook();
    auto *row = new QWidget;
    row->setObjectName(QString::fromLatin1(kGammeLinePrefix) + gamme::rowKey(Value(l.row)));
    row->setMinimumHeight(look.rowHeight);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const ProcessFormulaState &engine = m_services->engine.state();
    const QList<GammeMetric> columns = gamme::columnsOf(m_inputs.columns);
    gamme::CellContext context;
    if (engine.process) {
        context.gammeImages = engine.process->gammeImages.value_or(ValueList());
        context.usersPointedGamme = engine.process->usersPointedGamme.value_or(ValueList());
    }
    context.index = l.number;
    context.gammePhase = gamme::elementPhase(m_inputs.element).value_or(QString());
    if (const std::optional<GammeMetric> e
        = gamme::firstColumn(m_inputs.columns, QStringLiteral("equipment_picker")))
        context.equipmentId = l.row.value(MapKey(QString::number(e->id)));
    context.isDeconsignation = m_inputs.isDeconsignation;
    context.viewForm = true;
    const ValueMap rowCopy = l.row;

    for (const GammeModeleMetrique &c : std::as_const(m_inputs.columns)) {
        if (!c.metrique) {
            layout->addWidget(cellBox(c, nullptr));
            continue;
        }
        const GammeMetric &column = *c.metrique;
        const QString type = typeOf(c);
        const QString key = QString::number(column.id);
        const Value value = l.row.value(MapKey(key));
        const bool inPlace = column.propertyValues && column.propertyValues->update && l.unpointed
                && !m_inputs.isArticle;
        QWidget *content = nullptr;
        const bool picture = showsPictures(c);
        if (picture && !inPlace) {
            content = makeGammePictureView(*m_services->files, context.gammeImages, value);
        } else if (picture) {
            content = pictureCell(value, true, rowChange(rowCopy, key));
        } else if (inPlace && !isCustomText(type)) {
            gamme::CellEditorArgs args;
            args.mode = gamme::CellEditorMode::edit;
            args.column = column;
            args.value = value;
            args.readOnly = m_inputs.readOnly;
            args.commitOnFinish = true;
            args.onChange = rowChange(rowCopy, key);
            content = gamme::makeCellEditor(args, lookups);
        } else if (isCustomText(type)) {
            content = cellLabel(gamme::cellText(lookups, type, value));
        } else if (m_inputs.isArticle) {
            content = cellLabel(gamme::articleCellText(lookups, type, columns, Value(l.row), value)
                                        .value_or(QString()));
        } else if (type == u"date_time_field"
                   && (value.isNull() || (value.isText() && value.toText().isEmpty()))
                   && m_inputs.phase != 1) {
            auto *mark = new QToolButton;
            mark->setProperty("kind", QStringLiteral("gammeMark"));
            mark->setProperty("pointable", l.pointable);
            mark->setObjectName(QString::fromLatin1(kGammePointName));
            // An empty circle to fill: a tick would read as already done.
            gamme::setGlyph(mark, QStringLiteral("icon-cercle-vide"));
            mark->setAccessibleName(uiText(u"Pointer"));
            mark->setToolTip(uiText(u"Pointer"));
            connect(mark, &QToolButton::clicked, this, [this, rowCopy] { point(rowCopy); });
            content = mark;
        } else if (value.isNull()) {
            content = cellLabel(QString());
        } else if (type == u"equipment_picker" && m_services->navigator) {
            content = equipmentCell(gamme::cellText(lookups, type, value, context), value);
        } else {
            content = cellLabel(gamme::cellText(lookups, type, value, context));
        }
        QWidget *box = cellBox(c, content);
        if (m_inputs.isArticle || type == u"date_time_field")
            box->installEventFilter(new TapFilter(box, [this, rowCopy] { point(rowCopy); }));
        layout->addWidget(box);
    }
    if (l.editable) {
        layout->addWidget(rowMenu(l));
    } else {
        auto *empty = new QWidget;
        empty->setFixedWidth(kLastCellWidth);
        layout->addWidget(empty);
    }
    if (l.row.value("pointArret").toBool() && !m_inputs.isArticle) {
        auto *stop = new QLabel;
        stop->setObjectName(QStringLiteral("gammeStopPoint"));
        stop->setProperty("kind", QStringLiteral("gammeStopPoint"));
        gamme::setGlyph(stop, QStringLiteral("icon-Main"));
        stop->setToolTip(uiText(u"Point d’arrêt"));
        stop->setAccessibleName(uiText(u"Point d’arrêt"));
        layout->addWidget(stop);
    }
    layout->addStretch();
    return row;
}

QWidget *GammeTypeTable::equipmentCell(const QString &text, const Value &value) const
{
    const std::optional<qint64> id = idFromValue(value, IdForm::Int | IdForm::TrimmedText);
    if (!id || text.isEmpty())
        return cellLabel(text);
    auto *cell = new QWidget;
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QLabel *name = cellLabel(text);
    layout->addWidget(name, 1);
    layout->addWidget(equipmentDetailButton(*m_services->navigator, *id));
    return cell;
}

QWidget *GammeTypeTable::rowMenu(const gamme::TableLine &l)
{
    QToolButton *button = gamme::rowMenuButton(uiText(u"Actions de la ligne"));
    button->setObjectName(QStringLiteral("gammeRowMenu"));
    button->setFixedWidth(kLastCellWidth);
    auto *menu = new QMenu(button);
    const GammeFormLook &look = gammeFormLook();
    const ValueMap row = l.row;
    const QStringList entries = gamme::rowMenuEntries({{"edit", true},
                                                       {"duplicate", false},
                                                       {"delete", true},
                                                       {"point-arret", m_inputs.stopPoints}},
                                                      m_inputs.isArticle);
    for (const QString &entry : entries) {
        if (entry == u"edit") {
            menu->addAction(
                    gamme::glyphIcon(QStringLiteral("icon-modifier"), look.text, look.markSize),
                    uiText(u"Modifier"), this, [this, row] { edit(row); });
        } else if (entry == u"point-arret") {
            QAction *stop = menu->addAction(
                    gamme::glyphIcon(QStringLiteral("icon-Main"), look.stopPoint, look.markSize),
                    uiText(u"Point d’arrêt"));
            stop->setCheckable(true);
            stop->setChecked(row.value("pointArret").toBool());
            connect(stop, &QAction::toggled, this, [this, row](bool on) { setStopPoint(row, on); });
        } else if (entry == u"delete") {
            menu->addAction(
                    gamme::glyphIcon(QStringLiteral("icon-poubelle"), look.text, look.markSize),
                    uiText(u"Supprimer"), this, [this, row] {
                        QPointer<GammeTypeTable> self(this);
                        m_services->notify.showConfirmDialog(
                                QString(), uiText(u"Voulez-vous vraiment supprimer cette ligne ?"),
                                [self, row] {
                                    if (self)
                                        self->remove(row);
                                });
                    });
        }
    }
    button->setMenu(menu);
    return button;
}

QWidget *GammeTypeTable::editLine(const gamme::TableLine &l, const gamme::CellLookups &lookups)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("gammeEditLine_") + gamme::rowKey(Value(l.row)));
    row->setMinimumHeight(gammeFormLook().rowHeight);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QString rowKey = gamme::rowKey(Value(l.row));
    const qint64 rowId = l.row.value("id").toInt();
    const ValueMap edited = editedRow(rowKey);
    for (const GammeModeleMetrique &c : std::as_const(m_inputs.columns)) {
        QWidget *content = nullptr;
        if (c.metrique) {
            const QString key = idText(c);
            content = editorCell(
                    c, gamme::CellEditorMode::edit, edited, true,
                    [this, rowKey, rowId, key](const Value &v) {
                        ValueMap shownRow = m_editShown.value(MapKey(rowKey)).toMap();
                        shownRow.insert(MapKey(key), v);
                        m_editShown.insert(MapKey(rowKey), shownRow);
                        m_services->gammes.add(GammeEditValue{rowId, key, v});
                    },
                    lookups);
        }
        layout->addWidget(cellBox(c, content));
    }
    auto *save = new QToolButton;
    save->setProperty("kind", QStringLiteral("gammeAdd"));
    save->setProperty("ready", true);
    save->setObjectName(QStringLiteral("gammeSaveRow"));
    gamme::setGlyph(save, QStringLiteral("icon-valider"));
    save->setToolTip(uiText(u"Valider"));
    save->setAccessibleName(uiText(u"Valider"));
    save->setFixedWidth(kLastCellWidth);
    connect(save, &QToolButton::clicked, this, [this, rowKey, rowId] {
        if (m_inputs.readOnly)
            return;
        // A tap does not take the focus from the field: what it holds back goes first.
        flush();
        ProcessUpdateGammeRowEvent event;
        event.context = this;
        event.metricId = QString::number(m_context.firstControlId);
        event.gammeModeleId = m_inputs.modelKey;
        event.row = editedRow(rowKey);
        event.columns = m_inputs.columns;
        event.withLog = true;
        event.isPhase4 = m_inputs.activeRoutine;
        event.gammePhaseMetricId = QString::number(m_inputs.element.id);
        m_services->engine.add(event);
        m_services->gammes.add(GammeEditClearRowEvent{rowId});
    });
    layout->addWidget(save);
    layout->addStretch();
    return row;
}

void GammeTypeTable::rebuildNewRow()
{
    flush();
    delete m_newRow;
    m_newRow = nullptr;
    m_add = nullptr;
    if (!gamme::showsNewRowLine(m_inputs)) {
        m_newRowShown.reset();
        return;
    }
    const ValueMap values = newRowValues();
    m_newRowShown = values;
    const gamme::CellLookups lookups
            = m_services->lookups ? m_services->lookups() : gamme::CellLookups();
    m_newRow = new QWidget(this);
    m_newRow->setObjectName(QString::fromLatin1(kGammeNewRowName));
    m_newRow->setMinimumHeight(gammeFormLook().rowHeight);
    auto *layout = new QHBoxLayout(m_newRow);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const GammeModeleMetrique &c : std::as_const(m_inputs.columns)) {
        QWidget *content = nullptr;
        if (c.metrique) {
            const GammeMetric column = *c.metrique;
            content = editorCell(
                    c, gamme::CellEditorMode::add, values, false,
                    [this, column](const Value &v) { typeNew(column, v); }, lookups);
        }
        layout->addWidget(cellBox(c, content));
    }
    auto *add = new QToolButton;
    add->setProperty("kind", QStringLiteral("gammeAdd"));
    add->setObjectName(QString::fromLatin1(kGammeFormAddRowName));
    gamme::setGlyph(add, QStringLiteral("icon-plus"));
    add->setToolTip(uiText(u"Ajouter"));
    add->setAccessibleName(uiText(u"Ajouter"));
    add->setFixedWidth(kLastCellWidth);
    add->setProperty("ready", isAddValid());
    connect(add, &QToolButton::clicked, this, &GammeTypeTable::addNewRow);
    m_add = add;
    layout->addWidget(add);
    layout->addStretch();
    m_column->addWidget(m_newRow);
}

void GammeTypeTable::search(qint64 columnId, const QString &text)
{
    for (const GammeModeleMetrique &c : std::as_const(m_inputs.columns)) {
        if (c.metrique && c.metrique->id == columnId) {
            m_search = gamme::withColumnSearch(m_search, *c.metrique, text);
            break;
        }
    }
    // The header keeps its field (and its focus): only the lines are drawn again.
    flush();
    const ProcessFormulaState &engine = m_services->engine.state();
    const gamme::CellLookups lookups
            = m_services->lookups ? m_services->lookups() : gamme::CellLookups();
    const ValueList users = engine.process ? engine.process->usersPointedGamme.value_or(ValueList())
                                           : ValueList();
    m_rows = gamme::tableRows(m_inputs, m_search, lookups, users, m_editShown);
    if (!m_body)
        return;
    auto *rows = static_cast<QVBoxLayout *>(m_body->layout());
    while (rows->count() > 1) {
        QLayoutItem *item = rows->takeAt(1);
        delete item->widget();
        delete item;
    }
    for (const gamme::TableLine &l : std::as_const(m_rows.lines))
        rows->addWidget(l.editing ? editLine(l, lookups) : line(l, lookups));
}

void GammeTypeTable::point(const ValueMap &row)
{
    const ProcessFormulaState &engine = m_services->engine.state();
    const std::optional<Authentication> &user = m_services->authentication.state().authentication;
    const MetricConfig config = m_inputs.element.config.value_or(MetricConfig());
    gamme::PointRequest request;
    request.rows = m_rows.all;
    request.row = Value(row);
    request.times = m_rows.times;
    request.phase2 = m_inputs.phase2;
    request.phase = m_inputs.phase;
    request.readOnly = m_inputs.readOnly;
    request.previousStepsValid = m_context.previousStepsValid;
    request.loading = isLoading(engine);
    request.stopPoints = m_inputs.stopPoints;
    request.isArticle = m_inputs.isArticle;
    request.ligneDepointable = config.ligneDepointable.value_or(false);
    request.pointerOrdre = config.pointerOrdre.value_or(false);
    request.columns = m_inputs.columns;
    request.user = user;
    const gamme::PointDecision decision = gamme::decidePointing(request);
    Notify &notify = m_services->notify;
    const auto notice = [&notify](const QString &text) {
        notify.showMessageDialog(QString(), text);
    };
    QPointer<GammeTypeTable> self(this);
    const QString rowId = gamme::rowKey(Value(row));
    switch (decision.action) {
    case gamme::PointAction::none:
        return;
    case gamme::PointAction::refuseRights:
        notice(uiText(u"Vous n’avez pas les droits pour pointer cette ligne."));
        return;
    case gamme::PointAction::refuseStopPoint:
        // The title says why the rows listed must be pointed first.
        notify.showMessageDialog(
                uiText(u"Point d’arrêt : pointez d’abord les opérations précédentes"),
                gamme::buildPointArretMessage(decision.gaps,
                                              [](const QString &t) { return uiText(t); }));
        return;
    case gamme::PointAction::refuseMissingCell:
        notice(uiText(u"Un item est manquant dans une colonne obligatoire"));
        return;
    case gamme::PointAction::article:
        pointArticle(storedRow(row));
        return;
    case gamme::PointAction::confirmUnpoint:
        notify.showConfirmDialog(
                QString(), uiText(u"Voulez-vous vraiment dépointer cette ligne pour la modifier ?"),
                [self, row, rowId] {
                    if (!self)
                        return;
                    if (self->m_context.tellField)
                        self->m_context.tellField(Value(row));
                    ProcessUnPointGammeEvent event;
                    event.context = self.data();
                    event.rowId = rowId;
                    event.gammeModeleId = self->m_inputs.modelKey;
                    event.metricId = QString::number(self->m_inputs.element.id);
                    event.firstMetricId = self->m_context.firstControlId;
                    event.row = row;
                    event.columns = self->m_inputs.columns;
                    event.processId = self->m_context.processId;
                    self->m_services->engine.add(event);
                });
        return;
    case gamme::PointAction::confirmPoint:
        if (!user)
            return;
        notify.showConfirmDialog(QString(),
                                 QStringLiteral("Voulez-vous vraiment pointer cette ligne ?"),
                                 [self, row, rowId, user] {
                                     if (!self)
                                         return;
                                     if (self->m_context.tellField)
                                         self->m_context.tellField(Value(row));
                                     ProcessPointGammeEvent event;
                                     event.context = self.data();
                                     event.rowId = rowId;
                                     event.gammeModeleId = self->m_inputs.modelKey;
                                     event.metricId = QString::number(self->m_inputs.element.id);
                                     event.user = *user;
                                     event.firstMetricId = self->m_context.firstControlId;
                                     event.row = row;
                                     event.columns = self->m_inputs.columns;
                                     event.phaseIndex = self->m_inputs.phase;
                                     event.processId = self->m_context.processId;
                                     self->m_services->engine.add(event);
                                 });
        return;
    }
}

QWidget *GammeTypeTable::pictureCell(const Value &value, bool fetchStored,
                                     std::function<void(const Value &)> onChange) const
{
    const std::optional<Process> &process = m_services->engine.state().process;
    const ValueList images = process ? process->gammeImages.value_or(ValueList()) : ValueList();
    const bool resize = m_services->resizePictures && m_services->resizePictures();
    return new GammePictureCell(*m_services->files, resize, images, value, fetchStored,
                                m_inputs.readOnly, std::move(onChange));
}

bool GammeTypeTable::showsPictures(const GammeModeleMetrique &column) const
{
    return typeOf(column) == u"file_uploader" && m_services->files && !m_inputs.isArticle;
}

QWidget *GammeTypeTable::editorCell(const GammeModeleMetrique &column, gamme::CellEditorMode mode,
                                    const ValueMap &row, bool fetchStored,
                                    std::function<void(const Value &)> onChange,
                                    const gamme::CellLookups &lookups)
{
    const Value value = row.value(MapKey(idText(column)));
    if (showsPictures(column))
        return pictureCell(value, fetchStored, std::move(onChange));
    gamme::CellEditorArgs args;
    args.mode = m_inputs.isArticle ? gamme::CellEditorMode::article : mode;
    args.column = *column.metrique;
    args.value = value;
    args.readOnly = m_inputs.readOnly;
    args.columns = gamme::columnsOf(m_inputs.columns);
    args.row = row;
    args.onChange = std::move(onChange);
    if (gamme::isHeldBackCell(args.column, args.mode)) {
        // Keys of a row under edit and of the new row are told apart by the row's id.
        const QString cell = QString::number(int(mode)) + u'/' + gamme::rowKey(Value(row)) + u'/'
                + idText(column);
        args.onChange = heldBack(cell, std::move(args.onChange));
        args.onFinish = [this] {
            flush();
        };
    }
    return gamme::makeCellEditor(args, lookups);
}

std::function<void(const Value &)> GammeTypeTable::rowChange(const ValueMap &row,
                                                             const QString &key)
{
    return [this, row, key](const Value &v) {
        ValueMap changed = row;
        changed.insert(MapKey(key), v);
        sendRow(changed, true);
    };
}

void GammeTypeTable::sendRow(const ValueMap &row, bool withLog)
{
    ProcessUpdateGammeRowEvent event;
    event.context = this;
    event.metricId = QString::number(m_context.firstControlId);
    event.gammeModeleId = m_inputs.modelKey;
    event.row = row;
    event.columns = m_inputs.columns;
    event.withLog = withLog;
    m_services->engine.add(event);
}

ValueMap GammeTypeTable::storedRow(const ValueMap &row) const
{
    // The stored row, without the cells the table filled in for showing it.
    for (const Value &stored : std::as_const(m_rows.stored)) {
        if (stored["id"] == row.value("id"))
            return stored.toMap();
    }
    return row;
}

void GammeTypeTable::pointArticle(const ValueMap &row)
{
    const MetricConfig config = m_inputs.element.config.value_or(MetricConfig());
    const ArticlePointing pointing = articlePointing(
            *m_services, m_inputs.columns, m_inputs.element.id, m_inputs.modelKey, m_inputs.phase);
    Notify &notify = m_services->notify;
    const gamme::ArticleAction action = gamme::decideArticlePoint(
            m_inputs.columns, Value(row), config.ligneDepointable.value_or(false),
            pointing.firstAppearance);
    if (action == gamme::ArticleAction::none)
        return;
    if (action == gamme::ArticleAction::refuseMissingCell) {
        notify.showMessageDialog(QString(), uiText(gamme::kMissingCellNotice));
        return;
    }
    const bool point = action == gamme::ArticleAction::confirmPoint;
    const QString question = point ? gamme::kConfirmPointQuestion.toString()
                                   : uiText(gamme::kConfirmUnpointQuestion);
    QPointer<GammeTypeTable> self(this);
    notify.showConfirmDialog(QString(), question, [self, pointing, row, point] {
        if (!self)
            return;
        // The row is stored once the server took the movement or the reservation, and only
        // into the process it was pointed in.
        GammeArticlePointEvent event;
        event.request = nextGammeArticleRequest();
        event.pointing = pointing;
        event.pointing.now = QDateTime::currentDateTime();
        event.row = row;
        event.point = point;
        event.processId = self->m_context.processId;
        event.firstControlId = QString::number(self->m_context.firstControlId);
        event.context = self.data();
        qCDebug(lcUiGamme) << "Element" << event.pointing.elementId
                           << (point ? "points" : "unpoints") << "an article row, request"
                           << event.request;
        showPointingNotice(*self->m_services, event.request);
        self->m_services->articles.add(std::move(event));
    });
}

void GammeTypeTable::remove(const ValueMap &row)
{
    const gamme::DeletedRows left
            = gamme::deleteRow(m_rows.stored, row.value("id"), m_inputs.columns);
    ProcessUpdateGammeDataEvent event;
    event.context = this;
    event.gammePhaseMetricId = QString::number(m_inputs.element.id);
    event.gammeModeleId = m_inputs.modelKey;
    event.manoeuvres = left.rows;
    event.removedIndex = left.removedIndex;
    event.isPhase4 = m_inputs.activeRoutine;
    m_services->engine.add(event);
}

void GammeTypeTable::edit(const ValueMap &row)
{
    // The stored row, without the pointing columns the table filled in.
    for (const Value &stored : std::as_const(m_rows.stored)) {
        if (stored["id"] == row.value("id")) {
            m_services->gammes.add(GammeAddRowToEdit{stored.toMap()});
            return;
        }
    }
    m_services->gammes.add(GammeAddRowToEdit{row});
}

void GammeTypeTable::setStopPoint(const ValueMap &row, bool on)
{
    ValueMap changed = row;
    for (const Value &stored : std::as_const(m_rows.stored)) {
        if (stored["id"] == row.value("id")) {
            changed = stored.toMap();
            break;
        }
    }
    changed.insert("pointArret", on);
    sendRow(changed, false);
}

void GammeTypeTable::typeNew(const GammeMetric &column, const Value &value)
{
    ValueMap shown = m_newRowShown.value_or(ValueMap());
    shown.insert(MapKey(QString::number(column.id)), value);
    m_newRowShown = shown;
    m_services->gammes.add(
            GammeRowAddEvent{QString::number(column.id), value, m_inputs.element.id});
}

bool GammeTypeTable::isAddValid() const
{
    return gamme::isBtnAddValid(m_inputs.columns, newRowValues(), m_inputs.isArticle);
}

void GammeTypeTable::addNewRow()
{
    // A tap does not take the focus from the field: what it holds back goes first.
    flush();
    if (m_inputs.readOnly || engineLoading() || !isAddValid())
        return;
    const ValueMap values = newRowValues();
    if (m_context.tellField)
        m_context.tellField(Value(values));
    ProcessAddRowToGammeEvent event;
    event.context = this;
    event.metricId = QString::number(m_inputs.element.id);
    event.gammeModeleId = m_inputs.modelKey;
    event.row = values;
    if (const std::optional<qint64> order = gamme::orderColumnId(m_inputs.columns))
        event.numberColumnId = QString::number(*order);
    event.columns = m_inputs.columns;
    event.isPhase4 = m_inputs.activeRoutine;
    m_services->engine.add(event);
    m_services->gammes.add(GammeClearRowEvent{m_inputs.element.id});
}

} // namespace tarvik
