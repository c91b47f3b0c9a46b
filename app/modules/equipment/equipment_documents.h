#pragma once

// An equipment's documents picked from a sheet: the round button that the file element of the
// process forms offers, the sheet (the equipment tree, then the chosen equipment's documents
// with a search) and its rows. A pick hands over the document's file id.

#include "core/state_holder.h"
#include "models/document/document.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace tarvik {

struct AuthenticationState;
class EquipmentBloc;
class EquipmentDocumentBloc;
class SearchInput;
class TreePicker;

// The documents the equipment document holder shows (those of the equipment loaded last).
const QList<Document> &selectEquipmentDocuments(const EquipmentDocumentBloc &bloc);

// The documents whose name holds every word of `search`, accents and case ignored; all of them
// for the empty text.
QList<Document> documentsMatching(const QList<Document> &documents, const QString &search);

// The equipment tree of the equipment holder, one node picked at a time; rebuilt whenever the
// list changes. `onKey` hears the key of a tapped node.
class EquipmentTreePicker final : public QWidget
{
    Q_OBJECT
public:
    EquipmentTreePicker(const EquipmentBloc &equipment, std::optional<qint64> selected,
                        std::function<void(const QString &key)> onKey, QWidget *parent = nullptr);

    TreePicker *picker() const { return m_picker; }
    // No node picked, so that a tap on the one picked before picks it again.
    void clearSelection();

private:
    void rebuild();

    const EquipmentBloc &m_equipment;
    std::optional<qint64> m_selected;
    std::function<void(const QString &)> m_onKey;
    QVBoxLayout *m_column;
    TreePicker *m_picker = nullptr;
};

// One document of the sheet: its type's glyph, its name cut to the room, a check mark when it
// is the one picked. A tap reports its file id (none without a file).
class DocumentEquipmentListItem final : public QWidget
{
    Q_OBJECT
public:
    DocumentEquipmentListItem(Document document, bool marked,
                              std::function<void(std::optional<qint64> fileId)> onTap,
                              QWidget *parent = nullptr);

    const Document &document() const { return m_document; }
    bool isMarked() const { return m_marked; }
    QLabel *nameLabel() const { return m_name; }
    void tap();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Document m_document;
    bool m_marked;
    std::function<void(std::optional<qint64>)> m_onTap;
    QLabel *m_name;
};

// The documents, one row each with dividers between them; the row of the file id tapped last is
// marked.
class DocumentEquipmentList final : public QWidget
{
    Q_OBJECT
public:
    DocumentEquipmentList(std::optional<qint64> marked,
                          std::function<void(std::optional<qint64> fileId)> onPick,
                          QWidget *parent = nullptr);

    void setDocuments(const QList<Document> &documents);
    QList<DocumentEquipmentListItem *> items() const;
    std::optional<qint64> marked() const { return m_marked; }

private:
    QVBoxLayout *m_rows;
    std::optional<qint64> m_marked;
    std::function<void(std::optional<qint64>)> m_onPick;
    QList<Document> m_documents;
};

// The sheet's content, 70 % of the window high: without a chosen equipment the equipment tree;
// with one, a back arrow, a search field and that equipment's documents.
class DocumentEquipmentSheet final : public QWidget
{
    Q_OBJECT
public:
    DocumentEquipmentSheet(const EquipmentBloc &equipment, EquipmentDocumentBloc &documents,
                           std::optional<qint64> marked,
                           std::function<void(std::optional<qint64> fileId)> onFile,
                           QWidget *parent = nullptr);

    std::optional<qint64> chosenEquipment() const { return m_equipmentId; }
    EquipmentTreePicker *tree() const { return m_tree; }
    DocumentEquipmentList *list() const { return m_list; }
    QLineEdit *searchField() const;
    QToolButton *backButton() const { return m_back; }
    // What the tree's report of a key does.
    void chooseKey(const QString &key);
    void back();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showDocuments();

    const EquipmentBloc &m_equipment;
    EquipmentDocumentBloc &m_documents;
    QString m_search;
    std::optional<qint64> m_equipmentId;
    QStackedWidget *m_pages;
    EquipmentTreePicker *m_tree;
    QToolButton *m_back;
    SearchInput *m_searchInput;
    QStackedWidget *m_listPages; // the list, the progress ring, the empty text
    DocumentEquipmentList *m_list;
};

// The round button of the file element that opens the sheet; a picked document's file id goes
// to `onSelect`, and the sheet closes whatever was tapped.
class DocumentEquipmentActionSheet final : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        bool disabled = false;
        // The file id picked before, marked in the list.
        std::optional<qint64> selected{};
        std::function<void(qint64 fileId)> onSelect{};
    };

    // Without the equipment holders the button shows disabled.
    DocumentEquipmentActionSheet(Params params, const EquipmentBloc *equipment,
                                 EquipmentDocumentBloc *documents,
                                 const StateHolder<AuthenticationState> *authentication,
                                 QWidget *parent = nullptr);

    QAbstractButton *button() const { return m_button; }
    void press();
    // What the sheet's report of a file id does.
    void report(std::optional<qint64> fileId, QWidget *sheetContent);

private:
    Params m_params;
    const EquipmentBloc *m_equipment;
    EquipmentDocumentBloc *m_documents;
    QAbstractButton *m_button;
};

} // namespace tarvik
