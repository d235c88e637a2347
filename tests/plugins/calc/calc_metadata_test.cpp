// What every kind answers about its parameters (names, tooltips, units,
// read-only, animatable, port modes, view flags), checked line by line
// against a reference text, so that a change in how the kinds describe
// their parameters cannot change what the panels and ports show.

#include "calc_test_support.h"
#include "support/parameter_metadata_text.h"

#include "plugins/calc/plugin/calc_nodes.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/parameters/parameter.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace krel {
namespace calc_metadata_test {

QString metadataText()
{
    test::ensureCalcKinds();
    QString out;
    QTextStream s(&out);
    for (const NodeInformation& info : calc::calcNodeInfos()) {
        std::unique_ptr<Node> node(Node::makeKind(info.id, true));
        if (!node) {
            s << info.id << " missing\n";
            continue;
        }
        std::vector<unsigned int> ids;
        for (Parameter* p : node->parameters())
            ids.push_back(p->id());
        // The first eight roles: name, tooltip, units, read-only,
        // animatable, port, view and enabled.
        test::describeParameters(s, info.id, *node, ids, 8);
    }
    // Whether an input reads as driven while its port is connected: each
    // input port of a kind is fed from the first output port of another
    // node of the same kind that takes it.
    for (const NodeInformation& info : calc::calcNodeInfos()) {
        test::CalcGraph g;
        Node* node = Node::makeKind(info.id, true);
        if (!node)
            continue;
        g.graph.insertNode(node);
        std::vector<unsigned int> ids;
        for (Parameter* p : node->parameters())
            ids.push_back(p->id());
        std::sort(ids.begin(), ids.end());
        for (unsigned int id : ids) {
            Port* in = node->parameterPort(id, InputDirection);
            if (!in)
                continue;
            bool connected = false;
            Node* source = Node::makeKind(info.id, true);
            g.graph.insertNode(source);
            for (unsigned int from : ids) {
                Port* out = source->parameterPort(from, OutputDirection);
                if (out && g.graph.connectPorts(out, in)) {
                    connected = true;
                    break;
                }
            }
            s << info.id << ' ' << id << " connected " << (connected ? "yes" : "no") << " read-only "
              << test::metadataValueText(node->parameterData(id, Parameter::ReadOnlyRole)) << '\n';
        }
    }
    return out;
}

TEST(CalcMetadata, EveryKindDescribesItsParametersAsTheReferenceSays)
{
    QFile file(QStringLiteral(KREL_SOURCE_DIR "/tests/plugins/calc/references/parameter_metadata.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList expected = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    const QString text = metadataText();
    const QStringList actual = text.split(QLatin1Char('\n'));
    if (expected != actual) {
        // The whole text beside the build, to compare with the reference.
        QFile written(QDir::temp().filePath(QStringLiteral("calc_parameter_metadata.txt")));
        if (written.open(QIODevice::WriteOnly | QIODevice::Truncate))
            written.write(text.toUtf8());
    }
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i)
        EXPECT_EQ(actual[i].toStdString(), expected[i].toStdString()) << "line " << i + 1;
}

} // namespace calc_metadata_test
} // namespace krel
