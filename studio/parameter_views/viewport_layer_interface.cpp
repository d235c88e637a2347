// A viewport layer's parameter panel: defined with the parameter panels
// because the layer's own floor cannot include them.

#include "studio/evaluation/node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/viewport/viewport_layer.h"

#include <QVBoxLayout>

namespace krel {

void ViewportLayer::buildInterface(QWidget* parent, NodeCache* cache)
{
    auto* layout = new ParameterLayout(QByteArray(), nullptr);
    auto* box = new QVBoxLayout();
    box->setSpacing(0);
    box->setContentsMargins(6, 6, 6, 6);
    layoutParameters(cache, layout);
    layout->endLayout();
    box->addWidget(layout);
    parent->setLayout(box);
}

} // namespace krel
