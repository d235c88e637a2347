#pragma once
// An ordered stack of raster processes that the user builds from the
// registered ones ("Add Effect"), each shown as a collapsible parameter
// group with a remove button, and that runs over a source raster in the
// background.
//
// A run works on copies taken at its start: the source, every process's
// values and enabled flag, and shared ownership of the processes, so that
// editing, removing a process or destroying the widget during a run is
// safe. One run at a time: a request made during a run is remembered (the
// latest source only) and started once the running result has been
// delivered. The stack owns the processes it created; a removed process is
// freed once no run uses it, always on the GUI thread.
//
// Threading: GUI thread only; the processes' `process` runs on the global
// thread pool.

#include "kernel/raster/raster.h"

#include <QHash>
#include <QVariant>
#include <QWidget>

#include <memory>

class QPushButton;

namespace krel {

class ParameterViewGroup;
class ProcessRasterPlugin;

class RasterProcessStackWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RasterProcessStackWidget(QWidget* parent = nullptr);
    ~RasterProcessStackWidget() override;

    bool isStackEmpty() const;
    int pluginCount() const;
    // The index must be valid.
    ProcessRasterPlugin* pluginAtIndex(int index) const;
    // The process's current values, not those of a running computation.
    QHash<unsigned int, QVariant> valuesAtIndex(int index) const;
    // An empty stack answers at once, before this returns, with the source.
    void beginProcessing(const Raster& source);

    bool isProcessing() const;
    QPushButton* addButton() const;
    // The parameter groups in stack order, as laid out now.
    QList<ParameterViewGroup*> groups() const;
    // A value that changes the groups' layout has armed their rebuild,
    // which runs a moment later.
    bool isRelayoutPending() const;

    struct Impl;

signals:
    void stackModified();
    void processingComplete(const krel::Raster& raster);

private:
    std::unique_ptr<Impl> d;
};

} // namespace krel
