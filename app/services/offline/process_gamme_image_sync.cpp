#include "core/clock.h"
#include "core/log.h"
#include "repositories/gamme_repository.h"
#include "services/offline/offline_files.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/process_signature_service.h"
#include "storages/routine_boxes.h"

#include <stdexcept>

namespace tarvik {

namespace {

// The routine model id of a routine element, sent as text or as a number.
std::optional<qint64> routineModelId(const Value &v)
{
    if (v.isInt())
        return v.toInt();
    bool ok = false;
    const qint64 id = v.toText().toLongLong(&ok);
    if (v.isText() && ok)
        return id;
    return std::nullopt;
}

// The cell keys of the routine model's image columns.
QStringList imageColumns(qint64 routineModel)
{
    QStringList out;
    for (const GammeModeleMetrique &link : GammeMetricBox::instance().get(routineModel)) {
        if (link.metrique && link.metrique->dataType == u"file_uploader")
            out.append(QString::number(link.metrique->id));
    }
    return out;
}

// The queued image written to a file of its own name, ready to upload.
QString writeQueuedImage(const ValueMap &image)
{
    const SystemClock clock;
    const QString name = offline::safeFileName(image.value("name").toText(), clock);
    const std::optional<QString> path = offline::writeOfflineFile(
            name, offline::base64ToBytes(image.value("image").toText()));
    if (!path)
        throw std::runtime_error("a queued routine image could not be written to a file");
    return *path;
}

} // namespace

QCoro::Task<QList<ValueMap>>
ProcessGammeTypeService::syncImageForProcess(GammeRepository &repository, QList<ValueMap> bodies)
{
    QList<ValueMap> result = bodies;
    const offline::OfflineQueue images(offline::kRoutineImageBox);
    for (qsizetype i = 0; i < bodies.size(); ++i) {
        const ValueMap body = bodies.at(i);
        const Value &modelId = body.value("processModeleId");
        if (!modelId.isInt()) {
            qCWarning(lcData) << "A replayed process body names no workflow model: its routine"
                              << "images stay queued";
            continue;
        }
        const qint64 processId = body.value("processId").toInt();
        const Value routines = co_await repository.getEtapeGammeByProcessModeleId(modelId.toInt());
        ValueMap values = body.value("rawData").toMap();
        for (const Value &routine : routines.toList()) {
            const std::optional<qint64> routineModel = routineModelId(routine["gamme_modele_id"]);
            if (!routineModel)
                continue;
            const QStringList columns = imageColumns(*routineModel);
            if (columns.isEmpty())
                continue;
            const MapKey elementKey(routine["metrique_id"].textForm());
            const MapKey modelKey(QString::number(*routineModel));
            ValueMap element = values.value(elementKey).toMap();
            ValueMap table = element.value(modelKey).toMap();
            const ValueList rows = table.value("manoeuvres").toList();
            if (rows.isEmpty())
                continue;

            ValueList rewritten = rows;
            for (const Value &row : rows) {
                ValueMap cells = row.toMap();
                for (const QString &column : columns) {
                    const Value &cell = row[MapKey(column)];
                    if (!cell.isText() || cell.toText().isEmpty())
                        continue;
                    const std::optional<ValueMap> image = images.get(MapKey(cell.toText()));
                    if (!image)
                        continue;
                    const ValueMap answer
                            = co_await repository.uploadImage(writeQueuedImage(*image));
                    if (answer.value("id").isNull())
                        continue;
                    updateProcessGammeImage(processId, image->value("id").toText(), answer);
                    cells.insert(MapKey(column), answer.value("id"));
                }
                for (Value &slot : rewritten) {
                    if (slot["id"] == row["id"]) {
                        slot = Value(cells);
                        break;
                    }
                }
            }
            // Only the rows change: the routine's other entries and the element's other
            // routines stay as they were.
            table.insert("manoeuvres", Value(std::move(rewritten)));
            element.insert(modelKey, Value(std::move(table)));
            values.insert(elementKey, Value(std::move(element)));
        }
        ValueMap out = body;
        out.insert("rawData", Value(std::move(values)));
        result[i] = std::move(out);
    }
    co_return result;
}

} // namespace tarvik
