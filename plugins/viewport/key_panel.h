#pragma once
// The base of the dope sheet and curve editor panels: both show the keyed
// parameters of the selected nodes and follow the selection, the frame of
// the cache controller and every change to the active graph (keys added
// or removed, the scene's frame range), asking the subclass to refresh.
//
// Threading: GUI thread only.

#include "studio/core/event_dispatcher.h"
#include "studio/gui/panel.h"

namespace krel {

class Graph;

namespace viewport {

class KeyPanel : public Panel, public IEventListener
{
    Q_OBJECT
public:
    explicit KeyPanel(const QByteArray& id, QWidget* parent = nullptr);
    ~KeyPanel() override;

    void projectWillClose(Project* project) override;
    void activeGraphChanged(Graph* graph, Graph* previous) override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;

protected:
    // Rebuilds what the panel shows from the current selection.
    virtual void refresh() = 0;
    // Whether a change reported now comes from the panel's own edit.
    bool m_editing = false;

private:
    void listenTo(Graph* graph);
    Graph* m_graph = nullptr;
};

} // namespace viewport
} // namespace krel
