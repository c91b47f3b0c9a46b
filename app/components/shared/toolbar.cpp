/*
 * Builds the top bar of a list screen as one frame inside another. The search box lays out its
 * line edit between two optional views, and the outer bar stacks a row of fixed height, holding
 * that box, over an optional lower widget. Typed text goes straight from the line edit to the
 * caller's callback, and neither class keeps a copy. The sizes from kitLook() are read once,
 * during construction.
 */
#include "components/shared/toolbar.h"

#include "components/kit_look.h"
#include "theme/theme.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tarvik {

SearchInput::SearchInput(const QString &hint, QWidget *leading, QWidget *trailing,
                         std::function<void(const QString &)> onChanged, QWidget *parent)
    : QFrame(parent), m_field(new QLineEdit(this))
{
    setObjectName(QStringLiteral("searchInput"));
    setFixedHeight(kitLook().searchHeight);
    m_field->setObjectName(QString::fromLatin1(kSearchFieldName));
    m_field->setPlaceholderText(hint);
    m_field->setFrame(false);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kitLook().searchInset, 0, kitLook().searchInset, 0);
    row->setSpacing(kitLook().searchInset);
    if (leading)
        row->addWidget(leading);
    row->addWidget(m_field, 1);
    if (trailing)
        row->addWidget(trailing);
    // Edits by the user only, as typed; text set by the program is not an edit.
    if (onChanged)
        connect(m_field, &QLineEdit::textEdited, this, std::move(onChanged));
}

Toolbar::Toolbar(Params params, QWidget *parent)
    : QFrame(parent), m_search(new SearchInput(params.hint, params.leading, params.trailing,
                                               std::move(params.onSearch), this)),
      m_bottom(params.bottom), m_barHeight(params.barHeight)
{
    setObjectName(QStringLiteral("toolbar"));
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QWidget(this);
    bar->setFixedHeight(m_barHeight);
    auto *row = new QHBoxLayout(bar);
    const int side = kitLook().toolbarSpacing;
    row->setContentsMargins(side, 0, side, 0);
    row->addWidget(m_search);
    column->addWidget(bar);
    if (m_bottom)
        column->addWidget(m_bottom);
    // The layout holds the height at sizeHint(), so that method has to count the lower widget too;
    // only the width grows.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize Toolbar::sizeHint() const
{
    // The larger of the lower widget's hint and its minimum counts: a hint of 40, a minimum of 48
    // and a bar of 70 give 118.
    const int below
            = m_bottom ? m_bottom->sizeHint().expandedTo(m_bottom->minimumSize()).height() : 0;
    return {QFrame::sizeHint().width(), m_barHeight + below};
}

} // namespace tarvik
