/*
 * Fills a panel with a single toolbar and gives that same toolbar another id whenever the
 * selection manager reports a mode change. The toolbar is created once and stays in the layout.
 */
#include "plugins/standard/panels/quick_toolbar.h"
#include "studio/core/core.h"

#include "studio/gui/krel_core.h"
#include "studio/document/selection_manager.h"
#include "studio/gui/context_toolbar.h"
#include "studio/gui/toolbar.h"
#include "studio/widgets/flush_layout.h"

#include <QHBoxLayout>

namespace krel::standard {

const QByteArray QuickToolbar::IdType = QByteArrayLiteral("krel.panel.quick_toolbar");

QuickToolbar::QuickToolbar() : Panel(IdType)
{
    setOrientation(Qt::Vertical);
    auto* layout = flushLayout<QHBoxLayout>();
    // The point toolbar until the mode next changes, whatever the mode is
    // now.
    m_toolbar = new Toolbar(QByteArrayLiteral("krel.core.toolbars.quick.point"));
    layout->addWidget(m_toolbar);
    setPanelLayout(layout);
    setIsFrameHidden(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Without a selection manager at construction no connection is made, and the toolbar keeps its
    // first id unless componentTypeChanged is called directly.
    if (SelectionManager* selection = core::selection())
        connect(selection, &SelectionManager::selectionModeChanged, this, &QuickToolbar::componentTypeChanged);
}

QuickToolbar::~QuickToolbar() = default;

void QuickToolbar::componentTypeChanged(krel::Component mode)
{
    m_toolbar->setId(ContextToolbar::quickToolbarId(mode));
}

} // namespace krel::standard
