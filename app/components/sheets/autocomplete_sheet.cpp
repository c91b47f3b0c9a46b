/*
 * Pairs a search field with a results view that the caller's builder supplies for the current
 * text. The controller is the centre: typing and the clear glyph both change its text, and its
 * change signal updates the glyph and asks the builder again. Each change leads to an immediate
 * rebuild and a queued one, and the builder may return the same widget to keep it.
 */
#include "components/sheets/autocomplete_sheet.h"

#include "components/inputs/base_input.h"
#include "components/inputs/input_style.h"
#include "components/inputs/text_controller.h"
#include "components/kit_look.h"
#include "core/translation_service.h"
#include "theme/theme.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace tarvik {

AutocompleteSheet::AutocompleteSheet(Builder builder, TextController *controller, QWidget *parent)
    : QWidget(parent), m_builder(std::move(builder)),
      m_controller(controller ? controller : new TextController(this)),
      m_search(new BaseInput(m_controller, this)),
      m_clear(new KitGlyph(KitGlyph::Shape::Cancel, "muted")), m_searchRow(new QHBoxLayout),
      m_column(new QVBoxLayout(this))
{
    setObjectName(QString::fromLatin1(kAutocompleteSheetName));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_searchRow->setContentsMargins(kitLook().sheetMargin, kitLook().sheetMargin,
                                    kitLook().sheetMargin, kitLook().sheetMargin);
    m_searchRow->setSpacing(kitLook().sheetTrailingGap);
    m_searchRow->addWidget(m_search, 1);
    m_column->addLayout(m_searchRow);

    m_search->setHint(uiText(u"Rechercher"));
    m_search->setKeyboard(BaseInput::Keyboard::Text);
    m_search->setValid(true);
    m_clear->setClickable(true);
    m_clear->setObjectName(QStringLiteral("kitGlyph"));
    m_search->setSuffix(m_clear);
    // Set by hand once, since the controller may already hold text and the signal is connected
    // only afterwards.
    m_clear->setVisible(!m_controller->text().isEmpty());
    connect(m_clear, &KitGlyph::clicked, m_controller, &TextController::clear);

    connect(m_controller, &TextController::textChanged, this, [this](const QString &text) {
        m_clear->setVisible(!text.isEmpty());
        rebuild();
        // Once more after the current round, for callers whose items follow the same change.
        if (!m_againQueued) {
            // Three changes within one round give three immediate rebuilds but only one queued.
            m_againQueued = true;
            QTimer::singleShot(0, this, [this] {
                // Cleared before the rebuild, so a text change made by the builder can queue
                // another round.
                m_againQueued = false;
                rebuild();
            });
        }
    });
    rebuild();
}

void AutocompleteSheet::setTrailing(QWidget *view)
{
    delete m_trailing;
    m_trailing = view;
    if (view) {
        view->setParent(this);
        m_searchRow->addWidget(view, 0, Qt::AlignVCenter);
        view->show();
    }
}

QSize AutocompleteSheet::sizeHint() const
{
    const QSize base = QWidget::sizeHint();
    // Multiplying first keeps the integer division exact enough: a window of 800 at 90 percent
    // gives 720, while 90 / 100 alone would be 0.
    return {base.width(), window()->height() * kitLook().sheetHeightPercent / 100};
}

void AutocompleteSheet::rebuild()
{
    QWidget *next = m_builder ? m_builder(m_controller->text(), this) : nullptr;
    // The same widget, or null twice, means nothing to swap; going on would hide and delete the
    // view still in use.
    if (next == m_results)
        return;
    if (m_results) {
        m_results->hide();
        // Deletion waits for the event loop, because the change may come from a signal of the old
        // view itself; hiding it first removes it from sight at once.
        m_results->deleteLater();
    }
    m_results = next;
    if (next) {
        m_column->addWidget(next, 1);
        next->show();
    }
}

} // namespace tarvik
