/*
 * Lets the user pick a document of an equipment in a bottom sheet with two pages. The round button
 * of DocumentEquipmentActionSheet opens a DocumentEquipmentSheet, whose first page is the
 * equipment tree. A key chosen there asks the document bloc for that equipment's documents and
 * turns to the second page, where the bloc's state is filtered by the search and laid out as rows.
 * A tapped row sends its file id back through the list to report, which stores it, tells the owner
 * and closes the sheet. Several callbacks hold QPointers because their widgets may be deleted
 * before they run.
 */
#include "modules/equipment/equipment_documents.h"

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/equipment/equipment_bloc.h"
#include "blocs/equipment/equipment_lists_bloc.h"
#include "components/core/busy_indicator.h"
#include "components/core/tarvik_icons.h"
#include "components/shared/placeholders.h"
#include "components/shared/toolbar.h"
#include "components/sheets/bottom_sheet.h"
#include "components/tree/tree_building.h"
#include "components/tree/tree_picker.h"
#include "core/translation_service.h"
#include "core/utils/utilities.h"
#include "core/watch.h"
#include "modules/equipment/equipment_names.h"
#include "modules/equipment/equipment_tab_views.h"
#include "theme/equipment_document_colours.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr int kDocumentRowHeight = 60;
constexpr int kIconSize = 30;
constexpr int kDocumentGap = 10;
// Share of the window's height given to the sheet: a window 800 high gives a sheet of 560.
constexpr double kSheetShare = 0.7;

// The selectors go by object name or by the dynamic property `kind`, so they must match what the
// widgets below set on themselves. A kind renamed on one side only loses its style without any
// error.
QString documentSheetStyle(const ThemeData &theme)
{
    const EquipmentDocumentColours &c = equipmentDocumentColours(theme);
    QString s;
    s += QStringLiteral("QLabel[kind=\"equipmentDocumentGlyph\"], "
                        "QLabel[kind=\"equipmentDocumentMark\"] { color: %1; font-family: '%2'; "
                        "font-size: 24px; }\n")
                 .arg(cssColour(c.rowIcon), TarvikIcons::fontFamily());
    s += QStringLiteral("QLabel[kind=\"equipmentDocumentName\"] { color: %1; }\n")
                 .arg(cssColour(c.rowText));
    s += QStringLiteral("QFrame[kind=\"equipmentDocumentDivider\"] { background: %1; "
                        "border: none; }\n")
                 .arg(cssColour(c.divider));
    s += QStringLiteral("QToolButton#equipmentDocumentBack { color: %1; font-family: '%2'; "
                        "font-size: 24px; border: none; background: transparent; }\n")
                 .arg(cssColour(c.rowText), TarvikIcons::fontFamily());
    s += QStringLiteral("QWidget#equipmentDocumentSheet { background: %1; }\n")
                 .arg(cssColour(theme.surface));
    return s;
}

// The glyph of a name in the icon font; none for a name the font does not have.
QChar glyphOf(const std::optional<QString> &name)
{
    return name ? TarvikIcons::mapIcon().value(*name) : QChar();
}

// A round button filled with the picker's colour, holding one glyph of the icon font.
class GlyphRoundButton final : public QAbstractButton
{
public:
    GlyphRoundButton(QChar glyph, int diameter, QWidget *parent)
        : QAbstractButton(parent), m_glyph(glyph)
    {
        setCursor(Qt::PointingHandCursor);
        // Tab can bring the focus here, while a click leaves it where it was.
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(diameter, diameter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Looked up at each paint instead of stored, so a repaint after a change of theme uses the
        // new colours.
        const EquipmentDocumentColours &c = equipmentDocumentColours(currentTheme());
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // One pixel is left free on each side so that the smoothed edge is not cut off by the
        // widget: a button 48 wide draws a circle 46 wide.
        const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(Qt::NoPen);
        p.setBrush(isEnabled() ? c.button : c.disabledButton);
        p.drawEllipse(circle);
        // A null glyph, which glyphOf gives for a missing or unknown name, leaves a plain disc.
        if (m_glyph.isNull())
            return;
        QFont font(TarvikIcons::fontFamily());
        // The glyph grows with the button: a height of 48 gives 21.6, rounded to 22 pixels.
        font.setPixelSize(qRound(height() * 0.45));
        p.setFont(font);
        p.setPen(c.onButton);
        p.drawText(rect(), Qt::AlignCenter, QString(m_glyph));
    }

private:
    QChar m_glyph;
};

// The frame draws no line of its own. What shows is the background that the style sheet gives this
// kind, over one pixel of height.
QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setProperty("kind", QStringLiteral("equipmentDocumentDivider"));
    line->setFixedHeight(1);
    return line;
}

} // namespace

// Nothing is copied: the result refers to the list in the bloc's state, so a caller that needs it
// past the next change must copy it.
const QList<Document> &selectEquipmentDocuments(const EquipmentDocumentBloc &bloc)
{
    return bloc.state().data;
}

// Keeps the given order and compares the name only. An empty search returns all documents without
// comparing.
QList<Document> documentsMatching(const QList<Document> &documents, const QString &search)
{
    if (search.isEmpty())
        return documents;
    QList<Document> out;
    for (const Document &d : documents) {
        if (searchWithoutAccents(d.nom, search))
            out.append(d);
    }
    return out;
}

// ---- EquipmentTreePicker

EquipmentTreePicker::EquipmentTreePicker(const EquipmentBloc &equipment,
                                         std::optional<qint64> selected,
                                         std::function<void(const QString &)> onKey,
                                         QWidget *parent)
    : QWidget(parent), m_equipment(equipment), m_selected(selected), m_onKey(std::move(onKey)),
      m_column(new QVBoxLayout(this))
{
    setObjectName(QString::fromLatin1(kEquipmentTreePickerName));
    m_column->setContentsMargins(0, 0, 0, 0);
    // The tree is made from the equipment list, so a changed list needs a new picker. The call to
    // rebuild below makes the first one without waiting for a change.
    watch(
            m_equipment, this, [](const EquipmentState &s) { return s.data; },
            [this](const auto &, const auto &) { rebuild(); });
    rebuild();
}

void EquipmentTreePicker::rebuild()
{
    // The old picker lives on until the event loop deletes it, while m_picker moves to the new one
    // at once.
    if (m_picker)
        m_picker->deleteLater();
    TreePicker::Options options;
    // Documents belong to machines that have parts too: a parent's label picks it, its arrow
    // opens it.
    options.parentSelectable = true;
    // The picker is replaced from a later turn only, as the callback may run inside it.
    options.onChanged = [self = QPointer<EquipmentTreePicker>(this)](const Value &key) {
        // Only text keys are passed on; an empty Value, used here for no choice, goes no further.
        if (self && self->m_onKey && key.isText())
            self->m_onKey(key.toText());
    };
    // The tree's keys are texts, so the id 42 goes in as "42"; DocumentEquipmentSheet::chooseKey
    // turns such a key back into a number.
    const Value selected = m_selected ? Value(QString::number(*m_selected)) : Value();
    m_picker = new TreePicker(equipment::buildTree(m_equipment.state().data, currentTheme()),
                              selected, std::move(options), currentTheme(), this);
    m_column->addWidget(m_picker);
}

void EquipmentTreePicker::clearSelection()
{
    // The stored id is cleared along with the picker's value, because rebuild starts the next
    // picker from it and would bring the choice back.
    m_selected.reset();
    if (m_picker)
        m_picker->setValue(Value());
}

// ---- DocumentEquipmentListItem

DocumentEquipmentListItem::DocumentEquipmentListItem(
        Document document, bool marked, std::function<void(std::optional<qint64>)> onTap,
        QWidget *parent)
    : QWidget(parent), m_document(std::move(document)), m_marked(marked), m_onTap(std::move(onTap)),
      m_name(new QLabel(this))
{
    setObjectName(QString::fromLatin1(kEquipmentDocumentRowName));
    setProperty("documentId", m_document.id);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kDocumentRowHeight);
    const QString name = m_document.nom.value_or(QString());
    setAccessibleName(name);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kDocumentGap, 0, kDocumentGap, 0);
    row->setSpacing(kDocumentGap);
    auto *glyph = new QLabel(this);
    glyph->setObjectName(QStringLiteral("equipmentDocumentGlyph"));
    glyph->setProperty("kind", QStringLiteral("equipmentDocumentGlyph"));
    glyph->setFixedSize(kIconSize, kIconSize);
    glyph->setAlignment(Qt::AlignCenter);
    const QString glyphName = documentGlyphName(m_document.type);
    // Without a glyph name the label stays blank but keeps its fixed size, so the names of all
    // rows start at the same place.
    if (!glyphName.isEmpty())
        glyph->setText(QString(TarvikIcons::getIconData(glyphName)));
    row->addWidget(glyph);
    m_name->setObjectName(QStringLiteral("equipmentDocumentName"));
    m_name->setProperty("kind", QStringLiteral("equipmentDocumentName"));
    // Keeps the whole name readable on the label, whose own text may be shortened by resizeEvent.
    m_name->setProperty("fullText", name);
    m_name->setToolTip(name);
    // With its width ignored the label can become narrower than its text. Otherwise a long name
    // would set the row's minimum width and would not be shortened.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The row's direction places the name, not its text's: a French name starts at the right
    // in Arabic.
    m_name->setAlignment(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft)
                         | Qt::AlignAbsolute | Qt::AlignVCenter);
    m_name->setText(name);
    row->addWidget(m_name, 1);
    auto *mark = new QLabel(QString(TarvikIcons::getIconData(QStringLiteral("icon-check"))), this);
    mark->setObjectName(QStringLiteral("equipmentDocumentMark"));
    mark->setProperty("kind", QStringLiteral("equipmentDocumentMark"));
    mark->setAccessibleName(uiText(u"Sélectionné"));
    // A hidden check mark keeps its space, so the name has the same width in marked and unmarked
    // rows.
    QSizePolicy keep = mark->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    mark->setSizePolicy(keep);
    mark->setVisible(m_marked);
    row->addWidget(mark);
}

void DocumentEquipmentListItem::tap()
{
    if (!m_onTap)
        return;
    // A copy: the report may delete this row.
    const auto run = m_onTap;
    // A document without a file reports no id, which in the end closes the sheet without selecting
    // anything.
    run(m_document.file ? std::optional<qint64>(m_document.file->id) : std::nullopt);
}

// A tap is a left button released inside the row, so dragging off the row before letting go
// cancels it. It runs after the base class has had the event, since it can lead to this row's
// removal.
void DocumentEquipmentListItem::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

void DocumentEquipmentListItem::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Shortening starts from the document's name and not from the label's text, so a row that
    // becomes wider gets its letters back.
    const QString name = m_document.nom.value_or(QString());
    m_name->setText(
            m_name->fontMetrics().elidedText(name, Qt::ElideRight, qMax(0, m_name->width())));
}

// ---- DocumentEquipmentList

DocumentEquipmentList::DocumentEquipmentList(std::optional<qint64> marked,
                                             std::function<void(std::optional<qint64>)> onPick,
                                             QWidget *parent)
    : QWidget(parent), m_rows(new QVBoxLayout(this)), m_marked(marked), m_onPick(std::move(onPick))
{
    setObjectName(QStringLiteral("equipmentDocumentList"));
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // A few rows gather at the top instead of spreading over the whole height.
    m_rows->setAlignment(Qt::AlignTop);
}

void DocumentEquipmentList::setDocuments(const QList<Document> &documents)
{
    m_documents = documents;
    // Empties the layout of rows and dividers alike. The layout items go at once, but the widgets
    // only through deleteLater, as the call may come while one of them is still handling an event.
    // items() reads the layout and so no longer sees the old rows.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    const QPointer<DocumentEquipmentList> self(this);
    bool first = true;
    for (const Document &d : documents) {
        if (!first)
            m_rows->addWidget(divider(this));
        first = false;
        // The mark goes by the id of the file, not of the document: with 12 marked, the row whose
        // file has id 12 is checked. A document without a file is never marked.
        const bool marked = m_marked && d.file && d.file->id == *m_marked;
        m_rows->addWidget(new DocumentEquipmentListItem(
                d, marked,
                [self](std::optional<qint64> fileId) {
                    if (!self)
                        return;
                    // Only stored here: the rows on screen keep their marks until the next
                    // setDocuments. The report comes after it, as the last step, because it may
                    // close the sheet this list belongs to.
                    self->m_marked = fileId;
                    if (self->m_onPick)
                        self->m_onPick(fileId);
                },
                this));
    }
}

QList<DocumentEquipmentListItem *> DocumentEquipmentList::items() const
{
    QList<DocumentEquipmentListItem *> out;
    for (int i = 0; i < m_rows->count(); ++i) {
        // Dividers share the layout with the rows, and the cast leaves them out.
        if (auto *row = qobject_cast<DocumentEquipmentListItem *>(m_rows->itemAt(i)->widget()))
            out.append(row);
    }
    return out;
}

// ---- DocumentEquipmentSheet

DocumentEquipmentSheet::DocumentEquipmentSheet(const EquipmentBloc &equipment,
                                               EquipmentDocumentBloc &documents,
                                               std::optional<qint64> marked,
                                               std::function<void(std::optional<qint64>)> onFile,
                                               QWidget *parent)
    : QWidget(parent), m_equipment(equipment), m_documents(documents),
      m_pages(new QStackedWidget(this)), m_back(new QToolButton), m_listPages(new QStackedWidget)
{
    setObjectName(QStringLiteral("equipmentDocumentSheet"));
    setAttribute(Qt::WA_StyledBackground);
    setLookStyle(*this, &documentSheetStyle);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_pages);

    const QPointer<DocumentEquipmentSheet> self(this);
    // The tree starts without a selection even when a file is marked, because the mark is a file's
    // id and does not tell which equipment it belongs to.
    m_tree = new EquipmentTreePicker(m_equipment, std::nullopt, [self](const QString &key) {
        if (self)
            self->chooseKey(key);
    });
    m_pages->addWidget(m_tree);

    // This page, the back button and the inner pages are made without a parent. They get one when
    // they are added to the layouts and stacks below, and so end up owned by the sheet.
    auto *documentsPage = new QWidget;
    auto *documentsColumn = new QVBoxLayout(documentsPage);
    documentsColumn->setContentsMargins(0, 0, 0, 0);
    documentsColumn->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(kDocumentGap, kDocumentGap, kDocumentGap, kDocumentGap);
    head->setSpacing(kDocumentGap);
    m_back->setObjectName(QStringLiteral("equipmentDocumentBack"));
    // The arrow is chosen by hand for each reading direction, as a glyph from a font is not
    // mirrored with the layout.
    m_back->setText(QString(TarvikIcons::getIconData(
            QGuiApplication::isRightToLeft() ? QStringLiteral("icon-fleche-droite")
                                             : QStringLiteral("icon-fleche-gauche"))));
    m_back->setAccessibleName(uiText(u"Retour"));
    m_back->setToolTip(uiText(u"Retour"));
    m_back->setCursor(Qt::PointingHandCursor);
    const int target = currentTheme().touchTarget;
    m_back->setFixedSize(target, target);
    connect(m_back, &QToolButton::clicked, this, [this] { back(); });
    head->addWidget(m_back);
    m_searchInput
            = new SearchInput(uiText(u"Rechercher"), nullptr, nullptr, [self](const QString &text) {
                  if (!self)
                      return;
                  // Kept in a member because showDocuments also runs when the bloc's state changes
                  // and must filter the new documents by the same text.
                  self->m_search = text;
                  self->showDocuments();
              });
    head->addWidget(m_searchInput, 1);
    documentsColumn->addLayout(head);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_list = new DocumentEquipmentList(marked, std::move(onFile));
    // QScrollArea turns on the widget's background filling in this call, so it has to be switched
    // off afterwards, not before.
    scroll->setWidget(m_list);
    // The rows lie on the sheet's own colour.
    m_list->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    // The order in which the three pages are added fixes the indexes that showDocuments uses: 0
    // for the rows, 1 for the busy sign, 2 for the empty result.
    m_listPages->addWidget(scroll);
    auto *busy = new QWidget;
    auto *busyColumn = new QVBoxLayout(busy);
    busyColumn->addWidget(new BusyIndicator(target, busy), 0, Qt::AlignCenter);
    m_listPages->addWidget(busy);
    m_listPages->addWidget(new NoneItemText);
    documentsColumn->addWidget(m_listPages, 1);
    m_pages->addWidget(documentsPage);

    // The status is watched as well as the data: a load that ends with the same empty list must
    // still replace the busy sign with the empty result.
    watch(
            m_documents, this,
            [](const EquipmentDocumentState &s) { return std::pair(s.data, s.status); },
            [this](const auto &, const auto &) { showDocuments(); });
}

QLineEdit *DocumentEquipmentSheet::searchField() const
{
    return m_searchInput->field();
}

void DocumentEquipmentSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The height is taken on showing, when the sheet stands in its final window. Resizing the
    // window afterwards does not change it until the next show.
    if (QWidget *w = window())
        setFixedHeight(qRound(w->height() * kSheetShare));
}

void DocumentEquipmentSheet::chooseKey(const QString &key)
{
    // "42" gives 42; a key that is not a whole number is ignored and the tree stays in view.
    bool ok = false;
    const qint64 id = key.toLongLong(&ok);
    if (!ok)
        return;
    // Set before the event is added, because showDocuments does nothing without an id and the
    // event might change the state before the call returns.
    m_equipmentId = id;
    m_documents.add(EquipmentDocumentGetEvent{id});
    m_pages->setCurrentIndex(1);
    // Shows what the state holds right now; the documents asked for arrive later through the
    // watch.
    showDocuments();
}

void DocumentEquipmentSheet::back()
{
    // Without an id showDocuments returns early, so an answer that arrives late leaves the list
    // alone while the tree is in view.
    m_equipmentId.reset();
    m_tree->clearSelection();
    m_pages->setCurrentIndex(0);
}

void DocumentEquipmentSheet::showDocuments()
{
    if (!m_equipmentId)
        return;
    const EquipmentDocumentState &s = m_documents.state();
    const QList<Document> shown = documentsMatching(s.data, m_search);
    m_list->setDocuments(shown);
    // Matching documents are shown whatever the status is, so a reload does not hide them. The
    // status matters only when nothing matches: busy while loading, the empty result otherwise.
    if (!shown.isEmpty())
        m_listPages->setCurrentIndex(0);
    else
        m_listPages->setCurrentIndex(s.status == StatusEnum::loading ? 1 : 2);
}

// ---- DocumentEquipmentActionSheet

DocumentEquipmentActionSheet::DocumentEquipmentActionSheet(
        Params params, const EquipmentBloc *equipment, EquipmentDocumentBloc *documents,
        const StateHolder<AuthenticationState> *authentication, QWidget *parent)
    : QWidget(parent), m_params(std::move(params)), m_equipment(equipment), m_documents(documents)
{
    setObjectName(QStringLiteral("equipmentDocumentPicker"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // The equipment menu's own glyph; the built-in entry's without a session.
    const std::optional<QString> icon = authentication
            ? equipmentMenuItem(authentication->state()).icon
            : std::optional<QString>(QStringLiteral("icon-equipement"));
    m_button = new GlyphRoundButton(glyphOf(icon), currentTheme().touchTarget, this);
    m_button->setObjectName(QString::fromLatin1(kEquipmentDocumentOpenName));
    m_button->setAccessibleName(uiText(u"Choisir un document d'équipement"));
    m_button->setToolTip(uiText(u"Choisir un document d'équipement"));
    // Either bloc may be null, and the button is then disabled just as it is by the parameters.
    m_button->setEnabled(!m_params.disabled && m_equipment && m_documents);
    row->addWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, [this] { press(); });
}

void DocumentEquipmentActionSheet::press()
{
    // Repeats the button's own condition, since both pointers are dereferenced below.
    if (m_params.disabled || !m_equipment || !m_documents)
        return;
    const QPointer<DocumentEquipmentActionSheet> self(this);
    // The callback needs the address of the very widget it is passed to, which does not exist yet.
    // It captures this shared, still empty pointer, which is filled right after the construction.
    // The QPointer inside turns null if the sheet's content is deleted first.
    auto at = std::make_shared<QPointer<QWidget>>();
    auto *content = new DocumentEquipmentSheet(*m_equipment, *m_documents, m_params.selected,
                                               [self, at](std::optional<qint64> fileId) {
                                                   // When this button is already gone there is nobody
                                                   // to take the file, but the sheet is still closed.
                                                   if (self)
                                                       self->report(fileId, *at);
                                                   else if (*at)
                                                       cancelActionSheet(*at);
                                               });
    *at = content;
    BottomSheet::open(this, content);
}

void DocumentEquipmentActionSheet::report(std::optional<qint64> fileId, QWidget *sheetContent)
{
    if (fileId) {
        // Stored before the owner is told, and used as the marked file the next time press opens
        // the sheet.
        m_params.selected = fileId;
        if (m_params.onSelect)
            m_params.onSelect(*fileId);
    }
    // Closes the sheet whether or not an id came; a null pointer means its content is already
    // gone.
    if (sheetContent)
        cancelActionSheet(sheetContent);
}

} // namespace tarvik
