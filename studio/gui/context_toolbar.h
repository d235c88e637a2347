#pragma once
// The application window's tool bar that follows the editing context.
//
// Scaffolding (least version): a tool bar under the layer context id (the
// mode the program starts in); changing
// the id with the editing context comes with the graph address bar.

#include "studio/gui/toolbar.h"

namespace krel {

class ContextToolbar : public Toolbar
{
    Q_OBJECT
public:
    explicit ContextToolbar(QWidget* parent = nullptr)
        : Toolbar(QByteArrayLiteral("krel.core.toolbars.quick.layer"), parent)
    {
    }
};

} // namespace krel
