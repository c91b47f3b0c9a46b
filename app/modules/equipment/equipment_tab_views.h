#pragma once

// The tabs of the equipment detail besides the readings: the general data, the journal, the
// documents and the risks. Each loads its list when first shown and shows its holder's state.

#include "models/document/document.h"
#include "models/document/log.h"
#include "models/equipment/equipment.h"
#include "modules/equipment/equipment_tabs.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QListView;
class QStackedWidget;
class QStandardItemModel;
class QVBoxLayout;

namespace tarvik {

class AuthenticationBloc;
class BaseInput;
class EquipmentDocumentBloc;
class EquipmentGeneralBloc;
class EquipmentLogBloc;
class EquipmentRiskBloc;
class PermissionBloc;

// One read-only field of the general tab.
struct GeneralField
{
    QString slug; // empty: always shown
    QString label; // French
    QString text;
    // A status field: the status shown, its colour and the current status's padlocks.
    std::optional<qint64> statusId{};
    std::optional<QString> colour{};
    std::optional<qint64> padlocks{};
};
// A status's label, followed by the padlock count when it is 2 or more.
QString statusText(const std::optional<Status> &status, std::optional<qint64> padlocks);
// The fields of the general data the user may read, in the tab's order.
// `articleName`: the name of the linked article, shown as its code.
QList<GeneralField> generalFields(const std::optional<Equipment> &equipment,
                                  const QHash<QString, FieldRights> &rights,
                                  const QString &articleName = {});

// A list tab: the rows of a holder's list, the empty text, and the progress while it loads.
class EquipmentListTab : public QWidget
{
    Q_OBJECT
public:
    explicit EquipmentListTab(QWidget *parent = nullptr);

    QListView *list() const { return m_list; }
    QStandardItemModel &model() const { return *m_model; }
    // 0 progress, 1 the list, 2 the empty text, 3 the failure with "Réessayer".
    int shownPage() const;

protected:
    // A failed load with nothing to show says so; what was shown before stays shown.
    void show(bool loading, bool empty, bool failed = false);
    // The failure page: `message` over a "Réessayer" that runs `retry`.
    void setRetry(const QString &message, std::function<void()> retry);

    QVBoxLayout *m_column;
    QStackedWidget *m_stack;
    QListView *m_list;
    QStandardItemModel *m_model;
};

// A journal entry's number as its row shows it, a whole number: the server's entries hold it in
// hundredths, those made on the device while a process runs as the process's own number.
QString logNumberText(const Log &log);
// The entry's date as "dd/MM/yyyy HH:mm" (the server's text when it does not read as a date).
QString logDateText(const Log &log);
// The entry's status description in the current language.
QString logStatusText(const Log &log);

class EquipmentLogView final : public EquipmentListTab
{
    Q_OBJECT
public:
    EquipmentLogView(EquipmentLogBloc &logs, const Equipment &equipment, QWidget *parent = nullptr);

private:
    void rebuild();
    EquipmentLogBloc &m_logs;
};

// The glyph name of a document's type, empty for a type without one.
QString documentGlyphName(const std::optional<QString> &type);
// The address a tap opens in the PDF viewer: the file's path of a document of type "pdf" only,
// under the server `apiHost` unless it is an address already.
std::optional<QString> documentPdfAddress(const Document &document, const QString &apiHost);

class EquipmentDocumentView final : public EquipmentListTab
{
    Q_OBJECT
public:
    // Without `openPdf` a tap opens nothing.
    EquipmentDocumentView(EquipmentDocumentBloc &documents, const Equipment &equipment,
                          std::function<void(QString, QString, QWidget *)> openPdf = {},
                          QString apiHost = {}, QWidget *parent = nullptr);
    // What a tap on the document does.
    void open(qint64 documentId);

private:
    void rebuild();
    EquipmentDocumentBloc &m_documents;
    std::function<void(QString, QString, QWidget *)> m_openPdf;
    QString m_apiHost;
};

class EquipmentRiskView final : public EquipmentListTab
{
    Q_OBJECT
public:
    EquipmentRiskView(EquipmentRiskBloc &risks, const EquipmentGeneralBloc &general,
                      const Equipment &equipment, QWidget *parent = nullptr);

    QCheckBox *inheritSwitch() const { return m_inherit; }

private:
    void rebuild();
    EquipmentRiskBloc &m_risks;
    const EquipmentGeneralBloc &m_general;
    QCheckBox *m_inherit;
};

} // namespace tarvik
