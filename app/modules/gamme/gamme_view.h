#pragma once

// The routine type editor (route "gamme"): the routine types of one routine model, a new one
// made by name, each validated or unvalidated, and one opened as a table whose rows are added,
// duplicated and removed. Everything goes through GammeTypeBloc; a failure shows in red.

#include "core/value.h"
#include "models/routine/gamme_cells.h"

#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTableView;
class QHBoxLayout;

namespace tarvik {

class GammeTypeBloc;
class GammeTypeTableModel;
class Notify;
class PermissionBloc;
class Progress;
class Registry;
struct GammeType;

struct GammeViewServices
{
    GammeTypeBloc &gammes;
    const PermissionBloc &permissions;
    Notify &notify;
    // The company's lists the equipment, state, user and contractor columns name; none: those
    // cells show nothing.
    std::function<gamme::CellLookups()> lookups = {};

    static GammeViewServices from(Registry &registry, Notify &notify);
};

struct GammeViewArguments
{
    std::optional<QString> name;
    std::optional<qint64> gammeModeleId;
    std::optional<qint64> pageId;

    static GammeViewArguments from(const Value &arguments);
};

class GammeView final : public QWidget
{
    Q_OBJECT

public:
    GammeView(GammeViewServices services, GammeViewArguments arguments, QWidget *parent = nullptr);

    // Opens the table of one routine type, as a tap on its line does.
    void openGammeType(qint64 id);

private:
    struct Rights
    {
        bool create = false;
        bool validation = false;
        bool table = false;
    };
    Rights rights() const;
    QWidget *buildList();
    QWidget *buildContent();
    void rebuildList();
    void rebuildContent();
    void rebuildNewRow(const GammeType &type, bool readOnly);
    void addGammeType();
    void askValidation(const GammeType &type);
    std::optional<qint64> selectedRowId() const;
    // Duplicating or removing needs a chosen row: says so.
    void askForRow();

    GammeViewServices m_services;
    GammeViewArguments m_arguments;
    QString m_listSearch;
    QStackedWidget *m_pages = nullptr;
    Progress *m_progress = nullptr;
    QListWidget *m_list = nullptr;
    QLabel *m_empty = nullptr;
    QLineEdit *m_newName = nullptr;
    QWidget *m_newType = nullptr;
    QLabel *m_contentTitle = nullptr;
    QTableView *m_table = nullptr;
    GammeTypeTableModel *m_model = nullptr;
    QWidget *m_newRow = nullptr;
    QHBoxLayout *m_newRowLayout = nullptr;
    QWidget *m_rowActions = nullptr;
    QList<QLineEdit *> m_newRowInputs;
    QList<QComboBox *> m_newRowChoices;
    QList<qint64> m_newRowColumns;
    std::optional<qint64> m_lineType;
    bool m_lineReadOnly = true;
};

} // namespace tarvik
