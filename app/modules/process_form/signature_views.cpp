/*
 * Shows the signature elements of a process form: a picker that collects signatures, a read-only
 * list of another element's signers, and the name of whoever validated. The free functions derive
 * signers, comments, button state and layout from the engine's state, and the picker applies them
 * each time setInputs runs. Signing is a round trip: a press asks the engine to validate the step,
 * the watched status comes back, the dialog opens if this element is the one being signed, and
 * submit sends the drawing to the engine. The picker owns the pad the dialog draws on, so the
 * dialog has to end before the picker does.
 */
#include "modules/process_form/signature_views.h"

#include "blocs/process_form/process_formula_bloc.h"
#include "blocs/process_form/process_formula_selector.h"
#include "blocs/user/user_bloc.h"
#include "components/core/tarvik_icons.h"
#include "components/form/element_basics.h"
#include "components/inputs/base_input.h"
#include "components/inputs/text_controller.h"
#include "components/layout/responsive.h"
#include "components/signature/signature_look.h"
#include "components/signature/signature_pad.h"
#include "core/log.h"
#include "core/notify.h"
#include "core/translation_service.h"
#include "core/utils/date_utils.h"
#include "core/watch.h"
#include "modules/process/process_log.h"
#include "modules/process_form/process_form_view.h"
#include "modules/process_form/signature_dialogs.h"
#include "modules/process_form/signature_rules.h"
#include "services/process/authorization.h"
#include "services/process/control_value_getters.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>

namespace tarvik {

namespace {

QVBoxLayout *signatureColumn(QWidget *view)
{
    // Passing the view to the constructor installs the layout on it, so the view must not have a
    // layout yet.
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

void repolishSignature(QWidget *widget)
{
    // Qt does not re-evaluate style sheet rules when a dynamic property changes; unpolish followed
    // by polish makes the new value take effect.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

QString fullNameOf(const User &user)
{
    return user.fullName.value_or(QString());
}

// addSignatureValid shows the same sentence from its own literal; change both together to keep the
// notices alike.
const QString kDrawnSignatureLost
        = QStringLiteral("Signature non enregistrée : aucune session connectée");

} // namespace

QList<SignatureModel> elementSignatures(const Metric &element, const SignatureGroups &signatures,
                                        const std::optional<ProviderService> &tab)
{
    // Signatures are grouped under the element id written as text. The original metric's id is
    // tried just when the element has no group at all: with id 40 and original 12, an existing
    // group "40" is used even if it is empty or the tab filter then removes everything in it.
    auto found = signatures.constFind(QString::number(element.id));
    if (found == signatures.cend() && element.config && element.config->originalMetricId)
        found = signatures.constFind(QString::number(*element.config->originalMetricId));
    QList<SignatureModel> out;
    if (found == signatures.cend())
        return out;
    for (const SignatureModel &s : *found) {
        if (isSignatureInProcessForm(s, tab))
            out.append(s);
    }
    return out;
}

bool isAffichage(const QList<Metric> &stepElements)
{
    // The first "provision" element decides and later ones are not looked at. A step without one,
    // or one whose config leaves the flag unset, counts as true.
    for (const Metric &m : stepElements) {
        if (m.dataType == u"provision")
            return !m.config || m.config->isAffichage.value_or(true);
    }
    return true;
}

bool signatureButtonEnabled(const SignatureElementInputs &inputs, bool affichage)
{
    // A locked step or a missing authorization refuses whatever the other flags say. Past that,
    // the button is disabled in a single case: affichage is false and provisionsComplete is true.
    if (inputs.stepLocked || !inputs.authorized)
        return false;
    return affichage || !inputs.provisionsComplete;
}

bool signatureCommentsAllowed(const Metric &element)
{
    return element.config && element.config->signatureComment.value_or(false);
}

// Gives one line per signature, in list order, so a person who signed twice appears twice. With
// showDate, a signature that has no timestamp still gets its line, with the name alone.
QStringList signatureUsers(const QList<SignatureModel> &list, bool showDate)
{
    QStringList out;
    for (const SignatureModel &s : list) {
        QStringList line{fullNameOf(s.utilisateur)};
        if (showDate && s.signature && s.signature->timestamp)
            line.append(formatISODate(*s.signature->timestamp, QStringLiteral("dd/MM/yy HH:mm")));
        out.append(joinedValues(line));
    }
    return out;
}

QStringList signatureUserComment(const QList<SignatureModel> &list)
{
    QStringList out;
    for (const SignatureModel &s : list) {
        // Signatures without a comment are skipped, so this list can be shorter than the one from
        // signatureUsers and the two must not be matched by index.
        if (s.content && !s.content->isEmpty())
            out.append(fullNameOf(s.utilisateur) + QStringLiteral(": ") + *s.content);
    }
    return out;
}

SignatureItemLayout showItemSignature(bool tabletOrLandscape, bool commentsAllowed)
{
    // A narrow portrait window stacks the parts whether or not comments are allowed; the comment
    // setting changes the shape on tablets and in landscape.
    if (!tabletOrLandscape)
        return SignatureItemLayout::Column;
    return commentsAllowed ? SignatureItemLayout::Row : SignatureItemLayout::ButtonOnly;
}

// Takes a snapshot of what the picker needs from the engine's state. The step's elements are
// copied because the picker drops the pointer to them after setInputs. While no process is loaded,
// the signatures, process id and authorization keep their defaults.
SignatureElementInputs signatureElementInputs(const ElementInputs &inputs,
                                              const ProcessFormulaState &state,
                                              const AuthorizationBoxes &boxes)
{
    SignatureElementInputs out;
    if (state.process) {
        out.signatures = state.process->signatures.value_or(SignatureGroups());
        out.processId = state.process->id;
        out.authorized
                = Authorization(*state.process, {}, state.tab).forControl(boxes, inputs.metric);
    }
    out.stepLocked = inputs.formLock;
    out.tab = state.tab;
    if (inputs.formElements)
        out.stepElements = *inputs.formElements;
    const std::optional<ValueMap> refData = selectRefData(state);
    // The values handed in with the inputs take precedence; the state's raw data stands in when
    // there are none.
    const ValueMap &values = inputs.values ? *inputs.values : state.rawData;
    // The optional refData is passed as a pointer, null when absent, and has to stay in scope for
    // the call.
    out.nominated = getNominatedProvider(inputs.metric, selectPreviousMetrics(state), values,
                                         selectReferences(state), refData ? &*refData : nullptr);
    out.nominatifMetricType = getNominatifMetricType(inputs.metric, selectPreviousMetrics(state),
                                                     selectReferences(state));
    out.provisionsComplete = selectIsValidity(state, state.step);
    return out;
}

// ---- SignaturePickerView

SignaturePickerView::SignaturePickerView(StepForm &form, QWidget *parent)
    : ElementView(kSignaturePickerView, form, parent),
      m_pad(std::make_unique<SignaturePadController>()), m_commentText(new TextController(this))
{
    // The rules before the parts, and each part made in the parent it stays in: each is then
    // styled once. Moved in later, a part is styled again.
    setLookStyle(*this, &signatureElementStyle);
    m_label = new LeadingLabel(this);
    auto *body = new QWidget(this);
    m_item = new QWidget(body);
    m_comment = new BaseInput(m_commentText, m_item);
    m_button = new QPushButton(m_item);
    m_required = new RequiredMessage(this);
    const SignatureLook &look = signatureLook();
    QVBoxLayout *layout = signatureColumn(this);
    m_label->setProperty("kind", QStringLiteral("signatureLabel"));
    m_label->setWordWrap(true);
    layout->addWidget(m_label);

    QVBoxLayout *indented = signatureColumn(body);
    indented->setContentsMargins(look.elementIndent, 0, 0, 0);
    indented->setSpacing(8);
    m_comment->setKeyboard(BaseInput::Keyboard::Text);
    m_comment->setValid(true);
    m_button->setProperty("kind", QStringLiteral("signatureButton"));
    m_button->setText(uiText(u"SIGNATURE"));
    m_button->setCursor(Qt::PointingHandCursor);
    connect(m_button, &QPushButton::clicked, this, [this] { press(); });
    // Left empty here: arrange() puts the comment field and the button into this layout once the
    // shape is known.
    new QBoxLayout(QBoxLayout::TopToBottom, m_item);
    m_item->layout()->setContentsMargins(0, 0, 0, 0);
    indented->addWidget(m_item);

    // The signers stand on one unwrapped line, so a long list scrolls sideways; the area takes its
    // height from its contents and needs no vertical bar.
    auto *signerScroll = new QScrollArea(body);
    signerScroll->setObjectName(QStringLiteral("signatureSignerScroll"));
    signerScroll->viewport()->setObjectName(QStringLiteral("signatureSignerViewport"));
    signerScroll->viewport()->setAutoFillBackground(false);
    signerScroll->setFrameShape(QFrame::NoFrame);
    signerScroll->setWidgetResizable(true);
    signerScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    signerScroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_signers = new QLabel(signerScroll->viewport());
    m_signers->setProperty("kind", QStringLiteral("signatureSigners"));
    m_signers->setTextFormat(Qt::RichText);
    signerScroll->setWidget(m_signers);
    m_signers->setAutoFillBackground(false);
    indented->addWidget(signerScroll);

    auto *comments = new QWidget(body);
    m_commentColumn = signatureColumn(comments);
    indented->addWidget(comments);
    layout->addWidget(body);
    layout->addWidget(m_required);
    m_required->hide();
}

SignaturePickerView::~SignaturePickerView()
{
    // The dialog draws on this view's pad.
    if (m_dialog)
        m_dialog->finish();
}

QString SignaturePickerView::commentText() const
{
    return m_commentText->text();
}

void SignaturePickerView::setInputs(const ElementInputs &inputs)
{
    // The copy outlives this call, but the two pointers in it refer to the caller's data, so they
    // are cleared. Code that needs the elements or values must read them from `inputs` here, as
    // signatureElementInputs does below.
    m_inputs = inputs;
    m_inputs.formElements = nullptr;
    m_inputs.values = nullptr;
    const ProcessFormServices *services = formServices(inputs);
    if (services) {
        const ProcessFormBoxes &boxes = services->engine.boxes();
        m_signature = signatureElementInputs(inputs, services->engine.state(),
                                             {boxes.authentication, boxes.schemas});
    } else {
        m_signature = SignatureElementInputs();
        m_signature.stepLocked = inputs.formLock;
    }
    // Must follow the snapshot above, since both the signatures and the tab come from it. The
    // field value, the button and the lists below depend on this result.
    m_list = elementSignatures(inputs.metric, m_signature.signatures, m_signature.tab);

    // The field holds true once at least one signature belongs to the tab shown and null
    // otherwise, which is the value the required check is given to judge.
    m_form.registerField(inputs.key, m_list.isEmpty() ? Value() : Value(true),
                         requiredCheck(inputs.metric));
    m_fieldName = inputs.key;

    m_label->setText(inputs.label);
    // Repolishing costs a style pass, so it is done when validity changes. The second test covers
    // the first call, when the property does not exist yet and toBool() would read as false.
    if (m_label->property("valid").toBool() != inputs.valid
        || !m_label->property("valid").isValid()) {
        m_label->setProperty("valid", inputs.valid);
        repolishSignature(m_label);
    }
    m_comment->setReadOnly(m_signature.stepLocked);
    m_button->setEnabled(
            signatureButtonEnabled(m_signature, isAffichage(m_signature.stepElements)));
    m_required->setVisible(!inputs.valid);
    showLists();
    arrange();

    // setInputs runs many times but the subscription must be made once, or a single status change
    // would be handled several times. It waits for the first inputs that come with services.
    if (!m_watching && services) {
        m_watching = true;
        watch(
                services->engine, this, [](const ProcessFormulaState &s) { return s.status; },
                [this](StatusEnum, StatusEnum now) { statusChanged(now); });
    }
}

void SignaturePickerView::showLists()
{
    const bool showDate
            = m_inputs.metric.config && m_inputs.metric.config->displayDateAndTime.value_or(false);
    m_signerTexts = signatureUsers(m_list, showDate);
    const QString glyph = QString(TarvikIcons::getIconData(QStringLiteral("icon-user")));
    QStringList cells;
    // The label renders rich text, so names are escaped to keep characters such as "<" from being
    // read as markup. The three-argument arg() substitutes in one pass, so a "%1" inside a name
    // stays as it is.
    for (const QString &line : m_signerTexts)
        cells.append(QStringLiteral("<span style=\"font-family:'%1'\">%2</span>&nbsp;%3")
                             .arg(TarvikIcons::fontFamily(), glyph, line.toHtmlEscaped()));
    m_signers->setText(cells.join(QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;")));
    // The label's parent is the viewport and the viewport's parent is the scroll area; hiding the
    // area removes the whole row when nobody has signed. Putting another widget in between would
    // break this climb.
    m_signers->parentWidget()->parentWidget()->setVisible(!m_signerTexts.isEmpty());

    const QStringList comments = signatureUserComment(m_list);
    // Unchanged comments keep their labels, which avoids rebuilding and restyling them on each
    // setInputs. The count test also makes sure the column really holds one label per comment.
    if (comments == m_commentTexts && m_commentColumn->count() == comments.size())
        return;
    m_commentTexts = comments;
    // takeAt() hands over the layout item but not its widget, so both are deleted; otherwise the
    // old label would stay visible as a child of the column.
    while (QLayoutItem *item = m_commentColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString &line : comments) {
        auto *label = new LeadingLabel(line, m_commentColumn->parentWidget());
        label->setProperty("kind", QStringLiteral("signatureComment"));
        label->setWordWrap(true);
        m_commentColumn->addWidget(label);
    }
}

// Lays out the comment field and the button for the current window. It is called from setInputs
// and on each resize, so it returns early while the shape stays the same.
void SignaturePickerView::arrange()
{
    const WindowMetrics metrics = Responsive::metricsOf(*this);
    const SignatureItemLayout shape
            = showItemSignature(Responsive::isTablet(metrics) || Responsive::isLandscape(metrics),
                                signatureCommentsAllowed(m_inputs.metric));
    if (!m_layout.changed(shape))
        return;
    const SignatureLook &look = signatureLook();
    auto *box = static_cast<QBoxLayout *>(m_item->layout());
    // Deleting the items, spacers included, leaves the comment field and the button alive as
    // children of m_item, ready to be added again in the new order.
    while (box->count() > 0)
        delete box->takeAt(0);
    const bool comments = signatureCommentsAllowed(m_inputs.metric);
    // Set for every shape, because a widget taken out of a layout keeps its visibility and would
    // otherwise remain where it last stood.
    m_comment->setVisible(comments && shape != SignatureItemLayout::ButtonOnly);
    switch (shape) {
    case SignatureItemLayout::Column:
        box->setDirection(QBoxLayout::TopToBottom);
        box->setSpacing(0);
        if (comments)
            box->addWidget(m_comment);
        box->addSpacing(look.itemGap);
        box->addWidget(m_button);
        break;
    case SignatureItemLayout::Row:
        box->setDirection(QBoxLayout::LeftToRight);
        box->setSpacing(0);
        // Stretch factors 5 and 3 share the width left after the gap: 800 pixels become about 500
        // for the comment and 300 for the button, size limits permitting.
        box->addWidget(m_comment, 5);
        box->addSpacing(look.itemRowGap);
        box->addWidget(m_button, 3, Qt::AlignBottom);
        break;
    case SignatureItemLayout::ButtonOnly:
        box->setDirection(QBoxLayout::TopToBottom);
        box->setSpacing(0);
        box->addWidget(m_button);
        break;
    }
}

void SignaturePickerView::resizeEvent(QResizeEvent *event)
{
    ElementView::resizeEvent(event);
    // Rotating or resizing the window can change the shape without any new inputs arriving.
    arrange();
}

// Starts the signing without opening anything: the engine is asked to check the step and is told
// which element wants the signature. statusChanged() continues once the outcome is known.
void SignaturePickerView::press()
{
    const ProcessFormServices *services = formServices(m_inputs);
    if (!services || !m_button->isEnabled())
        return;
    // Raised before the events are added, so that it is already in place whenever the status
    // change arrives.
    m_checking = true;
    services->engine.add(ProcessValidateEvent{true});
    services->engine.add(ProcessAddSignatureMetricIdEvent{m_inputs.metric.id});
}

// Reacts to the engine's status, which concerns the whole form and not just this element. An error
// is reported by the view that was pressed; a validated step opens the dialog in the view whose
// element id the engine holds.
void SignaturePickerView::statusChanged(StatusEnum now)
{
    const ProcessFormServices *services = formServices(m_inputs);
    if (!services || now == StatusEnum::loading)
        return;
    // Loading has already returned above, so the flag survives until the check has an outcome.
    // Reading and clearing it in one step keeps a later, unrelated error from being blamed on this
    // tap.
    const bool checked = std::exchange(m_checking, false);
    if (checked && now == StatusEnum::error) {
        // The server's own messages are listed by the steps view; a refusal without any (a
        // missing address, a server fault) would otherwise leave the tap without a word.
        const std::optional<Value> &errors = services->engine.state().errors;
        if (!errors || !errors->isList() || errors->toList().isEmpty()) {
            qCInfo(lcUiProcess) << "The step check before signing element" << m_inputs.metric.id
                                << "was refused";
            services->notify.get().showSnackBar(
                    uiText(u"La signature ne peut pas commencer : le serveur n'a pas accepté la "
                           u"vérification de l'étape. Réessayez plus tard."),
                    NoticeKind::Error);
        }
        return;
    }
    if (m_signature.stepLocked || now != StatusEnum::validated)
        return;
    // Each picker on the form may see the same "validated" status; the id picks out the one whose
    // button was pressed.
    if (services->engine.state().currentSignatureMetricId != m_inputs.metric.id)
        return;
    // A second "validated" while the dialog is open must not put another one over the same pad.
    if (m_dialog)
        return;
    // As long as nobody has signed, the pad starts blank, so a drawing abandoned earlier does not
    // come back. With signatures present it is left as it is.
    if (m_list.isEmpty())
        m_pad->clear();
    StepSignatureContext context;
    context.parent = this;
    context.takePhoto = services->takePhoto;
    context.translations = services->translations;
    context.signers = signerDirectoryOf(*services);
    // The dialog holds the callback, so it is given a guarded pointer: if this view is gone, the
    // result is dropped.
    QPointer<SignaturePickerView> self(this);
    m_dialog = dialogSignature(context, *m_pad, m_inputs.metric, m_signature.nominated,
                               m_signature.nominatifMetricType, [self](const ValueMap &result) {
                                   if (self)
                                       self->submit(result);
                               });
}

// Turns the dialog's result into an engine event: settles who signs, updates the form field, then
// sends the drawing with its comment, tab and optional photo. The session is read here because it
// may have ended while the dialog was open.
void SignaturePickerView::submit(const ValueMap &result)
{
    const ProcessFormServices *services = formServices(m_inputs);
    if (!services)
        return;
    const std::optional<Authentication> &auth = services->authentication.state().authentication;
    if (!auth) {
        // The drawing would go nowhere without a word.
        qCWarning(lcUiProcess) << "A signature was drawn while nobody is signed in; not registered";
        services->notify.get().showSnackBar(uiText(kDrawnSignatureLost), NoticeKind::Error);
        return;
    }
    const bool nominatif
            = m_inputs.metric.config && m_inputs.metric.config->nominatif.value_or(false);
    const Value chosen = result.value("userId");
    const qint64 chosenId = chosen.isInt() ? chosen.toInt() : 0;
    // A chosen person counts just for a nominatif element, and 0 means nobody was chosen. With
    // user 7 signed in, a choice of 12 gives 12 on a nominatif element and 7 on any other; a
    // choice of 0 gives 7 on both.
    const qint64 signerId = !nominatif || chosenId == 0 ? auth->idUser : chosenId;
    User signer;
    if (signerId == auth->idUser) {
        signer.id = auth->idUser;
        // The session supplies a full name and no separate parts, so all three name fields receive
        // it; without one they are empty.
        signer.nom = auth->fullName.value_or(QString());
        signer.prenom = signer.nom;
        signer.fullName = signer.nom;
        signer.isSuperAdmin = false;
        signer.isProfilChangeable = false;
    } else {
        // A chosen signer no longer loaded keeps the id; the name comes back with the server's
        // answer.
        signer.id = signerId;
        if (services->users) {
            const UserState &users = services->users->state();
            // Both lists are searched because the signer may come from either. The first match
            // wins, so someone present in both is taken from readAllUsers().
            const QList<User> everyone = readAllUsers(users) + readAllProviderUsers(users);
            for (const User &u : everyone) {
                if (u.id == signerId) {
                    signer = u;
                    break;
                }
            }
        }
    }
    const QString image
            = result.value("imageBase").isText() ? result.value("imageBase").toText() : QString();
    // Updates the form at once with the same true or null that setInputs registers, without
    // waiting for the engine to return the new signature.
    tellField(image.isEmpty() ? Value() : Value(true));

    ProcessAddSignature event;
    event.comment = m_commentText->text();
    event.companyId = auth->idCompany;
    event.stepState = QStringLiteral("sign");
    event.elementId = m_inputs.metric.id;
    event.processId = m_signature.processId;
    event.userId = signerId;
    event.signature = image;
    event.signedAt = getCurrentDateTime();
    // "id" is the key isSignatureInProcessForm compares with the tab shown. Without a tab the
    // event carries none.
    if (m_signature.tab) {
        ValueMap tab;
        tab.insert("id", m_signature.tab->id);
        tab.insert("targetId", m_signature.tab->targetId);
        tab.insert("type", m_signature.tab->type);
        event.tab = tab;
    }
    event.signer = signer;
    const Value photo = result.value("imageCapture");
    if (photo.isText())
        event.photo = photo.toText();
    services->engine.add(std::move(event));
    // Withdraws this element's request, so that a later "validated" status does not match it and
    // reopen the dialog.
    services->engine.add(ProcessAddSignatureMetricIdEvent{-1});
    // Cleared after the event has taken its copy, so the next signature starts with an empty
    // comment.
    m_commentText->setText(QString());
}

// ---- SignatoryView, ValidateByView

QString signatoryNames(const Metric &element, const SignatureGroups &signatures)
{
    if (!element.config || !element.config->targetId)
        return {};
    QStringList names;
    // An id without a group yields an empty list, hence no names. Unlike elementSignatures, this
    // neither filters by tab nor falls back to an original metric id.
    for (const SignatureModel &s : signatures.value(QString::number(*element.config->targetId)))
        names.append(fullNameOf(s.utilisateur));
    return joinedValues(names);
}

SignatoryView::SignatoryView(StepForm &form, QWidget *parent)
    : ElementView(kSignatoryView, form, parent)
{
    setLookStyle(*this, &signatureElementStyle);
    m_label = new LeadingLabel(this);
    m_names = new LeadingLabel(this);
    QVBoxLayout *layout = signatureColumn(this);
    layout->setSpacing(6);
    m_label->setProperty("kind", QStringLiteral("signatureLabel"));
    m_label->setWordWrap(true);
    m_names->setProperty("kind", QStringLiteral("signatoryBox"));
    m_names->setWordWrap(true);
    m_names->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_label);
    layout->addWidget(m_names);
}

void SignatoryView::setInputs(const ElementInputs &inputs)
{
    const ProcessFormServices *services = formServices(inputs);
    m_label->setText(inputs.label);
    // Stays empty without services or a loaded process, so the box then shows no names.
    SignatureGroups signatures;
    if (services) {
        const std::optional<Process> &process = services->engine.state().process;
        if (process)
            signatures = process->signatures.value_or(SignatureGroups());
    }
    m_names->setText(signatoryNames(inputs.metric, signatures));
}

QString validatedByName(const Value &value)
{
    // A value that is not a map, or whose "fullName" is not text, gives an empty name rather than
    // an error.
    if (!value.isMap())
        return {};
    const Value &name = value.toMap().value("fullName");
    return name.isText() ? name.toText() : QString();
}

ValidateByView::ValidateByView(StepForm &form, QWidget *parent)
    : ElementView(kValidateByView, form, parent), m_text(new LeadingLabel(this))
{
    signatureColumn(this)->addWidget(m_text);
    m_text->setWordWrap(true);
}

void ValidateByView::setInputs(const ElementInputs &inputs)
{
    // The name comes from the element's own value, so this view needs neither the services nor the
    // signature groups.
    m_text->setText(validatedByName(inputs.value));
}

} // namespace tarvik
