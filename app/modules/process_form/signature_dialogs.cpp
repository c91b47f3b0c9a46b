/*
 * Builds the dialog that collects a step's signature, with an optional commitment to tick, choice
 * of signer and photo. SignerDirectory gives access to users, the signed-in company and names;
 * personnelOptions and providerUserOptions turn it into a flat list of header and person maps.
 * Personnel and ProviderUser request missing users, watch the user state and refresh a shared
 * ProviderUserActionSheet, which reports the chosen id. StepSignatureDialog stores that id in
 * m_userId, enables its validate button from the tick and the strokes, and submits one map of
 * results.
 */
#include "modules/process_form/signature_dialogs.h"

#include "blocs/organisation/provider_bloc.h"
#include "blocs/organisation/service_bloc.h"
#include "components/inputs/text_controller.h"
#include "components/shared/placeholders.h"
#include "components/sheets/action_sheet.h"
#include "components/sheets/autocomplete_sheet.h"
#include "components/sheets/option_lists.h"
#include "components/signature/signature_look.h"
#include "components/signature/signature_pad.h"
#include "core/translation_service.h"
#include "core/utils/translation_utils.h"
#include "core/utils/utilities.h"
#include "core/value_ids.h"
#include "core/watch.h"
#include "modules/process_form/process_form_view.h"

#include <QFrame>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvik {

namespace {

QVBoxLayout *signerColumn(QWidget *widget)
{
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// A header carries no "value", so valueOf gives -1 for it. Code that compares ids has to test
// isHeader first.
ValueMap header(const QString &label)
{
    ValueMap m;
    m.insert("label", label);
    m.insert("isHeader", true);
    return m;
}

ValueMap person(const User &user)
{
    ValueMap m;
    m.insert("value", user.id);
    m.insert("label", user.fullName.value_or(QString()));
    return m;
}

bool isHeader(const ValueMap &option)
{
    return option.value("isHeader").toBool();
}

// Gives -1 when "value" is missing or not an integer.
qint64 valueOf(const ValueMap &option)
{
    const Value &v = option.value("value");
    return v.isInt() ? v.toInt() : -1;
}

std::optional<qint64> idOfEntry(const Value &entry)
{
    return idFromValue(entry, IdForm::Int | IdForm::MapId);
}

// None covers three cases: no authentication holder, nobody signed in, and a signed-in account
// without a company.
std::optional<qint64> signedInCompany(const SignerDirectory &d)
{
    if (!d.authentication)
        return std::nullopt;
    const std::optional<Authentication> &auth = d.authentication->state().authentication;
    return auth ? auth->idCompany : std::nullopt;
}

// The empty state is static because a reference is returned: it has to outlive the call when there
// is no user bloc.
const UserState &usersOf(const SignerDirectory &d)
{
    static const UserState none;
    return d.users ? d.users->state() : none;
}

} // namespace

// The name functions capture the bloc pointers and read the state at each call, so names loaded
// later are found, and the blocs must outlive the directory and its copies. Without a bloc its
// function stays empty, which callers test before calling.
SignerDirectory signerDirectory(UserBloc *users,
                                const StateHolder<AuthenticationState> *authentication,
                                const ProviderBloc *providers, const ServiceBloc *departments)
{
    SignerDirectory d;
    d.users = users;
    d.authentication = authentication;
    if (providers) {
        d.providerName = [providers](qint64 id) {
            const std::optional<Provider> p = selectProviderById(providers->state(), id);
            return p ? p->libelle : QString();
        };
    }
    if (departments) {
        d.serviceName = [departments](qint64 id) {
            const std::optional<Service> s = getServiceById(departments->state(), id);
            return s ? s->libelle : QString();
        };
    }
    return d;
}

SignerDirectory signerDirectoryOf(const ProcessFormServices &services)
{
    return signerDirectory(services.users, &services.authentication, services.providers,
                           services.departments);
}

// Order and repeats are kept, entries without an id are skipped, and anything but a list gives no
// ids.
QList<qint64> nominatedIds(const Value &list)
{
    QList<qint64> ids;
    if (!list.isList())
        return ids;
    for (const Value &entry : list.toList()) {
        if (const std::optional<qint64> id = idOfEntry(entry))
            ids.append(*id);
    }
    return ids;
}

// Without a company the list is wholly empty, header included, which the sheet shows as its "none"
// item. With a company the header is there even if no user matches. The company only decides
// whether there is a list; the people are picked by personnelIds.
ValueList personnelOptions(const UserState &users, std::optional<qint64> companyId,
                           const ValueList &personnelIds)
{
    ValueList options;
    if (!companyId)
        return options;
    const QList<qint64> ids = nominatedIds(Value(personnelIds));
    options.append(Value(header(uiText(u"Personnel"))));
    const QList<User> everyone = readAllUsers(users) + readAllProviderUsers(users);
    for (const User &u : everyone) {
        if (ids.contains(u.id))
            options.append(Value(person(u)));
    }
    return options;
}

// Lists one section per nominated company, then one per nominated department, each group in
// ascending id order. With providerIds 7 and 3, the sections of 3 and 7 come first, then the
// departments. A person can thus appear under both their company and their department.
ValueList providerUserOptions(const UserState &users, const ValueMap &nominated,
                              const SignerDirectory &directory)
{
    ValueList options;
    QList<qint64> providers = nominatedIds(nominated.value("providerIds"));
    std::sort(providers.begin(), providers.end());
    for (qint64 id : providers) {
        // The header is added even when the name is unknown or no users are loaded yet, so a
        // nominated company remains visible meanwhile.
        options.append(
                Value(header(directory.providerName ? directory.providerName(id) : QString())));
        for (const User &u : users.companyUsers.value(id))
            options.append(Value(person(u)));
    }
    // A department entry without an id names no department: it is left out.
    QList<qint64> services = nominatedIds(nominated.value("serviceIds"));
    std::sort(services.begin(), services.end());
    for (qint64 id : services) {
        options.append(
                Value(header(directory.serviceName ? directory.serviceName(id) : QString())));
        // Department members are searched in every company whose users are in the state, not just
        // the nominated ones.
        for (const QList<User> &company : users.companyUsers) {
            for (const User &u : company) {
                if (u.serviceId == id)
                    options.append(Value(person(u)));
            }
        }
    }
    return options;
}

// ---- ProviderUserActionSheet

ProviderUserActionSheet::ProviderUserActionSheet(ValueList options, qint64 selected,
                                                 std::function<void(qint64)> onSelect,
                                                 QWidget *parent)
    : QWidget(parent), m_text(new TextController(this)), m_sheet(new ActionSheet(m_text, this)),
      m_options(std::move(options)), m_selected(selected), m_onSelect(std::move(onSelect))
{
    setObjectName(QStringLiteral("provider_user_action_sheet"));
    signerColumn(this)->addWidget(m_sheet);
    m_sheet->setContent([this](QWidget *holder) -> QWidget * {
        // The ticked row starts from m_selected the first time the list is opened; from then on it
        // changes when a row is tapped.
        if (!m_listSelection)
            m_listSelection = m_selected;
        return new AutocompleteSheet(
                [this](const QString &search, QWidget *p) { return buildList(search, p); }, nullptr,
                holder);
    });
    m_text->setText(displayText());
}

// Empty when the id is not among the options, as before the users arrive. Headers are skipped
// because their -1 would otherwise match a selection of -1.
QString ProviderUserActionSheet::displayText() const
{
    for (const Value &o : m_options) {
        const ValueMap m = o.toMap();
        if (!isHeader(m) && valueOf(m) == m_selected)
            return m.value("label").textForm();
    }
    return {};
}

// An equal list returns early, so the owners can call this at every change of the user state. The
// selection is kept, and its label appears once the person is among the options. Rows already
// built are not touched; buildList reads the new options when it next runs.
void ProviderUserActionSheet::setOptions(ValueList options)
{
    if (options == m_options)
        return;
    m_options = std::move(options);
    m_text->setText(displayText());
}

// Changes the text without calling m_onSelect, which only a tapped row does.
void ProviderUserActionSheet::setSelected(qint64 selected)
{
    m_selected = selected;
    m_text->setText(displayText());
}

// Guarded on the open sheet as well as the list, so rows of a closed sheet are not returned.
QList<CheckMarkRow *> ProviderUserActionSheet::openRows() const
{
    if (!m_sheet->sheet() || !m_list)
        return {};
    return m_list->findChildren<CheckMarkRow *>();
}

// Builds a complete new list for one search text. If nobody matches, the headers remain alone; the
// "none" item is for an empty option list, not for a search without result.
QWidget *ProviderUserActionSheet::buildList(const QString &search, QWidget *parent)
{
    auto *list = new QWidget(parent);
    styleCheckRows(*list);
    QVBoxLayout *rows = signerColumn(list);
    if (m_options.isEmpty())
        rows->addWidget(new NoneItem(list), 0, Qt::AlignHCenter);
    int shown = 0;
    for (const Value &o : m_options) {
        const ValueMap m = o.toMap();
        const QString label = m.value("label").isText() ? m.value("label").toText() : QString();
        // Headers stay whatever the search.
        if (!isHeader(m) && !search.isEmpty() && !searchWithoutAccents(label, search))
            continue;
        // `shown` counts headers and people that passed the search, so a divider goes above each
        // entry but the first, and skipped people leave no stray line.
        if (shown++ > 0) {
            auto *line = new QFrame(list);
            line->setProperty("kind", QStringLiteral("checkRowDivider"));
            rows->addWidget(line);
        }
        if (isHeader(m)) {
            auto *title = new QLabel(label, list);
            title->setObjectName(QStringLiteral("signerHeader"));
            QFont font = title->font();
            font.setBold(true);
            title->setFont(font);
            title->setContentsMargins(12, 12, 12, 6);
            rows->addWidget(title);
            continue;
        }
        const qint64 id = valueOf(m);
        auto *row = new CheckMarkRow(
                QString::number(id), label, m_listSelection && *m_listSelection == id,
                [this, id] {
                    // Both selections are updated before the callback, so the text and the
                    // remembered tick already agree with the id when m_onSelect runs. Closing the
                    // sheet comes last.
                    m_listSelection = id;
                    setSelected(id);
                    if (m_onSelect)
                        m_onSelect(id);
                    if (m_list)
                        cancelActionSheet(m_list);
                },
                list);
        row->setContentsMargins(24, 0, 0, 0);
        rows->addWidget(row);
    }
    rows->addStretch(1);
    // Kept so that openRows and the closing of the sheet refer to the list built last.
    m_list = list;
    return list;
}

// ---- Personnel

Personnel::Personnel(const SignerDirectory &directory, ValueList personnelIds, qint64 selected,
                     std::function<void(qint64)> onChange, QWidget *parent)
    : QWidget(parent), m_directory(directory), m_personnelIds(std::move(personnelIds)),
      m_sheet(new ProviderUserActionSheet({}, selected, std::move(onChange), this))
{
    signerColumn(this)->addWidget(m_sheet);
    const std::optional<qint64> company = signedInCompany(m_directory);
    if (m_directory.users) {
        // Users are requested only if this company's are not in the state yet; the answer arrives
        // through the watch below.
        if (company && !loadedUserByCompanyId(m_directory.users->state(), *company))
            m_directory.users->add(UserGetByCompanyEvent{*company});
        watch(
                *m_directory.users, this, [](const UserState &s) { return s; },
                [this](const UserState &, const UserState &) { refresh(); });
    }
    // Fills the list from what is already loaded, since the watch reacts to later changes.
    refresh();
}

// Everything is recomputed from the current state, including the signed-in company, and setOptions
// ignores a result that has not changed.
void Personnel::refresh()
{
    m_sheet->setOptions(
            personnelOptions(usersOf(m_directory), signedInCompany(m_directory), m_personnelIds));
}

namespace signing {

ProviderUser::ProviderUser(const SignerDirectory &directory, qint64 selected, ValueMap nominated,
                           std::function<void(qint64)> onChange, QWidget *parent)
    : QWidget(parent), m_directory(directory), m_nominated(std::move(nominated)),
      m_sheet(new ProviderUserActionSheet({}, selected, std::move(onChange), this))
{
    signerColumn(this)->addWidget(m_sheet);
    if (m_directory.users) {
        // One request goes out for each nominated company whose users are missing. Nominated
        // departments cause no request: their sections fill from whatever companies are loaded.
        for (qint64 id : nominatedIds(m_nominated.value("providerIds"))) {
            if (!m_directory.users->state().companyUsers.contains(id))
                m_directory.users->add(UserGetByCompanyEvent{id});
        }
        watch(
                *m_directory.users, this, [](const UserState &s) { return s; },
                [this](const UserState &, const UserState &) { refresh(); });
    }
    refresh();
}

void ProviderUser::refresh()
{
    m_sheet->setOptions(providerUserOptions(usersOf(m_directory), m_nominated, m_directory));
}

} // namespace signing

// ---- StepSignatureDialog

StepSignatureDialog::StepSignatureDialog(QWidget &window, SignaturePadController &controller,
                                         const StepSignatureContext &context, const Metric &metric,
                                         const ValueMap &nominated,
                                         const std::optional<QString> &nominatifMetricType,
                                         std::function<void(const ValueMap &)> onSubmit)
    : SignatureDialogFrame(window, controller, context.takePhoto), m_onSubmit(std::move(onSubmit)),
      m_blocked(controller.isEmpty())
{
    // A metric without a configuration acts as if every flag were off: no commitment, no choice of
    // signer, no camera.
    const MetricConfig *config = metric.config ? &*metric.config : nullptr;
    const bool nominatif = config && config->nominatif.value_or(false);
    const bool commitment = config && config->signatureCommitment.value_or(false);
    m_withCamera = config && config->signatureCamera.value_or(false);
    if (commitment) {
        const ValueMap text = config->signatureCommitmentText.value_or(ValueMap());
        const QString name = text.value("name").isText() ? text.value("name").toText() : QString();
        const Value language
                = text.value("language").isMap() ? text.value("language") : Value(ValueMap());
        // Without a translation service the raw name is shown.
        const QString shown = context.translations
                ? getTxtTranslate(*context.translations, name, language)
                : name;
        lower()->addSpacing(signatureLook().commitmentTop);
        // The tick callback reaches m_validate, which is created further down, so it must not run
        // before the constructor has got there.
        m_commitment = new CommitmentTile(
                shown, [this](bool) { refreshValidate(); }, this);
        lower()->addWidget(m_commitment);
    }
    // One non-empty list under any key is enough; which kind of people it holds is not looked at
    // here.
    const bool anyNominated = std::any_of(nominated.begin(), nominated.end(), [](const auto &e) {
        return e.second.isList() && !e.second.toList().isEmpty();
    });
    if (nominatif && anyNominated) {
        auto choose = [this](qint64 id) {
            m_userId = id;
        };
        // Any other metric type, or none, gets the list of companies and departments.
        if (nominatifMetricType == u"my_company_employee_simple_picker") {
            const Value ids = nominated.value("personnelIds");
            m_chooser = new Personnel(context.signers, ids.isList() ? ids.toList() : ValueList(),
                                      m_userId, choose, this);
        } else {
            m_chooser
                    = new signing::ProviderUser(context.signers, m_userId, nominated, choose, this);
        }
    }
    if (m_withCamera)
        m_camera = makeCameraButton();
    // The button actions hold a guarded pointer, so one that runs after the dialog is gone does
    // nothing.
    QPointer<StepSignatureDialog> self(this);
    m_clear = new SignatureActionButton(QStringLiteral("icon-Eraser"), uiText(u"Effacer").toUpper(),
                                        [self] {
                                            if (self)
                                                self->pad()->controller().clear();
                                        });
    m_validate = new SignatureActionButton(
            QStringLiteral("icon-valider"), uiText(u"Valider").toUpper(),
            [self] {
                if (self)
                    self->validate();
            },
            cssColour(signatureLook().validateStep));
    m_clear->button()->setObjectName(QStringLiteral("signatureClear"));
    m_validate->button()->setObjectName(QString::fromLatin1(kSignatureValidateName));
    // Each report from the view updates m_blocked, which started from controller.isEmpty(). A
    // controller that already holds strokes therefore opens with the button enabled, unless a
    // commitment has still to be ticked.
    auto *bar = new BottomSignatureView(
            controller, m_clear, m_validate, m_chooser, m_camera,
            [this](bool hasStrokes) {
                m_blocked = !hasStrokes;
                refreshValidate();
            },
            this);
    lower()->addWidget(bar);
    // Sets the first state of the button, as neither callback need have run yet.
    refreshValidate();
}

// Both conditions must hold: strokes without the tick keep the button disabled, and so does the
// tick without strokes. It is called whenever either one changes.
void StepSignatureDialog::refreshValidate()
{
    if (m_commitment && !m_commitment->isTicked()) {
        m_validate->setDisabled(true);
        return;
    }
    m_validate->setDisabled(m_blocked);
}

// The checks run from cheapest to last: a finished dialog ignores further taps, then a missing
// photo stops it, and only then is the signature exported. Each early return submits nothing and
// leaves the dialog as it was.
void StepSignatureDialog::validate()
{
    if (isFinished())
        return;
    // A configured camera always asks for the photo here.
    if (m_withCamera && !photoPath()) {
        showToast(uiText(SignatureDialog::kPhotoRequired));
        return;
    }
    const std::optional<QString> signature = exportedSignature();
    if (!signature)
        return;
    ValueMap result;
    // Always present in the result: when no chooser was made or nobody was picked, it holds the
    // initial value of m_userId.
    result.insert("userId", m_userId);
    result.insert("imageBase", *signature);
    // The photo is sent as a data URL, and the key is absent when the metric asks for no camera.
    if (m_withCamera && photoPath())
        result.insert("imageCapture", fileDataUrl(*photoPath()));
    submit(m_onSubmit, result);
}

// Returns null when the context has no parent, so callers must test the result. The dialog is
// attached to the parent's top-level window rather than to the parent itself.
StepSignatureDialog *dialogSignature(const StepSignatureContext &context,
                                     SignaturePadController &controller, const Metric &metric,
                                     const ValueMap &nominated,
                                     const std::optional<QString> &nominatifMetricType,
                                     std::function<void(const ValueMap &)> onSubmit)
{
    if (!context.parent)
        return nullptr;
    return new StepSignatureDialog(*context.parent->window(), controller, context, metric,
                                   nominated, nominatifMetricType, std::move(onSubmit));
}

} // namespace tarvik
