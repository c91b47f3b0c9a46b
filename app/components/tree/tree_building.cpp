#include "components/tree/tree_building.h"

#include "components/core/tarvik_icons.h"
#include "core/utils/utilities.h"
#include "theme/theme.h"

namespace tarvik {

namespace {

// The font has no plain folder; parents carry the documents glyph (the pickers draw node icons
// at size 0, so it does not show there).
QChar folderGlyph()
{
    return TarvikIcons::getIconData(QStringLiteral("icon-documents"));
}

QChar checkGlyph()
{
    return TarvikIcons::getIconData(QStringLiteral("icon-valider"));
}

QList<Node> equipmentNodes(const QList<Equipment> &items, const QList<TreeBranch> &branches,
                           const ThemeData &theme)
{
    QList<Node> out;
    out.reserve(branches.size());
    for (const TreeBranch &b : branches) {
        Node node = equipment::genNode(items.at(b.index), b.hasChildren, b.level, theme);
        node.children = equipmentNodes(items, b.children, theme);
        out.append(std::move(node));
    }
    return out;
}

QList<Node> familyNodes(const QList<ArticleFamily> &items, const QList<TreeBranch> &branches,
                        const ThemeData &theme)
{
    QList<Node> out;
    out.reserve(branches.size());
    for (const TreeBranch &b : branches) {
        const ArticleFamily &f = items.at(b.index);
        Node node;
        node.key = QString::number(f.id);
        node.label = f.name.value_or(QString());
        node.expanded = f.expanded;
        node.suffixIconColor = theme.treeCompletedMark;
        node.data = NodeData::of(f.copyWith(std::nullopt, b.level));
        node.children = familyNodes(items, b.children, theme);
        if (!node.children.isEmpty()) {
            node.parent = true;
            node.icon = folderGlyph();
        }
        out.append(std::move(node));
    }
    return out;
}

} // namespace

namespace equipment {

Node genNode(const Equipment &record, bool hasChildren, qint64 level, const ThemeData &theme)
{
    Node node;
    node.key = QString::number(record.id);
    node.label = record.name;
    node.expanded = record.expanded.value_or(false);
    node.parent = hasChildren;
    if (hasChildren)
        node.icon = folderGlyph();
    if (record.completed.value_or(false)) {
        node.suffixIcon = checkGlyph();
        node.labelColor = theme.treeCompletedLabel;
    }
    node.suffixIconColor = theme.treeCompletedMark;
    node.data = NodeData::of(record.copyWith({.level = level}));
    return node;
}

QList<Node> buildTree(const QList<Equipment> &items, const ThemeData &theme, const ValueMap *filter)
{
    return equipmentNodes(items, treeBranches(items, filter), theme);
}

} // namespace equipment

EquipmentTreeFilter::EquipmentTreeFilter(QString search, EquipmentRecordText recordText,
                                         bool useNfc, int limit)
    : m_search(std::move(search)), m_recordText(std::move(recordText)), m_useNfc(useNfc),
      m_budget(limit)
{ }

std::optional<Node> EquipmentTreeFilter::filter(const Node &node, int level)
{
    const bool open = m_budget > 0;
    --m_budget;
    QList<Node> kept;
    for (const Node &child : node.children) {
        if (auto c = filter(child, level + 1))
            kept.append(std::move(*c));
    }
    if (!m_search.isEmpty() && !matches(node) && kept.isEmpty()) {
        ++m_budget;
        return std::nullopt;
    }
    return node.copyWith({.children = std::move(kept), .expanded = open});
}

bool EquipmentTreeFilter::matches(const Node &node) const
{
    const Equipment *record = node.data ? node.data->record.record<Equipment>() : nullptr;
    const QString text = record && m_recordText ? m_recordText(*record) : QString();
    if (searchWithoutAccents(text, m_search))
        return true;
    if (m_useNfc && record && record->general && record->general->codeRfid)
        return record->general->codeRfid->toLower().contains(m_search.toLower());
    return false;
}

namespace article_family {

QList<Node> buildTree(const QList<ArticleFamily> &items, const ThemeData &theme)
{
    return familyNodes(items, treeBranches(items), theme);
}

} // namespace article_family

} // namespace tarvik
