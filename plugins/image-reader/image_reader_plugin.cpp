// The image reader plug-in: hands the registry one raster reader for jpg,
// png and gif files.

#include "plugins/image-reader/image_reader.h"
#include "studio/plugins/described_plugin.h"
#include "studio/plugins/plugin_factory.h"

#include <memory>

namespace krel {
namespace image_reader {

class KrelPluginImageReader : public DescribedPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IPlugin_iid)
    Q_INTERFACES(krel::IPlugin)

public:
    KrelPluginImageReader()
        : DescribedPlugin({QStringLiteral("Image Reader"), QStringLiteral("Reads JPEG, PNG and GIF images."),
                           QStringLiteral("krel.plugin.image_reader")})
    {
    }

    bool initialize(const PluginContext& context) override
    {
        Q_UNUSED(context)
        // The registry only refers to I/O plug-ins: the reader stays ours,
        // and the plug-in object lives as long as the registry.
        if (!m_reader)
            m_reader = std::make_unique<ImageReader>();
        PluginFactory::current()->registerPluginIO(m_reader.get());
        return true;
    }

private:
    std::unique_ptr<ImageReader> m_reader;
};

} // namespace image_reader
} // namespace krel

#include "image_reader_plugin.moc"
