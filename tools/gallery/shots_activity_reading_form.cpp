// The reading definition form: a value reading being edited, a new choice reading with a wrong
// input (no name, an empty option) and its follow-up readings shown, a periodic counter left
// without its text, and the spreadsheet list. Nothing answers the form: it is not sent.

#include "gallery.h"

#include "blocs/activity/activity_property_bloc.h"
#include "config/api_client.h"
#include "config/environment.h"
#include "database/store.h"
#include "modules/activity/reading_definition_form.h"
#include "platform/fakes/fake_services.h"
#include "repositories/activity_repository.h"
#include "storages/abstract_box.h"
#include "storages/activity_boxes.h"
#include "storages/store_layout.h"

#include <QTemporaryDir>

#include <memory>

namespace tarvik::gallery {

namespace shots_activity_reading_form {
namespace {

using namespace tarvik::activity_setup;

// Renders the reading definition form from sample data, with no server behind it. Each page gets
// its own `Holders`, a temporary store and a bloc whose state is emitted by hand, and `form`
// builds the view on them. The shot functions either pass a finished reading or play the user's
// changes through `handleChanged`, hand the view to `shot.setPage`, call `submitForm` where the
// messages are wanted, then capture. Sample names follow the language of the look, Arabic or else
// French, so both writing directions are rendered.
QString sample(const Shot &shot, const char *french, const char *arabic)
{
    return QString::fromUtf8(shot.look().language == u"ar" ? arabic : french);
}

// Members are declared in the order they depend on each other: a bloc comes after the repository
// and box it is built from, and the store after its directory. Destruction runs in reverse, so the
// user of an object goes before the object; keep that when adding a member.
struct Holders
{
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    std::unique_ptr<ScopedBoxStore> scoped;
    // Nothing answers there.
    ApiClient client;
    std::unique_ptr<ActivityRepository> activities;
    std::unique_ptr<ActivityPropertyBox> box;
    std::unique_ptr<ActivityPropertyBloc> readings;
    fakes::FakeFileDialogs files;

    // Steps are ordered: the home path is set and the adapters registered before a box is opened,
    // and the scoped store exists before `ActivityBox::instance()` is asked for.
    explicit Holders(const Shot &shot)
    {
        // The environment is one instance for the whole process, while a `Holders` is built for
        // each page, so only the first one to come here configures it.
        if (!Environment::instance().isConfigured())
            Environment::instance().initConfig(
                    {QStringLiteral("http://127.0.0.1:9"),
                     QStringLiteral("http://127.0.0.1:9/.well-known/mercure"),
                     ConfigKind::Test,
                     {},
                     {},
                     {}});
        // The client belongs to this object, so unlike the environment it needs its address each
        // time.
        client.setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:9")));
        store = std::make_unique<Store>();
        store->setHomePath(dir.path());
        registerStoreAdapters(store->codec());
        for (const BoxLayoutEntry &entry : storeBoxes())
            store->openBox(entry.name, entry.kind);
        scoped = std::make_unique<ScopedBoxStore>(*store);
        activities = std::make_unique<ActivityRepository>(client, ActivityBox::instance());
        box = std::make_unique<ActivityPropertyBox>(*store);
        readings = std::make_unique<ActivityPropertyBloc>(*activities, *box);
        QList<Survey> others;
        // Id, then the French and the Arabic name. The ids differ from 40 and 41, the readings
        // edited below, so the edited reading is never one of the others.
        const std::pair<qint64, std::pair<const char *, const char *>> rows[]
                = {{11, {"Pression d'entrée", "ضغط الدخول"}},
                   {12, {"Photo de la fuite", "صورة التسرب"}}};
        for (const auto &[id, name] : rows) {
            Survey s;
            s.id = id;
            s.name = sample(shot, name.first, name.second);
            others.append(s);
        }
        // Emitted directly instead of loaded, so the form finds the other readings without a
        // request.
        readings->emitState({StatusEnum::success, others});
    }
};

// Overwrites the activity, the equipment and the panel mode in `params`; callers choose only the
// reading and whether it is read-only.
ActivityPropertyFormView *form(Shot &shot, Holders &holders,
                               ActivityPropertyFormView::Params params)
{
    params.activityId = 3;
    params.equipmentId = 61;
    params.sidePanel = shot.wide();
    return new ActivityPropertyFormView({*holders.readings, shot.notify(), &holders.files},
                                        std::move(params));
}

bool activityReadingForm(Shot &shot)
{
    // A failed capture clears `ok` through `&=`, yet the later ones still run, so one failure does
    // not hide the other pictures.
    bool ok = true;
    {
        Holders holders(shot);
        Survey s;
        s.id = 40;
        s.name = sample(shot, "Température de départ", "درجة حرارة الانطلاق");
        s.type = 1;
        s.precision = 2;
        // The bounds 10 and 20 and the precision 2 give the value fields something to show.
        s.borneInferieure = 10;
        s.borneSuperieure = 20;
        shot.setPage(form(shot, holders, {.survey = s}));
        ok &= shot.capture(QStringLiteral("activity-reading-form-value"));
    }
    {
        Holders holders(shot);
        auto *view = form(shot, holders, {});
        // No reading was passed, so this is a new one; its type is set through the same call as
        // any other field.
        view->handleChanged(QStringLiteral("type"), Value(qint64(3)));
        view->handleChanged(QStringLiteral("showOptions"), Value(true));
        shot.setPage(view);
        // Submitted with the name still empty, which is what brings up the messages; the page is
        // set first.
        view->submitForm();
        ok &= shot.capture(QStringLiteral("activity-reading-form-choice-wrong"));
    }
    {
        Holders holders(shot);
        auto *view = form(shot, holders, {});
        view->handleChanged(QStringLiteral("type"), Value(qint64(17)));
        // The start date is passed as ISO text, not as a `QDate`.
        view->handleChanged(QStringLiteral("counterStart"), Value(QStringLiteral("2024-03-01")));
        shot.setPage(view);
        view->submitForm();
        ok &= shot.capture(QStringLiteral("activity-reading-form-period-wrong"));
    }
    {
        Holders holders(shot);
        Survey s;
        s.id = 41;
        s.name = sample(shot, "Liste des vannes", "قائمة الصمامات");
        s.type = 7;
        s.excelName = QStringLiteral("vannes.xlsx");
        shot.setPage(form(shot, holders, {.survey = s, .readOnly = true}));
        ok &= shot.capture(QStringLiteral("activity-reading-form-excel-read-only"));
    }
    return ok;
}

// A new reading of each type the shots above leave out, as the type selector switches to it.
bool activityReadingTypes(Shot &shot)
{
    bool ok = true;
    // Types 1, 3, 7 and 17 are absent because `activityReadingForm` already shows them. A type
    // added here gets its own picture.
    for (const qint64 type : {2, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16}) {
        Holders holders(shot);
        auto *view = form(shot, holders, {});
        view->handleChanged(QStringLiteral("type"), Value(type));
        shot.setPage(view);
        // The number is padded to two digits, so type 2 ends in "02" and type 16 in "16", and the
        // files sort in type order.
        ok &= shot.capture(
                QStringLiteral("activity-reading-type-%1").arg(type, 2, 10, QLatin1Char('0')));
    }
    return ok;
}

// The name is what `--only` searches: "activity-reading" keeps both groups of this file,
// "activity-reading-types" just the second.
const Registrar a("activity-reading-form", activityReadingForm);
const Registrar b("activity-reading-types", activityReadingTypes);

} // namespace
} // namespace shots_activity_reading_form

} // namespace tarvik::gallery
