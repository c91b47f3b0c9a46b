#pragma once

// What the gallery's pages of form elements share: an element read from its JSON, a page of
// samples in the form's look (one column on a phone, two on a desktop), and the shots of such a
// page in each of its states.

#include "models/process/metric.h"

#include <QStringList>

#include <functional>

class QGridLayout;
class QWidget;

namespace tarvik {
class ElementView;
class FormParts;
class StepForm;
struct ElementInputs;
struct ProcessFormServices;
} // namespace tarvik

namespace tarvik::gallery {

class Shot;

Metric element(const char *json);

// The view a step form shows the element with: the process form's own views, each given the
// parts of `parts` when there are some.
ElementView *sampleView(const Metric &element, StepForm &form, const FormParts *parts,
                        QWidget *page);

struct SampleGrid
{
    QWidget *page;
    QGridLayout *grid;
    int columns;
};
SampleGrid sampleGrid(const Shot &shot);

// For each named state: the page `make` builds over a fresh form, shown at `height`, captured
// under the name, then taken down.
bool captureStates(Shot &shot, int height, const QStringList &names,
                   const std::function<QWidget *(int state, StepForm &form)> &make);

// The elements one under another in the form's look, their views given the inputs of a form of
// a process (its elements, `services`, nothing sent) that `fill` completes for each state;
// captured as captureStates does.
bool captureElementColumn(Shot &shot, int height, const QStringList &names,
                          const QList<Metric> &elements, ProcessFormServices &services,
                          const std::function<void(int state, ElementInputs &in)> &fill);

} // namespace tarvik::gallery
