#pragma once

// The article fields of the equipment screens: the picker that links an equipment to an article,
// searched by name or by code, and the general tab's "Code article" field over the article tree.

#include "models/equipment/equipment.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace tarvik {

class ActionSheet;
class CheckMarkRow;
class TextController;
class Tree;

// The articles whose name or code holds the search, accents and case aside; all for an empty
// search, in the given order.
QList<Equipment> articlesMatching(const QList<Equipment> &articles, const QString &search);

// One article, or none once the chosen one is tapped again.
class CodeArticleActionSheet final : public QWidget
{
    Q_OBJECT
public:
    using OnChanged = std::function<void(std::optional<qint64>)>;

    CodeArticleActionSheet(QList<Equipment> articles, std::optional<qint64> value,
                           const QString &label, bool valid, bool readOnly, OnChanged onChanged,
                           QWidget *parent = nullptr);

    void setArticles(QList<Equipment> articles);
    void setValue(std::optional<qint64> value);
    std::optional<qint64> value() const { return m_value; }
    ActionSheet *sheet() const { return m_sheet; }
    // The rows of the open sheet; empty when closed.
    QList<CheckMarkRow *> openRows() const;
    // What a tap on the article's row does.
    void tap(qint64 id);

private:
    void showText();

    QList<Equipment> m_articles;
    std::optional<qint64> m_value;
    bool m_readOnly;
    OnChanged m_onChanged;
    TextController *m_text;
    ActionSheet *m_sheet;
    QPointer<QWidget> m_rows;
};

// The "Code article" field: the article linked by `articleId` in the tree of every article.
// Nothing chosen there is saved; `onChosen` lets the owner show the linked article again.
Tree *makeArticleTree(const QList<Equipment> &articles, std::optional<qint64> articleId,
                      bool readOnly, std::function<void()> onChosen, QWidget *parent);

} // namespace tarvik
