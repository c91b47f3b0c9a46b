/*
 * Describes the local store to the code that opens it: a fixed table of boxes, each with a name, a
 * value kind and a recovery choice, and the adapters that the boxes need. The table is built once,
 * on first use, and both the lookup by name and the store setup read that one copy. The setup
 * bundles the table, the adapter function, the folder lookup and the restart into one value, which
 * initialStore() hands to DataBase::initialStore before waiting for its result.
 */
#include "storages/store_layout.h"

#include "config/program_restart.h"
#include "core/log.h"
#include "database/builtin_adapters.h"
#include "models/access/authentication.h"
#include "models/access/authorization_schema.h"
#include "models/access/menu_item.h"
#include "models/access/permission.h"
#include "models/activity/activity.h"
#include "models/activity/survey.h"
#include "models/document/document.h"
#include "models/document/log.h"
#include "models/equipment/asset_model_adapters.h"
#include "models/equipment/equipment.h"
#include "models/equipment/naming_settings.h"
#include "models/location/location.h"
#include "models/messaging/chat.h"
#include "models/messaging/message_collation.h"
#include "models/organisation/provider.h"
#include "models/organisation/service.h"
#include "models/organisation/supplier.h"
#include "models/people/people_model_adapters.h"
#include "models/people/profil.h"
#include "models/people/user.h"
#include "models/personnel/evaluation.h"
#include "models/personnel/formation.h"
#include "models/personnel/habilitation.h"
#include "models/process/data_board.h"
#include "models/process/process.h"
#include "models/process/process_model_adapters.h"
#include "models/process/status.h"
#include "models/process/workflow.h"
#include "models/risk/mode_operatoire.h"
#include "models/risk/risk.h"
#include "models/settings/setting.h"
#include "models/stock/stock.h"

#include <QStandardPaths>

namespace tarvik {

namespace {

// Short names that keep the table's recovery column readable. A row that names neither gets
// kDeleted, so data that has to outlast a recovery must be marked kKept explicitly.
constexpr BoxRecovery kKept = BoxRecovery::Keep;
constexpr BoxRecovery kDeleted = BoxRecovery::Delete;

// Row for a box opened with the record kind of T. The name alone identifies a box, so one type may
// serve several: messageCollation and messageCollationData are two boxes over MessageCollation.
template<class T>
BoxLayoutEntry records(const char *name, BoxRecovery recovery = kDeleted)
{
    // The name arrives as a pointer, which QStringLiteral cannot take, hence the conversion at run
    // time; names have to stay within Latin-1.
    return {QString::fromLatin1(name), BoxKind::records<T>(), recovery};
}

// Same row as records() builds, but with the record-list kind of T, so the choice of helper in the
// table decides between the two.
template<class T>
BoxLayoutEntry lists(const char *name, BoxRecovery recovery = kDeleted)
{
    return {QString::fromLatin1(name), BoxKind::recordLists<T>(), recovery};
}

// Takes no recovery argument: a box without a value type is marked kDeleted, and keeping one would
// need a row written out in full.
BoxLayoutEntry untyped(const char *name)
{
    return {QString::fromLatin1(name), BoxKind::untyped(), kDeleted};
}

// The order of the rows is the order of opening, so a new row's place matters. Two rows are
// written out because no helper fits them: imageConvertCache passes an argument to
// BoxKind::records, and emailSuggestions uses the text kind.
QList<BoxLayoutEntry> makeBoxes()
{
    return {
            records<Profil>("profil", kKept),
            records<MenuItem>("menuItem"),
            records<Authentication>("authentication"),
            records<Permission>("permission"),
            records<Page>("page"),
            records<Process>("process"),
            records<Document>("document"),
            records<Risk>("risk"),
            records<Equipment>("equipment"),
            records<User>("user"),
            records<Log>("log"),
            records<Survey>("survey"),
            records<Location>("location"),
            records<LocationPin>("locationPin"),
            records<Provider>("provider"),
            records<Chat>("chat"),
            records<Chat>("chatMessage"),
            records<Service>("service"),
            records<Setting>("setting"),
            records<Status>("status"),
            records<Category>("category"),
            records<Saisie>("saisie"),
            records<Stock>("stock"),
            records<ModeOperatoire>("modeOperatoire"),
            records<ActivityInstance>("activityInstance"),
            records<ActivityCapture>("activityCapture", kKept),
            records<Activity>("activity"),
            records<Supplier>("supplier"),
            records<RiskProcess>("riskProcess"),
            records<ArticleFamily>("articleFamily"),
            records<ArticleFamilyConfig>("articleFamilyConfig"),
            records<Workflow>("workflow"),
            records<Habilitation>("habilitation"),
            records<HabilitationDomain>("habilitationDomain"),
            records<MessageProfil>("messageProfil", kKept),
            records<MessageCollation>("messageCollation", kKept),
            records<MessageCollation>("messageCollationData", kKept),
            records<Associated>("associated"),
            records<SettingOfEquipment>("settingOfEquipment"),
            records<AuthorizationSchema>("authorizationSchema"),
            records<AuthorizationCondition>("authorizationCondition", kKept),
            lists<PersonnelEvaluation>("personnelEvaluation"),
            lists<VisiteMedicale>("visiteMedicale"),
            lists<QcmPersonal>("qcmPersonal", kKept),
            lists<HabilitationPersonal>("habilitationPersonal", kKept),
            lists<Formations>("formations"),
            lists<ActivityEquipment>("activityEquipment"),
            lists<Survey>("activityProperty"),
            records<Data>("data", kKept),
            records<DataQuery>("dataQuery", kKept),
            lists<MedicalExamination>("medicalExamination"),
            records<EquipmentGeneralTab>("equipmentGeneralTab"),
            {QStringLiteral("imageConvertCache"), BoxKind::records<LocationPathInfo>(true),
             kDeleted},
            untyped("surveyData"),
            untyped("surveyAssets"),
            untyped("processData"),
            untyped("processCreation"),
            untyped("processAction"),
            untyped("session"),
            untyped("cache"),
            untyped("processSignatureData"),
            untyped("processFileData"),
            untyped("gammeMetric"),
            untyped("processGammeImageData"),
            untyped("gammeModele"),
            untyped("gammeTypeData"),
            untyped("gammeTypeImageData"),
            untyped("relevesImageData"),
            untyped("activityInstanceCreation"),
            untyped("profilData"),
            untyped("equipmentGammeDataStatus"),
            untyped("offlineWork"),
            {QStringLiteral("emailSuggestions"), BoxKind::texts(), kDeleted},
            untyped("logging"),
    };
}

} // namespace

// Meant to run once for each codec, since a second run would meet type numbers it already holds
// and throw. The times of day and the files belong to none of the three model groups and are added
// one by one.
void registerStoreAdapters(TypeCodec &codec)
{
    // Each adapter writes a C++ type of its own, so the order of registration decides nothing
    // beyond which refusal would be met first.
    registerAssetModelAdapters(codec);
    registerPeopleModelAdapters(codec);
    registerProcessModelAdapters(codec);
    codec.registerAdapter<TimeOfDayAdapter>();
    codec.registerAdapter<FileAdapter>();
}

const QList<BoxLayoutEntry> &storeBoxes()
{
    // A function-local static is initialised once even when several threads arrive together, and
    // being const it does not change afterwards, so references and pointers to its rows stay good
    // until the program ends.
    static const QList<BoxLayoutEntry> boxes = makeBoxes();
    return boxes;
}

// Walks the table in order and returns the first match: "PROFIL" finds the row "profil", and a
// name without a row gives null. The result points into the static table, so the caller must not
// delete it, and two names differing only in case would hide the later row.
const BoxLayoutEntry *storeBox(QStringView name)
{
    for (const BoxLayoutEntry &entry : storeBoxes()) {
        if (name.compare(entry.name, Qt::CaseInsensitive) == 0)
            return &entry;
    }
    return nullptr;
}

StoreSetup standardStoreSetup()
{
    StoreSetup setup;
    // Kept as a function so that the folder is looked up when it is asked for: Qt derives it from
    // the application and organisation names, which must be set by then. The lookup does not
    // create the folder.
    setup.homePath = [] {
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    };
    setup.registerAdapters = registerStoreAdapters;
    setup.boxes = storeBoxes();
    // A restart that fails throws out of the opening: the caller must not end quietly then.
    setup.restart = [] {
        restartWindowsApp();
    };
    return setup;
}

QCoro::Task<StoreOpening> initialStore()
{
    // The temporary setup lives in this coroutine's frame until the awaited opening has finished,
    // so it outlasts each suspension. An exception from the opening passes on to whoever awaits
    // this task.
    co_return co_await DataBase::initialStore(Store::shared(), standardStoreSetup());
}

} // namespace tarvik
