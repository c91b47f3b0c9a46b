/*
 * Shows the readings of one equipment as rows under a fixed header and opens the definition form
 * for a clicked row or the plus button. The inputs are replaced as a whole by setInputs, and
 * rebuild then makes the body anew, either a busy indicator or a scrolling list of rows. Header
 * and rows get their layout from the same helper, which keeps the columns aligned. Both ways of
 * opening end in openForm, which hands the opener a builder working on copies, so an open panel
 * does not depend on the rows that started it.
 */
#include "modules/activity/reading_definition_table.h"

#include "components/core/busy_indicator.h"
#include "components/core/tarvik_icons.h"
#include "components/layout/side_panel.h"
#include "core/absent_part.h"
#include "core/translation_service.h"
#include "models/activity/releve_type.h"
#include "theme/theme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik::activity_setup {

namespace {

// Shares of the width left after margins, gaps and the trailing space. They add up to 10, so 500
// pixels are split into 100 for the id, 200 for the name, 150 for the type and 50 left free.
constexpr int kIdStretch = 2;
constexpr int kNameStretch = 4;
constexpr int kTypeStretch = 3;
constexpr int kFreeStretch = 1;

// The rules match on the "kind" property and are set on the table itself, so rows made by a later
// rebuild get them too. A widget with another kind stays unstyled.
QString readingTableStyle()
{
    const ThemeData &t = currentTheme();
    return QStringLiteral("QLabel[kind=\"releveTableHead\"] { color: %1; font-weight: 700; }"
                          "QLabel[kind=\"releveTableCell\"] { color: %1; }"
                          "QFrame[kind=\"releveTableLine\"] { background: %2; border: none; }"
                          "QToolButton[kind=\"releveTableAdd\"] { color: %3; border: none; "
                          "background: transparent; }"
                          "QScrollArea[kind=\"releveTableRows\"] { background: transparent; "
                          "border: none; }")
            .arg(cssColour(t.textStrong), cssColour(t.line), cssColour(t.iconMuted));
}

QFrame *tableDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setProperty("kind", QStringLiteral("releveTableLine"));
    line->setFixedHeight(1);
    return line;
}

// The three columns of the header and of every row, so that the rows line up under the header;
// the trailing space stands where the header has its add button.
QHBoxLayout *tableColumns(QWidget *owner, QWidget *id, QWidget *name, QWidget *type,
                          QWidget *trailing)
{
    const ThemeData &theme = currentTheme();
    auto *row = new QHBoxLayout(owner);
    row->setContentsMargins(theme.spaceS, theme.spaceXs, theme.spaceS, theme.spaceXs);
    row->setSpacing(theme.spaceM);
    row->addWidget(id, kIdStretch);
    row->addWidget(name, kNameStretch);
    row->addWidget(type, kTypeStretch);
    row->addStretch(kFreeStretch);
    // Data rows pass null here. Their filler has the width of the header's button but no height,
    // so it aligns the columns without making the row taller.
    if (!trailing) {
        // A widget, not a spacing: the layout spaces both alike.
        trailing = new QWidget(owner);
        trailing->setFixedSize(theme.touchTarget, 0);
    }
    row->addWidget(trailing);
    return row;
}

// A cell starts at its column's leading edge whatever its text's own direction: a French name in
// an Arabic table lines up with its column, not with the opposite edge.
class ReadingCell final : public QLabel
{
public:
    ReadingCell(const QString &text, const char *kind, QWidget *parent) : QLabel(text, parent)
    {
        setProperty("kind", QString::fromLatin1(kind));
        // Names are entered by users; as plain text a name such as "<b>A</b>" is shown literally
        // instead of being read as markup.
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        // The columns keep their shares; a long word breaks inside its own column.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        align();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        // The direction can change after construction, for instance when the cell inherits it from
        // a parent, so the edge is worked out again.
        if (event->type() == QEvent::LayoutDirectionChange)
            align();
        QLabel::changeEvent(event);
    }

private:
    void align()
    {
        const Qt::Alignment edge
                = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
        // AlignAbsolute stops Qt from mirroring left and right by itself. Without it the side
        // chosen above could be flipped again.
        setAlignment(edge | Qt::AlignAbsolute | Qt::AlignVCenter);
    }
};

// A whole row is the tap target; its labels let the presses through.
class ReadingRow final : public QAbstractButton
{
public:
    explicit ReadingRow(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("releveTableRow"));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        setMinimumHeight(currentTheme().touchTarget);
    }

    QSize sizeHint() const override
    {
        // The layout is installed after construction by tableColumns, so these size methods must
        // also work while there is none.
        const QSize hint = layout() ? layout()->sizeHint() : QSize();
        return hint.expandedTo(minimumSize());
    }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }
    bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
    // Long names wrap, so a narrower row needs more height. With a touch target of 48, content 30
    // high still gives 48 and content 70 high gives 70; -1 means that the height does not depend
    // on the width.
    int heightForWidth(int width) const override
    {
        return layout() ? qMax(layout()->totalHeightForWidth(width), minimumHeight()) : -1;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // An idle row paints nothing and lets the background show through; the fill marks a
        // pressed row or the one with keyboard focus.
        if (!isDown() && !hasFocus())
            return;
        QPainter painter(this);
        painter.fillRect(rect(), currentTheme().subtleFill);
    }
};

} // namespace

QString getReleveTypeName(qint64 type)
{
    return releveTypeName(type);
}

// An empty opener is replaced by handleShowReleveModal, so m_opener can be called without a test.
// The form builder has no such default, and openForm checks it.
ActivityPropertyList::ActivityPropertyList(Inputs inputs, ActivityPropertyFormBuilder form,
                                           ReadingPanelOpener opener, QWidget *parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_form(std::move(form)),
      m_opener(opener ? std::move(opener) : ReadingPanelOpener(&handleShowReleveModal)),
      m_add(new QToolButton)
{
    setObjectName(QStringLiteral("activityPropertyList"));
    setStyleSheet(readingTableStyle());
    const ThemeData &theme = currentTheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = m_header = new QWidget(this);
    m_add->setParent(header);
    m_add->setProperty("kind", QStringLiteral("releveTableAdd"));
    QFont glyphs(TarvikIcons::fontFamily());
    glyphs.setPixelSize(theme.fontXl);
    m_add->setFont(glyphs);
    m_add->setText(QString(TarvikIcons::getIconData(QStringLiteral("icon-plus"))));
    // The rows keep the same width free where the header has the button.
    m_add->setFixedSize(theme.touchTarget, theme.touchTarget);
    m_add->setAccessibleName(uiText(u"Ajouter"));
    // The flag is read at each click, so a change through setInputs takes effect without
    // connecting again.
    connect(m_add, &QToolButton::clicked, this, [this] {
        // A valid activity's readings are only looked at.
        if (!m_inputs.readOnly)
            openForm(std::nullopt);
    });
    tableColumns(header, headerCell(uiText(u"ID"), header), headerCell(uiText(u"Nom"), header),
                 headerCell(uiText(u"Type"), header), m_add);
    column->addWidget(header);
    column->addWidget(tableDivider(this));

    // Must exist before rebuild, which puts its content here. The header stays outside, so it
    // neither scrolls nor is rebuilt.
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_body, 1);
    rebuild();
}

void ActivityPropertyList::setInputs(Inputs inputs)
{
    // With equal inputs the rows are left alone, which keeps their focus and the scroll position
    // when the owner builds again without a change.
    if (inputs == m_inputs)
        return;
    m_inputs = std::move(inputs);
    rebuild();
}

QList<QWidget *> ActivityPropertyList::rows() const
{
    return m_rows;
}

QList<QLabel *> ActivityPropertyList::cellsOf(int row) const
{
    // With three rows, -1 gives the header, 0 to 2 give the rows, and any other number gives an
    // empty list.
    if (row < -1 || row >= m_rows.size())
        return {};
    const QLayout *layout = (row < 0 ? m_header : m_rows.at(row))->layout();
    QList<QLabel *> cells;
    for (int i = 0; i < layout->count(); ++i) {
        // The stretch has no widget and the trailing item is no label, so the cast drops both and
        // leaves id, name and type in layout order.
        if (auto *label = qobject_cast<QLabel *>(layout->itemAt(i)->widget()))
            cells.append(label);
    }
    return cells;
}

// Does not refuse a read-only activity: its rows still open, and the request carries the flag on
// to the form.
void ActivityPropertyList::openForm(const std::optional<Survey> &reading)
{
    QWidget *window = this->window();
    if (!m_form) {
        reportAbsentPart("reading definition form");
        return;
    }
    // The panel outlives a rebuild of the table and builds its form again when the window
    // turns: it keeps copies, never the table.
    ReadingFormRequest request{reading, m_inputs.activityId, m_inputs.equipmentId,
                               m_inputs.readOnly, false};
    m_opener(
            *window,
            [form = m_form, request](bool wide, const PageCloser &close) {
                // The builder can run several times, so each run sets the panel mode on a fresh
                // copy and leaves the captured request as it was.
                ReadingFormRequest shown = request;
                shown.sidePanel = wide;
                return form(shown, close);
            },
            kReadingFormWidthFactor);
}

QLabel *ActivityPropertyList::headerCell(const QString &text, QWidget *parent)
{
    return new ReadingCell(text, "releveTableHead", parent);
}

QLabel *ActivityPropertyList::dataCell(const QString &text, QWidget *parent)
{
    return new ReadingCell(text, "releveTableCell", parent);
}

QWidget *ActivityPropertyList::dataRow(const Survey &reading, QWidget *parent)
{
    auto *row = new ReadingRow(parent);
    row->setAccessibleName(reading.name);
    tableColumns(row, dataCell(QString::number(reading.id), row), dataCell(reading.name, row),
                 dataCell(getReleveTypeName(reading.type), row), nullptr);
    // The handler holds its own copy of the reading, because the list in m_inputs is replaced by
    // setInputs.
    connect(row, &QAbstractButton::clicked, this, [this, reading] { openForm(reading); });
    return row;
}

void ActivityPropertyList::rebuild()
{
    // Deleting the content destroys the rows and the busy indicator with it. m_busy and m_rows are
    // plain pointers that would be left dangling, so they are reset before anything else is built.
    delete m_content;
    m_content = nullptr;
    m_busy = nullptr;
    m_rows.clear();
    const ThemeData &theme = currentTheme();
    // Loading wins over the readings: even if some are given, no rows are made and rows() stays
    // empty.
    if (m_inputs.loading) {
        m_content = new QWidget(this);
        auto *centre = new QVBoxLayout(m_content);
        m_busy = new BusyIndicator(theme.touchTarget, m_content);
        centre->addWidget(m_busy, 0, Qt::AlignCenter);
        m_body->addWidget(m_content, 1);
        return;
    }
    auto *scroll = new QScrollArea(this);
    scroll->setProperty("kind", QStringLiteral("releveTableRows"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(scroll);
    list->setAutoFillBackground(false);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (qsizetype i = 0; i < m_inputs.readings.size(); ++i) {
        // Lines stand between rows only, so three rows get two; the one under the header belongs
        // to the header.
        if (i > 0)
            rows->addWidget(tableDivider(list));
        QWidget *row = dataRow(m_inputs.readings.at(i), list);
        rows->addWidget(row);
        m_rows.append(row);
    }
    // Takes up the spare height, so a few rows stay at the top instead of spreading over the area.
    rows->addStretch(1);
    scroll->setWidget(list);
    scroll->viewport()->setAutoFillBackground(false);
    m_content = scroll;
    m_body->addWidget(m_content, 1);
}

} // namespace tarvik::activity_setup
