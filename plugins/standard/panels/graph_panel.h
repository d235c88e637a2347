#pragma once
// The dockable panel that hosts the node-graph editor canvas.
//
// Scaffolding (least version): the class, its id and the two framing entry
// points the graph commands call; hosting the canvas, the selection sync and
// the menus come with the panel's own work.
//
// GUI thread only.

#include "studio/gui/panel.h"

namespace krel {

class GraphPanel : public Panel
{
    Q_OBJECT
public:
    static const QByteArray IdType;

    GraphPanel();
    ~GraphPanel() override;

    void frameAll();
    void frameSelected();
};

} // namespace krel
