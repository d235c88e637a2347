// What every node kind and tool of every plug-in answers about its
// parameters (names, tooltips, units, flags, port modes, view flags),
// checked line by line against a reference text. How a kind describes its
// parameters (a switch, a row table, a shared base) may change; what the
// panels, ports and tool bars are told may not.

#include "studio/widgets/widget_fixture.h"
#include "support/parameter_metadata_text.h"
#include "support/registered_kinds.h"

#include "studio/core/core.h"
#include "studio/graph/node.h"
#include "studio/parameters/parameter.h"
#include "studio/plugins/node_information.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/tools/tool.h"
#include "studio/tools/tool_manager.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <vector>

namespace krel::test {
namespace parameter_metadata_test {

class ParameterMetadata : public WidgetTest
{
};

TEST_F(ParameterMetadata, EveryKindAndToolDescribesItsParametersAsTheReferenceSays)
{
    openGraph({});
    PluginFactory* registry = PluginFactory::installed();
    ASSERT_NE(registry, nullptr);
    QString text;
    QTextStream s(&text);

    const std::vector<QByteArray> kinds = registeredKinds(registry);
    ASSERT_GT(kinds.size(), 100u);
    for (const QByteArray& kind : kinds) {
        std::unique_ptr<Node> node(registry->createNode(kind, true));
        if (!node) {
            s << kind << " missing\n";
            continue;
        }
        std::vector<unsigned int> ids;
        for (Parameter* p : node->parameters())
            ids.push_back(p->id());
        describeParameters(s, kind, *node, ids);
    }

    ToolManager* tools = core::tools();
    ASSERT_NE(tools, nullptr);
    QList<QByteArray> toolIds = tools->toolIds();
    std::sort(toolIds.begin(), toolIds.end());
    ASSERT_GT(toolIds.size(), 10);
    for (const QByteArray& id : toolIds) {
        tools->activateTool(id);
        Tool* tool = tools->currentTool();
        if (!tool) {
            s << id << " no tool\n";
            continue;
        }
        std::vector<unsigned int> ids;
        for (unsigned int p : tool->parameterValues().keys())
            ids.push_back(p);
        describeParameters(s, id, *tool, ids);
    }
    tools->setTool(nullptr);

    QFile file(QStringLiteral(KREL_SOURCE_DIR "/tests/app/references/parameter_metadata.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // The first run of a new reference: write it beside the build for a
        // person to look over and copy in.
        QFile written(QDir::temp().filePath(QStringLiteral("parameter_metadata_%1.txt")
                                                .arg(QCoreApplication::applicationPid())));
        if (written.open(QIODevice::WriteOnly | QIODevice::Truncate))
            written.write(text.toUtf8());
        FAIL() << "no reference; this build's text is in " << written.fileName().toStdString();
    }
    const QStringList expected = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    const QStringList actual = text.split(QLatin1Char('\n'));
    if (expected != actual) {
        QFile written(QDir::temp().filePath(QStringLiteral("parameter_metadata_%1.txt")
                                                .arg(QCoreApplication::applicationPid())));
        if (written.open(QIODevice::WriteOnly | QIODevice::Truncate))
            written.write(text.toUtf8());
        ADD_FAILURE() << "this build's text is in " << written.fileName().toStdString();
    }
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i)
        EXPECT_EQ(actual[i].toStdString(), expected[i].toStdString()) << "line " << i + 1;
}

} // namespace parameter_metadata_test
} // namespace krel::test
