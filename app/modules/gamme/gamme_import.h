#pragma once

// The routine table's action menu on a phase-1 element: "Importer" opens a sheet of routine
// types associated with the process's equipment or article, routines completed in other
// processes and the whole library; the item tapped becomes the routine once the sheet closes.
// "Supprimer" empties the routine.

#include "core/value.h"
#include "models/process/metric.h"
#include "models/routine/gamme.h"

#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <memory>

class QListWidget;
class QTabWidget;

namespace tarvik {

struct GammeFormServices;

enum class EnumGammeAction { import, delete_ };
QString enumGammeActionText(EnumGammeAction action);

class GammeTabBar;

class GammeAction final : public QToolButton
{
    Q_OBJECT
public:
    GammeAction(std::shared_ptr<GammeFormServices> services, QWidget *parent = nullptr);

    void setInputs(const Metric &element, QList<GammeModeleMetrique> columns, qint64 processId,
                   std::function<void(const Value &)> tellField, bool readOnly);
    void choose(EnumGammeAction action);
    // The sheet's content while it is open.
    GammeTabBar *sheet() const { return m_sheet; }

private:
    void importChosen();

    std::shared_ptr<GammeFormServices> m_services;
    Metric m_element;
    QList<GammeModeleMetrique> m_columns;
    qint64 m_processId = 0;
    std::function<void(const Value &)> m_tellField;
    QPointer<GammeTabBar> m_sheet;
};

// The import sheet: one tab per import source the element's configuration turns on.
class GammeTabBar final : public QWidget
{
    Q_OBJECT
public:
    GammeTabBar(std::shared_ptr<GammeFormServices> services, qint64 processId,
                const Metric &element, QWidget *parent = nullptr);

    QTabWidget *tabs() const { return m_tabs; }
    // The list of a tab, as shown for its search.
    QListWidget *list(int tab) const;
    void search(int tab, const QString &text);
    // A tap on the item of that row of the tab's list.
    void tap(int tab, int row);

private:
    struct Page
    {
        enum Kind { associated, released, library } kind;
        QListWidget *list = nullptr;
        QString search;
        QList<ValueMap> choices;
    };
    void rebuild();
    void fill(Page &page);

    std::shared_ptr<GammeFormServices> m_services;
    qint64 m_processId = 0;
    Metric m_element;
    QTabWidget *m_tabs;
    QList<Page> m_pages;
};

} // namespace tarvik
