#pragma once

// The board pages of the forms software, from which the menu takes its page entries.

#include "core/state_holder.h"
#include "core/status_enum.h"
#include "models/process/workflow.h"

#include <QList>

#include <optional>

namespace tarvik {

class PageBox;
class PageRepository;

struct PageState
{
    QList<Page> data;
    StatusEnum status = StatusEnum::unknown;

    // Without `data` the current list stays.
    PageState copyWith(std::optional<QList<Page>> data, StatusEnum status) const;

    friend bool operator==(const PageState &, const PageState &) = default;
};

struct PageGetEvent
{
    std::optional<qint64> softwareId;
};

class PageBloc : public StateHolder<PageState>
{
public:
    // Both must outlive the holder.
    PageBloc(PageRepository &repository, PageBox &box);

private:
    QCoro::Task<void> onGet(const PageGetEvent &event);

    PageRepository &m_repository;
    PageBox &m_box;
};

// The page with that id from the loaded list; none when it is not there.
std::optional<Page> readPage(const PageBloc &bloc, qint64 pageId);

} // namespace tarvik
