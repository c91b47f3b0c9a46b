#pragma once

// Form fields that choose records forming a tree: a read-only field that opens a sheet holding a
// tree picker. `Tree` lists equipment (or articles) with a search; the article-family field lists
// article families without one.

#include "components/sheets/action_sheet.h"
#include "components/tree/tree_building.h"
#include "components/tree/tree_picker.h"

#include <QPointer>

class QLabel;

namespace tarvik {

class AutocompleteSheet;
class BaseInput;
class BottomSheet;
struct ThemeData;

// A field's check of its value: the message to show, or "" when the value is fine.
using TreeFieldValidator = std::function<QString(const Value &value)>;

// A named form field drawn as the kit's action sheet. It keeps the form's value, which the
// sheet's text does not hold, and checks that value only when asked.
class TreeSheetField : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        QString name{};
        QString label{};
        TreeFieldValidator validator{};
        bool isValid = true;
        bool isReadOnly = false;
        bool isMultiple = false;
        std::function<QWidget *()> prefix{}; // before the text, or before each chosen item
        std::function<void(const QString &key)> onTapItem{}; // a tap on an item's prefix
        std::function<void()> onClose{}; // after the sheet has closed, however
    };
    // Makes the sheet's content, each time the sheet opens.
    using ContentFactory = std::function<QWidget *()>;

    // `theme` must outlive the field.
    TreeSheetField(Options options, Value initialValue, ContentFactory content,
                   const ThemeData &theme, QWidget *parent = nullptr);
    ~TreeSheetField() override;

    const QString &name() const { return m_options.name; }
    const Value &value() const { return m_value; }
    // The form field takes a new value and tells the form.
    void didChange(Value value);
    // Runs the validator on the value and shows its message; true when there is none.
    bool validate();
    const QString &errorText() const { return m_error; }

    QString text() const;
    void setText(const QString &text);
    // The chosen items of the multiple form; with none the single field shows.
    void setSelectedNodes(const QList<Node> &nodes);

    void openSheet();
    void closeSheet();
    ActionSheet *actionSheet() const { return m_action; }
    // The open sheet, null when closed.
    BottomSheet *sheet() const;

Q_SIGNALS:
    void valueChanged(const QString &name, const Value &value);

private:
    void showError();

    Options m_options;
    Value m_value;
    QString m_error;
    QList<ChosenItem> m_items;
    ActionSheet *m_action;
    QLabel *m_errorLabel;
    bool m_validated = false;
};

// The logic of `Tree`, without painting.
namespace tree_field {

// The chosen ids as the picker takes them: one key text (single) or a list of key texts.
Value pickerValue(const Value &current, bool isMultiple);
// The chosen records as nodes labelled with their paths, in the order of the ids.
QList<Node> chosenNodes(const QList<Equipment> &items, const Value &current,
                        const Value &valueHidden, const Value &valueDisplay,
                        const ThemeData &theme);
// The path of the chosen record, or of the first chosen id of a list.
QString fieldText(const QList<Equipment> &items, const Value &current, const Value &valueHidden,
                  const Value &valueDisplay);
// The nodes that a search keeps; all of them for an empty search.
QList<Node> searchNodes(const QList<Node> &nodes, const QString &search,
                        const EquipmentRecordText &recordText);

} // namespace tree_field

// What the equipment tree field reads from the settings and the user's preferences.
class TreeFieldSettings
{
public:
    virtual ~TreeFieldSettings() = default;
    // How many leading names a path leaves out, and how many trailing names it keeps.
    virtual Value valueHidden() const = 0;
    virtual Value valueDisplay() const = 0;
    // The text of a record that the search matches.
    virtual QString recordText(const Equipment &record) const = 0;
};

// The equipment tree field.
class Tree : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        QString label{};
        QString name{};
        bool isMultiple = false;
        bool isValid = true;
        bool isReadOnly = false;
        std::function<QWidget *()> prefix{};
        TreeFieldValidator validator{};
        std::function<void(const QString &key)> onTapItem{};
        int indent = 30; // 30 over equipment, 8 over articles
        std::optional<ValueMap> treeFilter{};
        bool sheetOnly = false; // only the search field and the tree
        std::function<void(const Value &choice)> onChanged{};
    };

    // `settings` may be null: whole paths, and the search matches names. It must outlive this.
    Tree(QList<Equipment> items, Value value, std::optional<QString> text, Options options,
         const TreeFieldSettings *settings, const ThemeData &theme, QWidget *parent = nullptr);

    void setItems(QList<Equipment> items);
    void setValue(Value value);
    void setText(std::optional<QString> text);
    // The settings changed: the path shown is made again.
    void settingsChanged();

    const Value &current() const { return m_current; }
    QString fieldText() const;
    TreeSheetField *field() const { return m_field; }
    // The picker of the open sheet, or of the inline content.
    TreePicker *picker() const { return m_picker; }
    // The search field of the open sheet or of the inline content.
    BaseInput *searchField() const;

private:
    QWidget *makeContent();
    // The picker (or the empty-result placeholder) under the search field; the one made for
    // `parent` already is kept and filtered again.
    QWidget *results(const QString &search, QWidget *parent);
    void search(const QString &text);
    void choose(const Value &choice);
    void currentOrInputsChanged();
    Value hidden() const;
    Value display() const;
    EquipmentRecordText recordText() const;

    QList<Equipment> m_items;
    Value m_value;
    Options m_options;
    const TreeFieldSettings *m_settings;
    const ThemeData &m_theme;
    QList<Node> m_nodes;
    Value m_current;
    QString m_text; // the field's text when there is no field (sheet only)
    TreeSheetField *m_field = nullptr;
    QPointer<TreePicker> m_picker;
    QPointer<AutocompleteSheet> m_searchSheet;
    QPointer<QWidget> m_results;
};

namespace article_family_tree {

// The text of the field: the family's path, or the paths of a multiple choice joined with ", ".
QString fieldText(const QList<ArticleFamily> &items, const Value &value, bool isMultiple);

// The article-family field.
class TreeView : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        QString label{};
        QString name{};
        bool isMultiple = false;
        bool isValid = true;
        bool isReadOnly = false;
        TreeFieldValidator validator{};
        // Told of the choice when the sheet closes.
        std::function<void(const Value &choice)> onChanged{};
    };

    TreeView(QList<ArticleFamily> items, Value value, Options options, const ThemeData &theme,
             QWidget *parent = nullptr);

    void setItems(QList<ArticleFamily> items);
    void setValue(Value value);

    const Value &current() const { return m_current; }
    TreeSheetField *field() const { return m_field; }
    TreePicker *picker() const { return m_picker; }

private:
    QWidget *makeContent();
    void inputsChanged();

    QList<ArticleFamily> m_items;
    Value m_value;
    Options m_options;
    const ThemeData &m_theme;
    QList<Node> m_nodes;
    Value m_current;
    TreeSheetField *m_field = nullptr;
    QPointer<TreePicker> m_picker;
};

} // namespace article_family_tree

// A picker's choice as a form field's value: its text form; in multiple choice none for an
// absent or empty choice, in single choice "" for an absent one.
Value didChangeFormField(const Value &choice, bool isMultiple);

} // namespace tarvik
