// What every node kind of every plug-in lays out in its parameter panel: the
// groups in order, each with its title and the ids of its rows, checked
// line by line against a reference text. How a kind builds its panel (its
// own code, a shared base, a framework template) may change; which groups
// and rows a person sees, and in which order, may not.

#include "studio/widgets/widget_fixture.h"
#include "support/registered_kinds.h"

#include "studio/evaluation/node_cache.h"
#include "studio/graph/node.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/plugins/node_information.h"
#include "studio/plugins/plugin_factory.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <vector>

namespace krel::test {
namespace panel_layout_test {

class PanelLayout : public WidgetTest
{
};

QString layoutText(PluginFactory* registry, const std::vector<QByteArray>& kinds)
{
    QString text;
    QTextStream s(&text);
    for (const QByteArray& kind : kinds) {
        std::unique_ptr<Node> node(registry->createNode(kind, true));
        if (!node) {
            s << kind << " missing\n";
            continue;
        }
        NodeCache cache(node.get(), nullptr);
        ParameterLayout layout(QByteArrayLiteral("krel.test.panel"));
        node->layoutParameters(&cache, &layout);
        const QList<ParameterViewGroup*> groups = layout.groups();
        s << kind << " groups " << groups.size() << '\n';
        for (const ParameterViewGroup* group : groups) {
            s << kind << " group \"" << group->title() << "\":";
            for (unsigned int id : group->parameterIds())
                s << ' ' << id;
            s << '\n';
        }
    }
    return text;
}

TEST_F(PanelLayout, EveryKindLaysOutItsPanelAsTheReferenceSays)
{
    openGraph({});
    PluginFactory* registry = PluginFactory::installed();
    ASSERT_NE(registry, nullptr);

    const std::vector<QByteArray> kinds = registeredKinds(registry);
    ASSERT_GT(kinds.size(), 100u);
    const QString text = layoutText(registry, kinds);

    const QString written = QDir::temp().filePath(
        QStringLiteral("panel_layout_%1.txt").arg(QCoreApplication::applicationPid()));
    auto writeText = [&] {
        QFile out(written);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(text.toUtf8());
    };
    QFile file(QStringLiteral(KREL_SOURCE_DIR "/tests/app/references/panel_layout.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // The first run of a new reference: written beside the build for a
        // person to look over and copy in.
        writeText();
        FAIL() << "no reference; this build's text is in " << written.toStdString();
    }
    const QStringList expected = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    const QStringList actual = text.split(QLatin1Char('\n'));
    if (expected != actual) {
        writeText();
        ADD_FAILURE() << "this build's text is in " << written.toStdString();
    }
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i)
        EXPECT_EQ(actual[i].toStdString(), expected[i].toStdString()) << "line " << i + 1;
}

} // namespace panel_layout_test
} // namespace krel::test
