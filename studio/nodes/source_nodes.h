#pragma once
// Source nodes without a data input: the static nodes hand out the raster
// they hold (as a raster sharing its pixels) or a copy of the graphic they
// hold (commands that bake a layer or paste
// give them their content); the empty nodes make a blank raster of a
// chosen size and colour, or an empty graphic.
//
// Threading: evaluation runs on a worker and only reads the held content;
// setRaster, setGraphic, reading and parameter changes run on the GUI
// thread. The content is held behind a shared pointer, so content replaced
// while a pass reads it stays alive until that pass, and every raster that
// shares its pixels, lets go of it.

#include "studio/nodes/vector_node_bases.h"

#include "kernel/geometry/primitives.h"

#include <functional>
#include <memory>
#include <mutex>

namespace krel {

class Raster;

class StaticRasterNode : public SceneNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int { OutputPort = 0 };

    // Holds a new empty raster.
    StaticRasterNode();
    // Holds `raster` and owns it.
    explicit StaticRasterNode(Raster* raster);
    ~StaticRasterNode() override;

    void init() override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
    // The ordinary body, then the held raster's record.
    void readFromStream(QDataStream& stream, const ReadInfo& info) override;
    void writeToStream(QDataStream& stream, const WriteInfo& info) override;

    // Takes ownership; null holds an empty raster.
    void setRaster(Raster* raster);
    std::shared_ptr<const Raster> raster() const;

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const Raster> m_raster;
};

class StaticVirudiNode : public GraphicGeneratorNode, public IPreparingNode
{
public:
    static const QByteArray IdType;

    // Holds a new empty graphic.
    StaticVirudiNode();
    // Holds `graphic` and owns it.
    explicit StaticVirudiNode(Graphic* graphic);
    ~StaticVirudiNode() override;

    // The ordinary body, then the held graphic's record.
    void readFromStream(QDataStream& stream, const ReadInfo& info) override;
    void writeToStream(QDataStream& stream, const WriteInfo& info) override;
    // A node read under fresh ids (paste, duplicate) read its graphic under
    // the id of the node it was copied from: the graphic takes the node's
    // own id again, as reading the node's record back would give it.
    void restore(Graph* graph) override;
    // A deep copy of the held graphic.
    Graphic* createGraphic(NodeCache* cache) const override;
    // Stamps the node's identity and name on the copy.
    void evaluateGraphic(Graphic* graphic, NodeCache* cache, const EvaluationContext& context) const override;
    NodeCache* createCache(NodeCache* parent) override;
    // Copies the node's name for the pass.
    std::shared_ptr<const PreparedState> prepareEvaluation(NodeCache* cache) const override;

    // Takes ownership (null holds an empty graphic) and names the graphic
    // by the node's unique id.
    void setGraphic(Graphic* graphic);
    std::shared_ptr<const Graphic> graphic() const;

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const Graphic> m_graphic;
};

class EmptyRasterNode : public SceneNode, public IPreparingNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        OutputPort = 0,
        WidthParameter = 2,
        HeightParameter = 3,
        ColorParameter = 4,
        TransparentParameter = 5,
        MatchViewportParameter = 6,
    };

    // The scene bounds of the active viewport, or false when there is none.
    // The GUI installs it; without it matching the viewport changes nothing.
    using ViewportBounds = std::function<bool(bounds_d*)>;
    static void installViewportBounds(ViewportBounds bounds);

    EmptyRasterNode();

    // Pressing "match viewport" first sets width and height to the active
    // viewport's scene bounds.
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void init() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    NodeCache* createCache(NodeCache* parent) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
    // Copies the scene's offset for the pass.
    std::shared_ptr<const PreparedState> prepareEvaluation(NodeCache* cache) const override;
};

class EmptyVirudiNode : public GraphicGeneratorNode
{
public:
    static const QByteArray IdType;
    EmptyVirudiNode();

    // Nothing: the output is the generator's fresh empty graphic.
    void evaluateGraphic(Graphic* graphic, NodeCache* cache, const EvaluationContext& context) const override;
};

} // namespace krel
