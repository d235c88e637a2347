// Layer caches keep their global transforms between calls. Whatever the
// edits (layers moved under others and back to the root, positions,
// rotations and scales changed, the cache's own transform set, a cache's
// record read back, steps taken back, passes on a worker while the GUI
// thread reads), every cache's global transforms must be, to the bit, the
// product walked from scratch up its chain of local transforms.
#include "layer_scene_fixture.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDataStream>
#include <QHash>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace krel {
namespace kept_transform_test {

using test::LayerScene;

// The product of the local transforms from the cache up its parent links,
// in the order the global transform multiplies them.
trans_affine walkedTransform(const LayerCache* cache)
{
    std::vector<const LayerCache*> chain;
    for (const LayerCache* at = cache; at; at = at->parentLayerCache())
        chain.push_back(at);
    trans_affine product = chain.back()->localTransform();
    for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it)
        product = (*it)->localTransform() * product;
    return product;
}

bool sameBits(const trans_affine& a, const trans_affine& b)
{
    const double x[6] = {a.sx, a.shy, a.shx, a.sy, a.tx, a.ty};
    const double y[6] = {b.sx, b.shy, b.shx, b.sy, b.tx, b.ty};
    return std::memcmp(x, y, sizeof x) == 0;
}

std::string text(const trans_affine& m)
{
    return "[" + std::to_string(m.sx) + " " + std::to_string(m.shy) + " " + std::to_string(m.shx) + " "
           + std::to_string(m.sy) + " " + std::to_string(m.tx) + " " + std::to_string(m.ty) + "]";
}

// One step as it can be taken back: the layer's parent, place and
// placement before it.
struct Before
{
    Layer* layer = nullptr;
    Layer* parent = nullptr;
    int index = 0;
    QVariant position;
    QVariant scale;
    QVariant rotation;
    QVariant anchor;
};

Before noteBefore(Layer* layer)
{
    return Before{layer,
                  layer->parentLayer(),
                  layer->index(),
                  layer->parameterValue(Layer::PositionParameter),
                  layer->parameterValue(Layer::ScaleParameter),
                  layer->parameterValue(Layer::RotationParameter),
                  layer->parameterValue(Layer::AnchorParameter)};
}

void takeBack(const Before& b)
{
    if (b.layer->parentLayer() != b.parent)
        b.layer->setParentLayer(b.parent, b.index);
    b.layer->setParameterValue(Layer::PositionParameter, b.position);
    b.layer->setParameterValue(Layer::ScaleParameter, b.scale);
    b.layer->setParameterValue(Layer::RotationParameter, b.rotation);
    b.layer->setParameterValue(Layer::AnchorParameter, b.anchor);
}

// Reads every global transform; the values are thrown away (a pass may be
// rewriting them), what counts is that the reads race with nothing.
void readAll(const QVector<LayerCache*>& caches, const QVector<SceneNodeCache*>& members)
{
    double sum = 0.0;
    for (const LayerCache* c : caches)
        sum += c->globalTransform().tx + c->globalLayerTransform().ty + c->globalSceneTransform().sx;
    for (const SceneNodeCache* m : members)
        sum += m->globalTransform().tx + m->globalSceneTransform().ty;
    volatile double sink = sum;
    (void)sink;
}

class KeptTransform : public ::testing::TestWithParam<unsigned>
{};

TEST_P(KeptTransform, EveryGlobalTransformIsTheChainWalkedFromScratch)
{
    std::mt19937 random(GetParam());
    auto pick = [&](int size) { return std::uniform_int_distribution<int>(0, size - 1)(random); };
    auto value = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
    LayerScene s;
    QVector<Layer*> layers;
    QVector<test::PaintNode*> paints;
    const int count = 8 + pick(10);
    for (int i = 0; i < count; ++i) {
        Layer* parent = i > 0 && pick(2) == 0 ? layers.at(pick(i)) : nullptr;
        Layer* layer = s.addLayer(parent);
        layer->setName(QStringLiteral("L%1").arg(i));
        layer->setPosition(point_d(pick(40), pick(40)));
        layers.append(layer);
        if (pick(3) == 0)
            paints.append(s.addPaint(layer));
    }
    s.makeCache();
    test::SceneCacheService service(s);
    s.pass();

    QVector<LayerCache*> caches;
    for (Layer* layer : qAsConst(layers))
        caches.append(s.layerCache(layer));
    QVector<SceneNodeCache*> members;
    QVector<LayerCache*> membersLayer;
    for (test::PaintNode* paint : qAsConst(paints)) {
        auto* member = dynamic_cast<SceneNodeCache*>(s.cache->cacheForNode(paint, true));
        ASSERT_NE(member, nullptr);
        members.append(member);
        membersLayer.append(s.layerCache(dynamic_cast<Layer*>(paint->layer())));
    }
    // Records of caches without render nodes, to read back later.
    QHash<LayerCache*, QByteArray> records;
    std::vector<Before> history;

    for (int step = 0; step < 300; ++step) {
        const int at = pick(count);
        Layer* layer = layers.at(at);
        LayerCache* cache = caches.at(at);
        Layer* other = layers.at(pick(count));
        const int what = pick(11);
        const std::string where = "seed " + std::to_string(GetParam()) + " step " + std::to_string(step) + " change "
                                  + std::to_string(what) + " of " + layer->name().toStdString();
        switch (what) {
        case 0:
        case 1:
            // Under another layer (a loop is refused).
            history.push_back(noteBefore(layer));
            layer->setParentLayer(other, pick(other->childCount() + 1));
            break;
        case 2:
            history.push_back(noteBefore(layer));
            layer->setParentLayer(nullptr, pick(s.scene.rootLayerCount() + 1));
            break;
        case 3:
            history.push_back(noteBefore(layer));
            layer->setPosition(point_d(value(-50, 50), value(-50, 50)));
            break;
        case 4:
            history.push_back(noteBefore(layer));
            layer->setParameterValue(Layer::RotationParameter, value(-180, 180));
            layer->setParameterValue(Layer::ScaleParameter, QVariant::fromValue(point_d(value(80, 125), value(80, 125))));
            break;
        case 5:
            // The cache's own transform, as a pass or a move sets it.
            cache->setLocalTransform(trans_affine::rotation(value(-3, 3)) * trans_affine::translation(pick(20), 0));
            break;
        case 6:
            if (!history.empty()) {
                takeBack(history.back());
                history.pop_back();
            }
            break;
        case 7:
            if (cache->channelCount() == 0) {
                QByteArray& bytes = records[cache];
                if (bytes.isEmpty()) {
                    QDataStream out(&bytes, QIODevice::WriteOnly);
                    cache->writeToStream(out, NodeCache::WriteInfo{});
                } else {
                    QDataStream in(bytes);
                    cache->readFromStream(in, NodeCache::ReadInfo{QVersionNumber(1, 2, 5), false});
                    ASSERT_EQ(in.status(), QDataStream::Ok) << where;
                    bytes.clear();
                }
            }
            break;
        case 8:
            // A pass on a worker while this thread reads every transform.
            s.pass(EvaluationContext(), true, [&] { readAll(caches, members); });
            break;
        default:
            s.pass();
            break;
        }
        // Asked in an order of its own each time: a cache asked first keeps
        // its product, those under it build on it.
        QVector<int> order(count);
        for (int i = 0; i < count; ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), random);
        for (int i : qAsConst(order)) {
            LayerCache* c = caches.at(i);
            const trans_affine walked = walkedTransform(c);
            const std::string who = where + ", cache of " + layers.at(i)->name().toStdString();
            ASSERT_TRUE(sameBits(c->globalTransform(), walked))
                << who << ": " << text(c->globalTransform()) << " walked " << text(walked);
            ASSERT_TRUE(sameBits(c->globalLayerTransform(), walked)) << who;
            ASSERT_TRUE(sameBits(c->globalSceneTransform(), walked)) << who;
        }
        for (int i = 0; i < members.size(); ++i) {
            const trans_affine walked = members.at(i)->localTransform() * walkedTransform(membersLayer.at(i));
            ASSERT_TRUE(sameBits(members.at(i)->globalTransform(), walked)) << where << ", member " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, KeptTransform, ::testing::Range(1u, 25u));

} // namespace kept_transform_test
} // namespace krel
