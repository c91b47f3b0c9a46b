// The process list of a board: cards on a phone held upright, the table on a desktop; loaded,
// loading, empty, offline with the stored copy, and offline with nothing stored.

#include "gallery.h"

#include "blocs/page/page_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "blocs/process_list/process_bloc.h"
#include "blocs/process_list/process_tree.h"
#include "config/api_client.h"
#include "config/environment.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/json.h"
#include "database/store.h"
#include "models/access/permission_rules.h"
#include "modules/app/stacked_navigator.h"
#include "modules/process_list/process_list_view.h"
#include "repositories/page_repository.h"
#include "repositories/permission_repository.h"
#include "repositories/process_repository.h"
#include "storages/abstract_box.h"
#include "storages/access_boxes.h"
#include "storages/process_boxes.h"
#include "storages/store_layout.h"

#include <QTemporaryDir>

#include <memory>

namespace tarvik::gallery {

namespace shots_process_lists {
namespace {

// Draws the process list in its loaded, loading, empty and offline conditions. A Board holds one
// self-contained set of store, client, repositories and state holders; open() builds the list view
// over them, and show() then replaces the list's state with a chosen one. The structs that
// re-export emitState let a scene put a state in force without a server. Order matters: the scene
// with a stored copy fills the store before open(), scenes that call show() do so after it, and
// each takes its page away before its Board is destroyed.
struct ShownProcesses : ProcessBloc
{
    using ProcessBloc::emitState;
    using ProcessBloc::ProcessBloc;
};
struct ShownPages : PageBloc
{
    using PageBloc::emitState;
    using PageBloc::PageBloc;
};
struct ShownPermission : PermissionBloc
{
    using PermissionBloc::emitState;
    using PermissionBloc::PermissionBloc;
};

// The ids tie this page to the sample rows: workflow 4 is the one boardProcesses() gives them, and
// 4001 and 4002 are the keys it fills in rawDataDetail. The two columns with "ext" have no such
// key, as number and status are fields of the process itself.
const char *const kPage = R"({"id": 4, "nom": "Rondes de sécurité",
  "workflows": [{"id": 4, "libelle": "Ronde de sécurité"}],
  "metriques": [
    {"id": 41, "nom": "Numéro", "defaultColumn": "processNumber", "idx": 0, "mobile": true,
     "tablet": true, "taille": 14, "workflow_4": {"ext": "processNumber"}},
    {"id": 42, "nom": "Objet", "dataType": "short_text", "idx": 1, "mobile": true, "tablet": true,
     "taille": 30, "workflow_4": {"id": 4001}},
    {"id": 43, "nom": "Zone", "dataType": "select_field", "idx": 2, "mobile": false,
     "tablet": true, "taille": 16, "workflow_4": {"id": 4002}},
    {"id": 44, "nom": "État", "defaultColumn": "etat", "idx": 3, "mobile": true, "tablet": true,
     "taille": 14, "workflow_4": {"ext": "etat"}}]})";

// The content is computed from the row index alone, so each run gives the same 24 processes. Of
// these, 14 have no parent; the others name one by id, which is why the flat list goes through
// buildProcessTree() at the end.
QList<Process> boardProcesses()
{
    static const char *const subjects[]
            = {"Extincteurs",      "Issues de secours",   "Éclairage de sécurité",
               "Portes coupe-feu", "Détecteurs de fumée", "Armoire électrique"};
    static const char *const zones[] = {"Atelier A", "Quai", "Chaufferie", "Parking"};
    static const char *const states[] = {"Préparation", "Contrôle", "Validation", "Clôturé"};
    static const char *const colours[] = {"#1E88E5", "#FB8C00", "#8E24AA", "#43A047"};
    QList<Process> out;
    for (int i = 0; i < 24; ++i) {
        Process p;
        p.id = 40001 + i;
        // Padded to four digits: i = 0 gives RS-2026-0001 and i = 23 gives RS-2026-0024.
        p.number = QStringLiteral("RS-2026-%1").arg(i + 1, 4, 10, QLatin1Char('0'));
        p.workflow.id = 4;
        p.workflow.libelle = QStringLiteral("Ronde de sécurité");
        // State and colour share the index i % 4, so a state keeps one colour; the two tables must
        // stay equal in length and order.
        p.status = QString::fromUtf8(states[i % 4]);
        p.color = QString::fromLatin1(colours[i % 4]);
        p.rawDataDetail.insert("4001", QString::fromUtf8(subjects[i % 6]));
        p.rawDataDetail.insert("4002", QString::fromUtf8(zones[i % 4]));
        // Every fifth has a child, and the child its own.
        if (i % 5 == 1)
            p.parentId = 40001 + i - 1;
        // The parent is again the row before, which makes a third level: i = 5 is a root with id
        // 40006, i = 6 has parent 40006, and i = 7 has parent 40007.
        if (i % 5 == 2)
            p.parentId = 40001 + i - 1;
        out.append(p);
    }
    return buildProcessTree(out);
}

// The adapters are registered before the first box is opened, so the codec is complete when a box
// needs it. The store works inside dir, which the caller must keep alive longer than the store.
std::unique_ptr<Store> openBoardStore(const QTemporaryDir &dir)
{
    auto store = std::make_unique<Store>();
    store->setHomePath(dir.path());
    registerStoreAdapters(store->codec());
    for (const BoxLayoutEntry &entry : storeBoxes())
        store->openBox(entry.name, entry.kind);
    return store;
}

struct Board
{
    // First member, so destroyed last: the store still has its directory while it closes.
    QTemporaryDir dir;
    // Before the holders: their boxes take the store that is in force when they are made.
    std::unique_ptr<Store> store = openBoardStore(dir);
    std::unique_ptr<ScopedBoxStore> scoped = std::make_unique<ScopedBoxStore>(*store);
    SystemClock clock;
    // Nothing answers there: the list's own requests take the offline path at once.
    ApiClient client;
    ProcessRepository processRepository{client};
    PageRepository pageRepository{client};
    PermissionRepository permissionRepository{client};
    ShownProcesses processes{processRepository, ProcessBox::instance(), clock};
    ShownPages pages{pageRepository, PageBox::instance()};
    ShownPermission permissions{permissionRepository, PermissionBox::instance()};
    StackedNavigator navigator{RouteTable()};

    Board()
    {
        // The environment is shared by the whole program, and another scene may have configured it
        // already.
        if (!Environment::instance().isConfigured())
            Environment::instance().initConfig(
                    {QStringLiteral("http://127.0.0.1:9"),
                     QStringLiteral("http://127.0.0.1:9/.well-known/mercure"),
                     ConfigKind::Test,
                     {},
                     {},
                     {}});
        client.setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:9")));
        // Page 4 and its rights are put in force by hand, since no server will supply them. The
        // permission keys name page 4 alone and page 4 with its workflow 4.
        pages.emitState(PageState{{Page::fromJson(parseJson(QByteArray(kPage)).toMap())},
                                  StatusEnum::success});
        Rights all;
        all.canRead = all.canCreate = all.allowMobileAccess = true;
        permissions.emitState(PermissionState{PermissionMap{{"page-4", all}, {"page-4-4", all}},
                                              StatusEnum::success});
    }

    ~Board() = default;

    // Builds the view over this board's holders and waits for its first load to end. A state shown
    // earlier could be overwritten by that load, so show() belongs after this call.
    ProcessView *open(Shot &shot)
    {
        ProcessViewServices services{processes, pages,         permissions,
                                     navigator, shot.notify(), client};
        services.translations = shot.services().translations;
        ValueMap arguments{{"softwareId", Value(3)}, {"pageId", Value(4)}};
        auto *view = new ProcessView(services, ProcessListArguments::from(arguments));
        // Upright on a phone, sideways on a desktop.
        shot.setPage(view, shot.wide() ? 700 : 800);
        Shot::settle(300);
        return view;
    }

    void show(StatusEnum status, QList<Process> data)
    {
        // Starts from the state in force, so fields not set here keep what the view's own loading
        // left in them.
        ProcessState s = processes.state();
        s.status = status;
        // Must come before the move below, which takes the content of data. Roots are counted, not
        // rows, so children do not push the offset forward.
        s.offset = countRoots(data);
        s.data = std::move(data);
        s.pageId = 4;
        processes.emitState(s);
        Shot::settle(100);
    }
};

bool loaded(Shot &shot)
{
    Board board;
    board.open(shot);
    board.show(StatusEnum::success, boardProcesses());
    const bool ok = shot.capture(QStringLiteral("process-list"));
    shot.setPage(nullptr);
    return ok;
}

bool states(Shot &shot)
{
    bool ok = true;
    {
        // Each block has its own Board, and so an empty store of its own: nothing kept for one
        // picture can show in the next.
        Board board;
        board.open(shot);
        board.show(StatusEnum::loading, {});
        ok &= shot.capture(QStringLiteral("process-list-loading"));
        shot.setPage(nullptr);
    }
    {
        Board board;
        board.open(shot);
        board.show(StatusEnum::success, {});
        ok &= shot.capture(QStringLiteral("process-list-empty"));
        shot.setPage(nullptr);
    }
    {
        // Offline: the stored copy is the list's last page.
        Board board;
        QList<Process> stored = boardProcesses().mid(0, 8);
        // boardProcesses() sets no page; the stored rows need the id of the page that open() asks
        // for.
        for (Process &p : stored)
            p.pageId = 4;
        // Has to finish before open(), whose first load falls back on this copy when the request
        // fails.
        runSync(ProcessBox().addAll(stored));
        board.open(shot);
        ok &= shot.capture(QStringLiteral("process-list-offline"));
        shot.setPage(nullptr);
    }
    {
        // Neither a stored copy nor a call to show(): the picture is what the view reaches by
        // itself when its load finds nothing.
        Board board;
        board.open(shot);
        ok &= shot.capture(QStringLiteral("process-list-error"));
        shot.setPage(nullptr);
    }
    return ok;
}

const Registrar a("process-lists-1-loaded", loaded);
const Registrar b("process-lists-2-states", states);

} // namespace
} // namespace shots_process_lists

} // namespace tarvik::gallery
