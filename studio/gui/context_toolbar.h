#pragma once
// The tool bar of the editing context: its items follow what is being
// edited and bind to the root command container.
//
// Scaffolding (least version): a tool bar on the root container showing the
// layer context; following the graph sessions and the selection mode comes
// with the graph address bar.

#include "studio/gui/toolbar.h"

namespace krel {

class ContextToolbar : public Toolbar
{
    Q_OBJECT
public:
    explicit ContextToolbar(QWidget* parent = nullptr);
};

} // namespace krel
