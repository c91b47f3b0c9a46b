/*
 * Filters articles by name or serial, and shows the chosen one either as a text that opens a
 * searchable list of check rows or as a tree field. In CodeArticleActionSheet the sheet's content
 * gets its rows from articlesMatching and their check marks from m_value. A tap changes m_value,
 * refreshes the text, closes the sheet and then reports. The closed text comes from m_articles and
 * m_value together, so a change of either must be followed by showText.
 */
#include "modules/equipment/equipment_article_fields.h"

#include "components/inputs/text_controller.h"
#include "components/shared/placeholders.h"
#include "components/sheets/action_sheet.h"
#include "components/sheets/autocomplete_sheet.h"
#include "components/sheets/bottom_sheet.h"
#include "components/sheets/option_lists.h"
#include "components/tree/tree_fields.h"
#include "core/translation_service.h"
#include "core/utils/utilities.h"
#include "theme/theme.h"

#include <QFrame>
#include <QVBoxLayout>

namespace tarvik {

QList<Equipment> articlesMatching(const QList<Equipment> &articles, const QString &search)
{
    if (search.isEmpty())
        return articles;
    QList<Equipment> out;
    for (const Equipment &a : articles) {
        // Without general data or a serial the code compared is an empty text, which leaves the
        // name to decide.
        const QString code = a.general ? a.general->serial.value_or(QString()) : QString();
        if (searchWithoutAccents(a.name, search) || searchWithoutAccents(code, search))
            out.append(a);
    }
    return out;
}

CodeArticleActionSheet::CodeArticleActionSheet(QList<Equipment> articles,
                                               std::optional<qint64> value, const QString &label,
                                               bool valid, bool readOnly, OnChanged onChanged,
                                               QWidget *parent)
    : QWidget(parent), m_articles(std::move(articles)), m_value(value), m_readOnly(readOnly),
      m_onChanged(std::move(onChanged)), m_text(new TextController(this)),
      m_sheet(new ActionSheet(m_text, this))
{
    setObjectName(QStringLiteral("codeArticleField"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_sheet);
    m_sheet->setLabel(label);
    m_sheet->setValid(valid);
    m_sheet->setReadOnly(readOnly);
    // The content reads the members when it runs, so rows built after setArticles or setValue show
    // the new state; rows already built stay as they are.
    m_sheet->setContent([this](QWidget *parent) -> QWidget * {
        return new AutocompleteSheet(
                [this](const QString &search, QWidget *holder) -> QWidget * {
                    auto *list = new QWidget(holder);
                    auto *rows = new QVBoxLayout(list);
                    rows->setContentsMargins(0, 0, 0, 0);
                    rows->setSpacing(0);
                    int shown = 0;
                    for (const Equipment &a : articlesMatching(m_articles, search)) {
                        // The counter is compared before it is raised, so the first row gets no
                        // line above it: three matches give two dividers. A count still at zero
                        // after the loop means nothing matched.
                        if (shown++ > 0) {
                            auto *line = new QFrame(list);
                            line->setProperty("kind", QStringLiteral("checkRowDivider"));
                            rows->addWidget(line);
                        }
                        // The id is copied because `a` belongs to a temporary list that ends with
                        // the loop, while the tap runs later.
                        const qint64 id = a.id;
                        rows->addWidget(new CheckMarkRow(
                                QString::number(id), a.name, m_value == id, [this, id] { tap(id); },
                                list));
                    }
                    if (shown == 0)
                        rows->addWidget(new NoneItem(list), 0, Qt::AlignHCenter);
                    rows->addStretch(1);
                    // Remembered so that openRows can find the rows and tap can close the sheet
                    // from inside it. The QPointer turns null once the list is deleted.
                    m_rows = list;
                    return list;
                },
                nullptr, parent);
    });
    showText();
}

void CodeArticleActionSheet::setArticles(QList<Equipment> articles)
{
    m_articles = std::move(articles);
    showText();
}

void CodeArticleActionSheet::setValue(std::optional<qint64> value)
{
    m_value = value;
    showText();
}

QList<CheckMarkRow *> CodeArticleActionSheet::openRows() const
{
    if (!m_sheet->sheet() || !m_rows)
        return {};
    return m_rows->findChildren<CheckMarkRow *>();
}

void CodeArticleActionSheet::tap(qint64 id)
{
    if (m_readOnly)
        return;
    // With 7 chosen, a tap on 7 leaves none and a tap on 9 leaves 9.
    m_value = m_value == id ? std::nullopt : std::optional<qint64>(id);
    showText();
    if (m_rows)
        cancelActionSheet(m_rows);
    // Reported last, when value and text are settled, so an owner that calls setValue from the
    // callback has the final word.
    if (m_onChanged)
        m_onChanged(m_value);
}

void CodeArticleActionSheet::showText()
{
    // Stays empty when nothing is chosen or the id is not in the list. m_value is kept in that
    // case, so a later setArticles that brings the article shows its name.
    QString name;
    for (const Equipment &a : std::as_const(m_articles)) {
        if (m_value && a.id == *m_value) {
            name = a.name;
            break;
        }
    }
    m_text->setText(name);
}

Tree *makeArticleTree(const QList<Equipment> &articles, std::optional<qint64> articleId,
                      bool readOnly, std::function<void()> onChosen, QWidget *parent)
{
    // Stays unset for an article without general data, although its id still goes to the tree as
    // the value.
    std::optional<QString> name;
    for (const Equipment &a : articles) {
        if (articleId && a.id == *articleId && a.general) {
            name = a.name;
            break;
        }
    }
    Tree::Options options;
    options.label = uiText(u"Code article");
    options.isReadOnly = readOnly;
    options.indent = 8;
    options.onChanged = [onChosen = std::move(onChosen)](const Value &) {
        if (onChosen)
            onChosen();
    };
    auto *tree = new Tree(articles, articleId ? Value(*articleId) : Value(), name,
                          std::move(options), nullptr, currentTheme(), parent);
    tree->setObjectName(QStringLiteral("articleTreeField"));
    return tree;
}

} // namespace tarvik
