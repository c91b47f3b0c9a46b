#pragma once

// The step signature dialog a signature element opens once the engine has validated the step,
// and its signer choosers: the client company's persons, or the staff of the contractors and
// departments another element of the form names.

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/user/user_bloc.h"
#include "components/signature/signature_dialog.h"
#include "core/value.h"
#include "models/process/metric.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace tarvik {

class ActionSheet;
class CheckMarkRow;
class SignaturePadController;
class TextController;
class TranslationService;

// Where the choosers find people and the names of companies and departments. Without a name
// lookup the headers are blank.
struct SignerDirectory
{
    // None: the choosers offer nobody and load nobody.
    UserBloc *users = nullptr;
    // None: no company counts as the signed-in one.
    const StateHolder<AuthenticationState> *authentication = nullptr;
    std::function<QString(qint64)> providerName = {};
    std::function<QString(qint64)> serviceName = {};
};

class ProviderBloc;
class ServiceBloc;
struct ProcessFormServices;

// The choosers' people and names, from the contractor and department lists as loaded.
SignerDirectory signerDirectory(UserBloc *users,
                                const StateHolder<AuthenticationState> *authentication,
                                const ProviderBloc *providers, const ServiceBloc *departments);
SignerDirectory signerDirectoryOf(const ProcessFormServices &services);

struct StepSignatureContext
{
    // The dialog lies over its window; none: no dialog opens.
    QWidget *parent = nullptr;
    PhotoSource takePhoto = {};
    // None: the commitment's name is shown as stored.
    const TranslationService *translations = nullptr;
    SignerDirectory signers = {};
};

// The option lists the choosers show: {"label", "isHeader": true} or {"value", "label"}.
ValueList personnelOptions(const UserState &users, std::optional<qint64> companyId,
                           const ValueList &personnelIds);
ValueList providerUserOptions(const UserState &users, const ValueMap &nominated,
                              const SignerDirectory &directory);
// The ids of a nominated list: plain ids, or maps whose "id" is one.
QList<qint64> nominatedIds(const Value &list);

// The grouped person sheet: headers do nothing, a person is chosen and the sheet closes.
class ProviderUserActionSheet final : public QWidget
{
    Q_OBJECT
public:
    ProviderUserActionSheet(ValueList options, qint64 selected,
                            std::function<void(qint64)> onSelect, QWidget *parent = nullptr);

    void setOptions(ValueList options);
    void setSelected(qint64 selected);
    ActionSheet *sheet() const { return m_sheet; }
    QString displayText() const;
    // The person rows of the open sheet.
    QList<CheckMarkRow *> openRows() const;

private:
    QWidget *buildList(const QString &search, QWidget *parent);

    TextController *m_text;
    ActionSheet *m_sheet;
    ValueList m_options;
    qint64 m_selected = 0;
    std::optional<qint64> m_listSelection;
    std::function<void(qint64)> m_onSelect;
    QPointer<QWidget> m_list;
};

// The client company's persons among `personnelIds`.
class Personnel final : public QWidget
{
    Q_OBJECT
public:
    Personnel(const SignerDirectory &directory, ValueList personnelIds, qint64 selected,
              std::function<void(qint64)> onChange, QWidget *parent = nullptr);
    ProviderUserActionSheet *sheet() const { return m_sheet; }

private:
    void refresh();

    SignerDirectory m_directory;
    ValueList m_personnelIds;
    ProviderUserActionSheet *m_sheet;
};

namespace signing {

// The staff of the nominated contractors, then of the nominated departments.
class ProviderUser final : public QWidget
{
    Q_OBJECT
public:
    ProviderUser(const SignerDirectory &directory, qint64 selected, ValueMap nominated,
                 std::function<void(qint64)> onChange, QWidget *parent = nullptr);
    ProviderUserActionSheet *sheet() const { return m_sheet; }

private:
    void refresh();

    SignerDirectory m_directory;
    ValueMap m_nominated;
    ProviderUserActionSheet *m_sheet;
};

} // namespace signing

// The step signature dialog: settings from the element's configuration, an optional signer
// chooser, and {"userId", "imageBase", "imageCapture"} as its result.
class StepSignatureDialog final : public SignatureDialogFrame
{
    Q_OBJECT
public:
    StepSignatureDialog(QWidget &window, SignaturePadController &controller,
                        const StepSignatureContext &context, const Metric &metric,
                        const ValueMap &nominated,
                        const std::optional<QString> &nominatifMetricType,
                        std::function<void(const ValueMap &)> onSubmit);

    SignatureActionButton *validateButton() const { return m_validate; }
    SignatureActionButton *clearButton() const { return m_clear; }
    SignatureActionButton *cameraButton() const { return m_camera; }
    CommitmentTile *commitment() const { return m_commitment; }
    QWidget *chooser() const { return m_chooser; }
    qint64 chosenUserId() const { return m_userId; }
    void chooseUser(qint64 userId) { m_userId = userId; }
    void validate();

private:
    void refreshValidate();

    bool m_withCamera = false;
    std::function<void(const ValueMap &)> m_onSubmit;
    SignatureActionButton *m_validate = nullptr;
    SignatureActionButton *m_clear = nullptr;
    SignatureActionButton *m_camera = nullptr;
    CommitmentTile *m_commitment = nullptr;
    QWidget *m_chooser = nullptr;
    qint64 m_userId = 0;
    bool m_blocked = true;
};

// Shows the dialog and returns at once; `onSubmit` runs once per validation, before it closes.
StepSignatureDialog *dialogSignature(const StepSignatureContext &context,
                                     SignaturePadController &controller, const Metric &metric,
                                     const ValueMap &nominated,
                                     const std::optional<QString> &nominatifMetricType,
                                     std::function<void(const ValueMap &)> onSubmit);

} // namespace tarvik
