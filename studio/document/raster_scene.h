#pragma once
// The scene whose picture is one pixel buffer: after the layers rendered
// their content into their caches, the raster scene composites their
// rasters in tree order into the scene raster, redrawing only the region
// that changed. Its own parameters are quality, antialias and the gamma of
// vector layers without a gamma of their own.

#include "studio/document/scene.h"

#include "kernel/geometry/primitives.h"

namespace krel {


class RasterScene : public Scene
{
public:
    static const QByteArray TypeName;

    enum RasterSceneParameter : unsigned int {
        QualityParameter = 13,
        AntialiasParameter = 14,
        GammaParameter = 15,
    };

    RasterScene();
    ~RasterScene() override;
    // The caller owns the scene.
    static RasterScene* create();

    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void init() override;
    // The scene's groups and a "Render" group with the gamma. Defined with
    // the parameter panels.
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    // A new, initialised RasterSceneCache showing channel 1, from the maker
    // the evaluation installs (studio/graph/cache_maker.h).
    NodeCache* createCache(NodeCache* parent) override;

    // Composites the layers into the scene raster over the dirty region.
    // Defined with the raster scene cache, which does the compositing.
    void processLayers(SceneCache* cache, const EvaluationContext& context) const override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_d;
};

} // namespace krel
