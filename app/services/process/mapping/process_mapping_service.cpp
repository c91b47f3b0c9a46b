/*
 * Builds the display map of a process in two passes. The walk over steps and elements starts from
 * the process's own rawDataDetail and hands one growing map from mapper to mapper, so a mapper
 * receives what earlier elements produced. The process-level values are set last and so replace an
 * element value held under the same key. The process itself is left unchanged.
 */
#include "services/process/mapping/process_mapping_service.h"

#include "core/log.h"
#include "core/utils/date_utils.h"
#include "services/process/display_text.h"
#include "services/process/mapping/control_mapper.h"
#include "services/process/mapping/mapper_util.h"

#include <exception>

namespace tarvik {

namespace {

const QString kDefaultColor = QStringLiteral("#054E72");

// The server's date text as a date-time; a text that does not parse is logged by its key (never
// its value) and counts as absent.
std::optional<QDateTime> serverDate(const std::optional<QString> &text, const char *key,
                                    qint64 processId)
{
    // Absent text returns before the parse, so the warning is kept for text that is there but
    // cannot be read.
    if (!text)
        return std::nullopt;
    std::optional<QDateTime> parsed = parseDate(text);
    if (!parsed)
        qCWarning(lcData).nospace().noquote() << "process " << processId << ": " << key
                                              << " is not a date-time; its display values are kept";
    return parsed;
}

bool isMultiTab(const ProcessStep &step)
{
    return getStepConfig(step.config).value("isPrestataire").toBool();
}

} // namespace

ValueMap ProcessMapper::mapping(const Process &process, const ValueMap &rawDataDetail)
{
    ValueMap r = rawDataDetail;
    r.insert("color", process.color.value_or(kDefaultColor));
    r.insert("status", process.status.value_or(QString()));
    r.insert("preparateur", process.userCreated ? userFullName(*process.userCreated) : QString());
    r.insert("nomProcess", process.number);
    r.insert("workflowName", process.workflow.libelle);
    r.insert("lastModifyBy", process.updatedBy.value_or(QString()));
    // Both keys come from one parse and are written together or not at all, so a new date is never
    // paired with an old time.
    if (const auto at = serverDate(process.updatedAt, "updatedAt", process.id)) {
        r.insert("lastDateModifyAt", ValueList{MapperUtil::toDateFormat(*at)});
        r.insert("lastTimeModifyAt", ValueList{MapperUtil::toTimeFormat(*at)});
    }
    r.insert("lastValidateBy", process.lastValidateBy.value_or(QString()));
    if (const auto at = serverDate(process.lastValidateAt, "lastValidateAt", process.id))
        r.insert("lastValidateAt", ValueList{MapperUtil::toDateTimeFormat(*at)});
    return r;
}

ValueMap ProcessMappingService::mappingDetails(const Process &process)
{
    ValueMap r = process.rawDataDetail;
    for (const ProcessStep &step : process.processSteps) {
        const bool skip = isMultiTab(step);
        if (skip || !step.metrics)
            continue;
        for (const Metric &control : *step.metrics) {
            const ControlContext context(process, step, control);
            try {
                // The assignment happens only once the mapper has returned. An exception from
                // creating or running it therefore leaves r with the previous element's result,
                // and the next element starts from there.
                r = ControlMapperFactory::create(control)->mapping(context, r);
            } catch (const std::exception &e) {
                qCWarning(lcData).nospace().noquote()
                        << "process " << process.id << ": display value of element " << control.id
                        << " (" << control.dataType.value_or(QString()) << ") failed: " << e.what();
            }
        }
    }
    return ProcessMapper::mapping(process, r);
}

} // namespace tarvik
