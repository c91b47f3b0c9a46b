#pragma once

// The documents of a step action and the notification mail sent after it.

#include "blocs/process_form/process_formula_context.h"

#include <optional>

namespace tarvik {

class ProcessFormDocuments final : public ProcessFormArea
{
public:
    explicit ProcessFormDocuments(ProcessFormContext &form);

    // Generates the documents `config` asks for on the shown step and sends its notification;
    // the last document, none when there is none or the generation failed. Never throws.
    QCoro::Task<std::optional<Asset>>
    generatePdf(ValueMap config, qint64 type, std::optional<ProviderService> tab = std::nullopt);

private:
    // The engine's own event for a notification mail, so idle() covers it.
    struct MailSendingEvent
    {
        ValueMap body;
        friend bool operator==(const MailSendingEvent &, const MailSendingEvent &) = default;
    };
    QCoro::Task<void> onSendMail(const MailSendingEvent &event);
};

} // namespace tarvik
