#include "studio/gui/context_toolbar.h"

namespace krel {

ContextToolbar::ContextToolbar(QWidget* parent) : Toolbar(QByteArrayLiteral("krel.core.toolbars.quick.layer"), parent)
{
    setUseRootCommandContainer(true);
    reload();
}

} // namespace krel
