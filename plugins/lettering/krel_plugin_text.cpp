// The text plug-in: text as vector outlines and as rasters in scenes, and
// the tool that places it.

#include "plugins/lettering/raster_text_node.h"
#include "plugins/lettering/text_node.h"
#include "plugins/lettering/text_tool.h"
#include "studio/plugins/iplugin.h"
#include "studio/plugins/node_information.h"

#include <QObject>

namespace krel {
namespace lettering {

class KrelPluginText : public QObject, public IPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IPlugin_iid)
    Q_INTERFACES(krel::IPlugin)

public:
    bool initialize(const PluginContext& context) override
    {
        Q_UNUSED(context)
        registerNode(TextNode::info());
        registerNode(RasterTextNode::info());
        registerTool(TextTool::info());
        return true;
    }
    QVersionNumber version() override { return QVersionNumber(1, 0, 0); }
    QVersionNumber minimumHostVersion() override { return QVersionNumber(1, 0, 0); }
    QString name() override { return QStringLiteral("Text"); }
    QString description() override { return QStringLiteral("Adds text features"); }
    QString id() override { return QStringLiteral("krel.core.text"); }
};

} // namespace lettering
} // namespace krel

#include "krel_plugin_text.moc"
