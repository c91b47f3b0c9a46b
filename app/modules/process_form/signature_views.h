#pragma once

// The signature elements of a step: "signature_field" (who signed, a comment and the button
// that asks the engine for a signature), "signatory" (who signed another element) and
// "validate_by" (who validated).

#include "blocs/process_form/process_formula_state.h"
#include "components/form/element_view.h"
#include "components/form/shown_memo.h"
#include "models/organisation/provider_service.h"
#include "models/process/process.h"
#include "modules/process_form/signature_dialogs.h"

#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

class QBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tarvik {

class BaseInput;
class SignaturePadController;
class TextController;

// What a signature element reads of the form and the engine, computed before it is drawn.
struct SignatureElementInputs
{
    SignatureGroups signatures;
    qint64 processId = 0;
    bool stepLocked = false;
    std::optional<ProviderService> tab;
    QList<Metric> stepElements;
    ValueMap nominated;
    bool provisionsComplete = true;
    bool authorized = false;
    std::optional<QString> nominatifMetricType;
};

// The element's signatures: under its id, else under its "originalMetricId", of the current tab.
QList<SignatureModel> elementSignatures(const Metric &element, const SignatureGroups &signatures,
                                        const std::optional<ProviderService> &tab);
// The "isAffichage" flag of the step's first provision element; true without one.
bool isAffichage(const QList<Metric> &stepElements);
// Whether the button asks for a signature.
bool signatureButtonEnabled(const SignatureElementInputs &inputs, bool affichage);
// Comments are allowed only when the configuration does not forbid them.
bool signatureCommentsAllowed(const Metric &element);
// One line per signature: the signer's full name, with ", dd/MM/yy HH:mm" when asked.
QStringList signatureUsers(const QList<SignatureModel> &list, bool showDate);
// "name: comment" for each signature with a comment.
QStringList signatureUserComment(const QList<SignatureModel> &list);

enum class SignatureItemLayout { Column, Row, ButtonOnly };
// How the comment input and the button lie: a phone held upright stacks them.
SignatureItemLayout showItemSignature(bool tabletOrLandscape, bool commentsAllowed);

// "signature_field".
class SignaturePickerView final : public ElementView
{
    Q_OBJECT
public:
    explicit SignaturePickerView(StepForm &form, QWidget *parent = nullptr);
    ~SignaturePickerView() override;

    void setInputs(const ElementInputs &inputs) override;

    QPushButton *button() const { return m_button; }
    BaseInput *comment() const { return m_comment; }
    QString commentText() const;
    SignaturePadController &pad() const { return *m_pad; }
    QStringList shownSigners() const { return m_signerTexts; }
    QStringList shownComments() const { return m_commentTexts; }
    RequiredMessage *required() const { return m_required; }
    StepSignatureDialog *dialog() const { return m_dialog; }
    // What the dialog's result does.
    void submit(const ValueMap &result);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void press();
    void statusChanged(StatusEnum now);
    void arrange();
    void showLists();

    ElementInputs m_inputs;
    SignatureElementInputs m_signature;
    QList<SignatureModel> m_list;
    std::unique_ptr<SignaturePadController> m_pad;
    TextController *m_commentText;
    BaseInput *m_comment;
    QPushButton *m_button;
    QLabel *m_label;
    QWidget *m_item;
    QLabel *m_signers;
    QVBoxLayout *m_commentColumn;
    RequiredMessage *m_required;
    QPointer<StepSignatureDialog> m_dialog;
    QStringList m_signerTexts;
    QStringList m_commentTexts;
    ShownMemo<SignatureItemLayout> m_layout;
    bool m_watching = false;
    // The check this view asked for before its dialog: its refusal is said here.
    bool m_checking = false;
};

// "signatory": the signers of the element the configuration's "targetId" names, all tabs.
QString signatoryNames(const Metric &element, const SignatureGroups &signatures);

class SignatoryView final : public ElementView
{
    Q_OBJECT
public:
    explicit SignatoryView(StepForm &form, QWidget *parent = nullptr);
    void setInputs(const ElementInputs &inputs) override;
    QLabel *names() const { return m_names; }

private:
    QLabel *m_label;
    QLabel *m_names;
};

// "validate_by": the "fullName" of the value.
QString validatedByName(const Value &value);

class ValidateByView final : public ElementView
{
    Q_OBJECT
public:
    explicit ValidateByView(StepForm &form, QWidget *parent = nullptr);
    void setInputs(const ElementInputs &inputs) override;
    QLabel *text() const { return m_text; }

private:
    QLabel *m_text;
};

struct AuthorizationBoxes;

// The signature element's reading of the engine and the form for one build.
SignatureElementInputs signatureElementInputs(const ElementInputs &inputs,
                                              const ProcessFormulaState &state,
                                              const AuthorizationBoxes &boxes);

} // namespace tarvik
