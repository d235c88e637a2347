#pragma once
// The interface through which every owner of numbered parameters (nodes,
// caches, tools, viewport layers, plug-in objects, settings pages) shows them
// to views and editors, with the event dispatcher that announces changes.
//
// Threading: GUI thread only, like the dispatcher it carries.

#include "studio/core/event_dispatcher.h"
#include "studio/parameters/graph_address.h"
#include "studio/parameters/parameter.h"

#include <QByteArray>
#include <QHash>
#include <QUuid>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>

namespace krel {

class ParameterView;

// Where a view will be shown; a tool bar asks its views for the compact
// presentation (view flag 2).
enum ParameterViewTarget : int { SheetTarget = 1, ToolbarTarget = 2 };

class AbstractParameterModel
{
public:
    // The open document's unit for a unit group (0 for none); the
    // application object installs it, and without it parameters that have
    // no unit of their own have none.
    using DocumentUnits = std::function<int(int group)>;
    static void installDocumentUnits(DocumentUnits units);
    static const DocumentUnits& documentUnits();

    AbstractParameterModel();
    virtual ~AbstractParameterModel();
    AbstractParameterModel(const AbstractParameterModel&) = delete;
    AbstractParameterModel& operator=(const AbstractParameterModel&) = delete;

    virtual Parameter* parameter(const unsigned int& id) const = 0;
    virtual QVariant parameterValue(const unsigned int& id) const = 0;
    virtual bool setParameterValue(const unsigned int& id, const QVariant& value);
    // The factory's view of the parameter, talking to `model` (this model
    // when null), owned by the caller; null for an unknown id or a kind
    // without a view.
    virtual ParameterView* createParameterView(const unsigned int& id, ParameterViewTarget target,
                                               AbstractParameterModel* model, int flags);
    virtual QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const;
    virtual void setParameterData(const unsigned int& id, Parameter::ParameterRole role,
                                  const QVariant& value);
    virtual void setParameterValues(const QHash<unsigned int, QVariant>& values);
    virtual QHash<unsigned int, QVariant> parameterValues() const;
    virtual GraphAddress address() const;
    virtual void beginUndoCapture();
    virtual void endUndoCapture();
    virtual void destroy();

    void dispatchEvent(int event, void* a, void* b);
    // Moves on every event the model sends and on every change its
    // parameters note; a copy kept of something made from the model's state
    // (a node's written record) is current only while this stands still.
    // Any thread may note a change.
    quint64 stateChanges() const;
    void noteStateChange();
    QUuid uniqueId() const;
    void setUniqueId(const QUuid& id);
    void regenUniqueId();
    void addEventListener(IEventListener* listener, const QByteArray& key);
    void removeEventListener(IEventListener* listener);

private:
    // The unit role's answer: the parameter's own unit, else the document's.
    int unitOf(const unsigned int& id) const;

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
