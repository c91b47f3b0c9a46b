#pragma once

// Wraps the steps of an open process form and has the schemas of its workflow model fetched
// again, so that the form's decisions use the server's latest copy from the next build on.

#include "models/process/workflow.h"

#include <QWidget>

#include <optional>

namespace tarvik {

class AuthorizationBloc;

class AuthorizationWatcher : public QWidget
{
    Q_OBJECT
public:
    // `bloc` must outlive the watcher; the watcher takes `child` (may be null) into its layout.
    AuthorizationWatcher(AuthorizationBloc &bloc, std::optional<Workflow> workflow, QWidget *child,
                         QWidget *parent = nullptr);

    // Asks for the new workflow's schemas once shown, when it differs from the one held.
    void setWorkflow(std::optional<Workflow> workflow);
    const std::optional<Workflow> &workflow() const { return m_workflow; }
    QWidget *child() const { return m_child; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void request();

    AuthorizationBloc &m_bloc;
    std::optional<Workflow> m_workflow;
    QWidget *m_child;
    bool m_shown = false;
};

} // namespace tarvik
