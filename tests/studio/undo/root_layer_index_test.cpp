// The root layers' indices are kept relative to a number the scene shares
// with them. Whatever the edits (layers put in front, taken out anywhere,
// moved, sent under another layer and back), every root layer's index is
// its place in the root list, as renumbering the list would make it, and a
// layer that leaves the root keeps the index it had.

#include "node_records_support.h"

#include <gtest/gtest.h>

#include <random>

namespace krel::test {
namespace root_layer_index_test {

void expectNumbered(Scene* scene, int step)
{
    const QVector<krel::Layer*> roots = scene->rootLayers();
    for (int k = 0; k < roots.size(); ++k)
        ASSERT_EQ(roots.at(k)->index(), k) << "step " << step;
}

class RootLayerIndices : public ::testing::TestWithParam<unsigned>
{};

TEST_P(RootLayerIndices, AreThePlacesInTheRootListAfterEveryEdit)
{
    std::mt19937 random(GetParam());
    RecordFixture f;
    auto pick = [&](int size) { return std::uniform_int_distribution<int>(0, size - 1)(random); };
    int made = 0;
    for (int step = 0; step < 400; ++step) {
        const QVector<krel::Layer*> roots = f.scene()->rootLayers();
        const int what = roots.size() < 3 ? 0 : pick(6);
        if (what <= 1) {
            f.layer(QStringLiteral("L%1").arg(++made));
        } else if (what == 2) {
            krel::Layer* gone = roots.at(pick(roots.size()));
            if (gone->childCount() > 0)
                continue;
            f.scene()->removeNode(gone);
            const int kept = gone->index();
            // Out of the root list it no longer moves with the others.
            f.layer(QStringLiteral("L%1").arg(++made));
            ASSERT_EQ(gone->index(), kept) << "step " << step;
            gone->destroy();
            delete gone;
        } else if (what == 3) {
            f.scene()->moveLayerToIndex(roots.at(pick(roots.size())), pick(roots.size()));
        } else if (what == 4) {
            // Under another root layer, then back to the root at a place.
            krel::Layer* child = roots.at(pick(roots.size()));
            krel::Layer* parent = roots.at(pick(roots.size()));
            if (child != parent) {
                child->setParentLayer(parent, 0);
                expectNumbered(f.scene(), step);
                ASSERT_EQ(child->index(), 0) << "step " << step;
                child->setParentLayer(nullptr, pick(roots.size()));
            }
        } else {
            // A child layer deep in the tree is numbered among its siblings.
            krel::Layer* parent = roots.at(pick(roots.size()));
            krel::Layer* child = f.layer(QStringLiteral("C%1").arg(++made));
            child->setParentLayer(parent, parent->childCount());
            ASSERT_EQ(child->index(), parent->childCount() - 1) << "step " << step;
        }
        expectNumbered(f.scene(), step);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RootLayerIndices, ::testing::Values(2u, 13u, 999u));

} // namespace root_layer_index_test
} // namespace krel::test
