/*
 * Sets up a scene with one optional raster input, one raster output and three rendering
 * parameters, all added by init on top of what Scene::init makes. parameterData names those three
 * and leaves other ids and roles to Scene.
 */
#include "studio/document/raster_scene.h"

#include "studio/core/core.h"
#include "studio/graph/port.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/option_parameter.h"


namespace krel {

const QByteArray RasterScene::TypeName = QByteArrayLiteral("krel.core.raster_scene");

struct RasterScene::Impl
{
};

RasterScene::RasterScene() : Scene(TypeName, SceneAttribute), m_d(new Impl) {}

// Defined here, where Impl is complete, because unique_ptr needs the whole type to delete it.
RasterScene::~RasterScene() = default;

RasterScene* RasterScene::create()
{
    return new RasterScene();
}

void RasterScene::init()
{
    Scene::init();
    // A clone holds an empty raster of its own, which the port frees.
    const Port inputShape(nullptr, DataRaster, 0, QString(), InputDirection);
    // inputShape is a local pattern that dies with this method, so the scene is given a heap
    // clone.
    Port* input = inputShape.clone();
    input->setIsOptional(true);
    addDataPort(input);
    const Port outputShape(nullptr, DataRaster, 1, QString(), OutputDirection);
    addDataPort(outputShape.clone());
    const QStringList qualities{translateString("krel.core.raster_scene.quality.best"),
                                translateString("krel.core.raster_scene.quality.good"),
                                translateString("krel.core.raster_scene.quality.preview")};
    // Quality starts at entry 0, the best. Gamma starts at 1.3 and is bounded to 0.25 through 10.
    addParameter(new OptionParameter(QualityParameter, qualities, 0, 0x182, 1, DataOption));
    addParameter(new BoolParameter(AntialiasParameter, true, 0x182, 1, DataBool));
    addParameter(DoubleParameter::createBounded(GammaParameter, 1.3, 0.25, 10.0, 0x182));
}

QVariant RasterScene::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role == Parameter::NameRole) {
        switch (id) {
        case QualityParameter: return translateString("krel.core.raster_scene.quality");
        case AntialiasParameter: return translateString("krel.core.raster_scene.antialias");
        case GammaParameter: return translateString("krel.core.raster_scene.gamma");
        default: break;
        }
    }
    return Scene::parameterData(id, role);
}

} // namespace krel
