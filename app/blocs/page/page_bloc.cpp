/*
 * Loads the pages of one software, stores them in the box and publishes them, with the box as the
 * source when the network fails. Each step builds its state from the current one through the copy
 * helper.
 */
#include "blocs/page/page_bloc.h"

#include "blocs/page/page_log.h"
#include "config/api_client.h"
#include "core/log.h"
#include "repositories/page_repository.h"
#include "storages/process_boxes.h"

namespace tarvik {

TARVIK_DEFINE_LOG(lcLogicPage, logic, page)

PageState PageState::copyWith(std::optional<QList<Page>> newData, StatusEnum newStatus) const
{
    PageState s = *this;
    if (newData)
        s.data = std::move(*newData);
    s.status = newStatus;
    return s;
}

PageBloc::PageBloc(PageRepository &repository, PageBox &box) : m_repository(repository), m_box(box)
{
    setPublicationLog(lcLogicPage(), "PageBloc");
    on<PageGetEvent>(&PageBloc::onGet);
}

QCoro::Task<void> PageBloc::onGet(const PageGetEvent &event)
{
    // Without a software id nothing is published: list and status stay as they are.
    if (!event.softwareId)
        co_return;
    // The list is emptied at once, so a lookup during the load finds no page.
    emitState(state().copyWith(QList<Page>{}, StatusEnum::loading));
    try {
        QList<Page> pages = co_await m_repository.getPages(event.softwareId);
        // Stored before the list is moved into the state on the next line.
        m_box.addAll(pages);
        emitState(state().copyWith(std::move(pages), StatusEnum::success));
    } catch (const ApiError &e) {
        if (e.isSocketError()) {
            emitState(state().copyWith(m_box.getAll().values(), StatusEnum::success));
        } else {
            qCWarning(lcData) << "Pages not loaded:" << e.what();
            emitState(state().copyWith(std::nullopt, StatusEnum::error));
        }
    }
}

std::optional<Page> readPage(const PageBloc &bloc, qint64 pageId)
{
    for (const Page &page : bloc.state().data) {
        if (page.id == pageId)
            return page;
    }
    return std::nullopt;
}

} // namespace tarvik
