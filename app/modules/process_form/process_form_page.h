#pragma once

// A minimal host of the process form: opens a stored process by id in the form engine and shows
// its steps as tabs over the form of the shown step.

#include "modules/process_form/process_form_view.h"
#include "modules/process_form/process_layout.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tarvik {

class Navigator;

struct ProcessFormPageServices
{
    ProcessFormServices form;
    Navigator &navigator;

    static ProcessFormPageServices from(Registry &registry, Navigator &navigator,
                                        const TranslationService *translations = nullptr);
};

class ProcessFormPage final : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *kRoute = "/processForm";

    // Loads the process unless the engine shows it already.
    ProcessFormPage(ProcessFormPageServices services, qint64 processId, QWidget *parent = nullptr);

    ProcessFormView *form() const { return m_form; }
    ProcessLayoutHeader *header() const { return m_header; }
    // The process id of the route's arguments: {"processId": id}; none when missing.
    static std::optional<qint64> processIdOf(const Value &arguments);

private:
    void rebuildHeader();

    ProcessFormPageServices m_services;
    QVBoxLayout *m_column;
    QPointer<ProcessLayoutHeader> m_header;
    ProcessFormView *m_form = nullptr;
    QLabel *m_empty = nullptr;
    // Last: the form delivers what it holds as it goes, and the header must not follow then.
    WatchScope m_watches{this};
};

} // namespace tarvik
