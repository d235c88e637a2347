// The text plug-in: text as vector outlines and as rasters in scenes, and
// the tool that places it.

#include "plugins/lettering/raster_text_node.h"
#include "plugins/lettering/text_node.h"
#include "plugins/lettering/text_tool.h"
#include "studio/plugins/described_plugin.h"
#include "studio/plugins/node_information.h"

namespace krel {
namespace lettering {

class KrelPluginText : public DescribedPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IPlugin_iid)
    Q_INTERFACES(krel::IPlugin)

public:
    KrelPluginText()
        : DescribedPlugin({QStringLiteral("Text"), QStringLiteral("Adds text features"), QStringLiteral("krel.core.text")})
    {
    }

    bool initialize(const PluginContext& context) override
    {
        Q_UNUSED(context)
        registerNode(TextNode::info());
        registerNode(RasterTextNode::info());
        registerTool(TextTool::info());
        return true;
    }
};

} // namespace lettering
} // namespace krel

#include "krel_plugin_text.moc"
