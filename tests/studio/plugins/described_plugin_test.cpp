#include "studio/plugins/described_plugin.h"

#include <gtest/gtest.h>

#include <utility>

namespace krel {
namespace described_plugin_test {

// A main object as a plug-in writes one: identity in, registration out.
class Probe : public DescribedPlugin
{
public:
    explicit Probe(PluginIdentity identity) : DescribedPlugin(std::move(identity)) {}
    bool initialize(const PluginContext&) override { return true; }
};

TEST(DescribedPlugin, EachAccessorAnswersWhatTheIdentityGave)
{
    struct Row
    {
        PluginIdentity identity;
        QVersionNumber version;
        QVersionNumber minimumHost;
    };
    const Row rows[] = {
        // The versions a main object leaves out are 1.0.0.
        {{QStringLiteral("Text"), QStringLiteral("Adds text features"), QStringLiteral("krel.core.text")},
         QVersionNumber(1, 0, 0),
         QVersionNumber(1, 0, 0)},
        {{QStringLiteral("Vector"), QStringLiteral("Vector nodes"), QStringLiteral("krel.plugins.vector"), {1, 0, 2},
          {1, 0, 2}},
         QVersionNumber(1, 0, 2),
         QVersionNumber(1, 0, 2)},
        // Any host: the oldest version open.
        {{QStringLiteral("Viewport"), QString(), QStringLiteral("krel.viewport"), {1, 0, 0}, {0, 0, 0}},
         QVersionNumber(1, 0, 0),
         QVersionNumber(0, 0, 0)},
    };
    for (const Row& row : rows) {
        Probe probe(row.identity);
        IPlugin& plugin = probe;
        EXPECT_EQ(plugin.name(), row.identity.name);
        EXPECT_EQ(plugin.description(), row.identity.description);
        EXPECT_EQ(plugin.id(), row.identity.id);
        EXPECT_EQ(plugin.version(), row.version) << row.identity.id.toStdString();
        EXPECT_EQ(plugin.minimumHostVersion(), row.minimumHost) << row.identity.id.toStdString();
        // What the base leaves alone stays the interface's.
        EXPECT_TRUE(plugin.licenses().isEmpty());
        EXPECT_FALSE(plugin.credits().isValid());
    }
}

} // namespace described_plugin_test
} // namespace krel
