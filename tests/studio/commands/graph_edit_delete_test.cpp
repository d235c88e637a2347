// Deleting many nodes in one step: what stays (members in their order with
// their sort indices and links, the layer tree, render nodes) and the
// selection afterwards match deleting the same nodes one by one; the
// selection hears of every selected node that goes while
// it is still in the scene; undo and redo give back both the scene and the
// selection; a temporary selection ends at a deletion.

#include "tests/studio/commands/graph_edit_fixture.h"

#include "studio/commands/delete_node_undo.h"

#include <QSet>

#include <algorithm>
#include <random>

namespace krel::test {
namespace graph_edit_delete_test {

QStringList namesOf(const QList<Node*>& nodes)
{
    QStringList names;
    for (Node* n : nodes)
        names.append(n ? n->name() : QStringLiteral("-"));
    return names;
}

// The layer tree by names: each layer with its nodes in order (and the
// render channels of each), its render node, then its children.
QString treeText(krel::Layer* layer)
{
    QString text = layer->name() + QLatin1Char('[');
    for (Node* n : layer->nodes()) {
        text += n->name();
        if (auto* sceneNode = dynamic_cast<SceneNode*>(n))
            text += QLatin1Char(':') + QString::number(sceneNode->renderChannels());
        text += QLatin1Char(' ');
    }
    SceneNode* render = layer->renderNode(0);
    text += QStringLiteral("render ") + (render ? render->name() : QStringLiteral("-")) + QStringLiteral("](");
    for (krel::Layer* child : layer->children())
        text += treeText(child);
    return text + QLatin1Char(')');
}

QString treeText(Scene* scene)
{
    QString text;
    for (krel::Layer* root : scene->rootLayers())
        text += treeText(root);
    return text;
}

// A scene made from a seed: layers, some nested at random places, each
// with up to three drawing nodes, some chained and some drawing the layer;
// a selection and a list to delete, both drawn at random from the members.
struct Scenario
{
    std::mt19937 random;
    QStringList selected;
    QStringList doomed;

    explicit Scenario(unsigned seed) : random(seed) {}

    int below(int n) { return int(random() % unsigned(n)); }

    void build(EditFixture& f)
    {
        const int count = 4 + below(9);
        QList<krel::Layer*> layers;
        for (int i = 0; i < count; ++i) {
            krel::Layer* layer = f.layer(QStringLiteral("L%1").arg(i));
            if (i > 0 && below(3) == 0) {
                krel::Layer* parent = layers.at(below(i));
                layer->setParentLayer(parent, below(parent->childCount() + 1));
            }
            layers.append(layer);
            Node* previous = nullptr;
            const int nodes = below(4);
            for (int j = 0; j < nodes; ++j) {
                Node* node = f.draw(layer, QStringLiteral("N%1.%2").arg(i).arg(j));
                if (previous && below(2) == 0)
                    f.link(previous, node);
                previous = node;
            }
            if (previous && below(2) == 0)
                layer->setRenderNode(dynamic_cast<SceneNode*>(previous), 0);
        }
        // A few links between layers, so that a node that goes may feed
        // another layer's node, whose input the removal then closes or
        // heals; a link that would close a loop is refused and none made.
        QList<Node*> drawn;
        for (Node* n : f.members())
            if (!(n->attributes() & Node::LayerAttribute))
                drawn.append(n);
        std::sort(drawn.begin(), drawn.end(), [](Node* a, Node* b) { return a->name() < b->name(); });
        for (int k = drawn.size() < 2 ? 0 : below(4); k > 0; --k) {
            Node* from = drawn.at(below(drawn.size()));
            Node* to = drawn.at(below(drawn.size()));
            if (from != to && from->layer() != to->layer())
                f.link(from, to);
        }
        QStringList names = namesOf(f.members());
        std::sort(names.begin(), names.end());
        std::shuffle(names.begin(), names.end(), random);
        selected = names.mid(0, below(names.size() + 1));
        std::shuffle(names.begin(), names.end(), random);
        doomed = names.mid(0, 1 + below(names.size()));
    }
};

Node* named(EditFixture& f, const QString& name)
{
    for (Node* n : f.members())
        if (n->name() == name)
            return n;
    return nullptr;
}

QList<Node*> resolve(EditFixture& f, const QStringList& names)
{
    QList<Node*> nodes;
    for (const QString& name : names)
        if (Node* n = named(f, name))
            nodes.append(n);
    return nodes;
}

// Every member in member order with its sort index and the links of each
// of its data ports, by name: what the removals left of the graph's order,
// of its numbering and of the chains they healed.
QStringList linksOf(EditFixture& f)
{
    QStringList lines;
    for (Node* n : f.members()) {
        QString line = n->name() + QLatin1Char('#') + QString::number(n->sortIndex());
        for (Port* port : n->dataPorts()) {
            QStringList far;
            for (Port* p : port->connections())
                far.append(p->node()->name() + QLatin1Char('.') + p->name());
            line += QLatin1Char(' ') + port->name() + QLatin1Char('>') + far.join(QLatin1Char(','));
        }
        lines.append(line);
    }
    return lines;
}

struct Outcome
{
    QStringList selection;
    QString tree;
    QStringList members;
    QStringList links;
};

Outcome outcomeOf(EditFixture& f)
{
    return {namesOf(f.selected()), treeText(f.scene()), namesOf(f.members()), linksOf(f)};
}

// The same scenario with each listed node deleted on its own, in list
// order; nodes gone with an earlier layer are skipped.
Outcome oneByOne(unsigned seed)
{
    EditFixture f;
    Scenario scenario(seed);
    scenario.build(f);
    f.select(resolve(f, scenario.selected));
    // Numbered as the step at once starts from (its settled record).
    f.settledRecord();
    for (const QString& name : qAsConst(scenario.doomed)) {
        if (Node* node = named(f, name)) {
            f.undo.storeSelection();
            GraphUtils::deleteNodes({node});
        }
    }
    return outcomeOf(f);
}

class DeleteAtOnce : public ::testing::TestWithParam<unsigned>
{
};

TEST_P(DeleteAtOnce, LeavesWhatDeletingOneByOneLeavesAndUndoesBothWays)
{
    const Outcome expected = oneByOne(GetParam());

    EditFixture f;
    Scenario scenario(GetParam());
    scenario.build(f);
    const QList<Node*> selection = resolve(f, scenario.selected);
    f.select(selection);
    const QStringList selectedBefore = namesOf(f.selected());
    const QByteArray before = f.settledRecord();
    const QString treeBefore = treeText(f.scene());
    const QStringList linksBefore = linksOf(f);

    // What the selection reports as it goes, and whether each node it
    // reports removed was still a member then.
    QStringList reported;
    QStringList reportedOutside;
    int changes = 0;
    // Closing the fixture's project still reports; these listeners go first.
    QObject listening;
    QObject::connect(&f.selection, &SelectionManager::nodeSelectionChanged, &listening,
                     [&](const SelectionManager::SelectionData& data) {
                         for (Node* n : data.removed) {
                             reported.append(n->name());
                             if (!f.scene()->nodes().contains(n))
                                 reportedOutside.append(n->name());
                         }
                     });
    QObject::connect(&f.selection, &SelectionManager::selectionChanged, &listening, [&changes] { ++changes; });

    f.undo.storeSelection();
    GraphUtils::deleteNodes(resolve(f, scenario.doomed));
    const Outcome after = outcomeOf(f);
    EXPECT_EQ(after.selection, expected.selection);
    EXPECT_EQ(after.tree.toStdString(), expected.tree.toStdString());
    EXPECT_EQ(after.members, expected.members);
    EXPECT_EQ(after.links.join(QLatin1Char('\n')).toStdString(), expected.links.join(QLatin1Char('\n')).toStdString());

    // Every selected node that went was reported, once, from inside the
    // scene; the rest keep their order.
    QStringList gone;
    for (const QString& name : selectedBefore)
        if (!after.members.contains(name))
            gone.append(name);
    QStringList sortedReported = reported;
    std::sort(sortedReported.begin(), sortedReported.end());
    std::sort(gone.begin(), gone.end());
    EXPECT_EQ(sortedReported, gone);
    EXPECT_TRUE(reportedOutside.isEmpty()) << reportedOutside.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(changes > 0, !gone.isEmpty());
    QStringList staying = selectedBefore;
    staying.erase(std::remove_if(staying.begin(), staying.end(),
                                 [&after](const QString& name) { return !after.members.contains(name); }),
                  staying.end());
    EXPECT_EQ(after.selection, staying);
    for (Node* n : f.members())
        EXPECT_EQ(n->isSelected(), after.selection.contains(n->name())) << n->name().toStdString();

    // Undo brings the stored selection back (in the set's own order);
    // redo takes the deleted nodes out of it and keeps the order of the
    // rest.
    const QByteArray afterRecord = f.record();
    const QStringList linksAfter = linksOf(f);
    auto sorted = [](QStringList names) {
        std::sort(names.begin(), names.end());
        return names;
    };
    for (int round = 0; round < 2; ++round) {
        f.undo.undo();
        EXPECT_EQ(f.record(), before) << "undo " << round;
        EXPECT_EQ(treeText(f.scene()).toStdString(), treeBefore.toStdString()) << "undo " << round;
        EXPECT_EQ(linksOf(f), linksBefore) << "undo " << round;
        const QStringList restored = namesOf(f.selected());
        EXPECT_EQ(sorted(restored), sorted(selectedBefore)) << "undo " << round;
        f.undo.redo();
        EXPECT_EQ(f.record(), afterRecord) << "redo " << round;
        EXPECT_EQ(outcomeOf(f).tree.toStdString(), after.tree.toStdString()) << "redo " << round;
        EXPECT_EQ(linksOf(f), linksAfter) << "redo " << round;
        QStringList kept = restored;
        kept.erase(std::remove_if(kept.begin(), kept.end(),
                                  [&after](const QString& name) { return !after.members.contains(name); }),
                   kept.end());
        EXPECT_EQ(namesOf(f.selected()), kept) << "redo " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, DeleteAtOnce, ::testing::Range(1u, 41u));

// Ending a temporary selection is part of any removal from the active
// graph, whether or not the node was selected: the earlier selection comes
// back without the deleted nodes.
struct TemporaryCase
{
    const char* name;
    bool deleteSelected;
};

class DeleteDuringTemporary : public ::testing::TestWithParam<TemporaryCase>
{
};

TEST_P(DeleteDuringTemporary, EndsItAndKeepsTheRestOfTheEarlierSelection)
{
    EditFixture f;
    krel::Layer* layer = f.layer(QStringLiteral("L"));
    Node* a = f.draw(layer, QStringLiteral("A"));
    Node* b = f.draw(layer, QStringLiteral("B"));
    Node* c = f.draw(layer, QStringLiteral("C"));
    f.select({a, b});
    int cancelled = 0;
    QObject listening;
    QObject::connect(&f.selection, &SelectionManager::temporarySelectionDidCancel, &listening,
                     [&cancelled] { ++cancelled; });
    f.selection.beginTemporarySelection(SelectionSet(c, GraphicMask(PointComponent)));
    ASSERT_TRUE(f.selection.temporarySelectionActive());

    GraphUtils::deleteNodes({GetParam().deleteSelected ? b : c});
    EXPECT_FALSE(f.selection.temporarySelectionActive());
    EXPECT_EQ(cancelled, 1);
    const QStringList left = GetParam().deleteSelected ? QStringList{QStringLiteral("A")}
                                                       : QStringList{QStringLiteral("A"), QStringLiteral("B")};
    // The earlier selection comes back from its set, in the set's order.
    QStringList selected = namesOf(f.selected());
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, left);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeleteDuringTemporary,
                         ::testing::Values(TemporaryCase{"SelectedNode", true}, TemporaryCase{"OtherNode", false}),
                         [](const ::testing::TestParamInfo<TemporaryCase>& info) { return info.param.name; });

} // namespace graph_edit_delete_test
} // namespace krel::test
