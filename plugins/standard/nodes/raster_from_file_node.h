#pragma once
// Reads an image file into a raster through the raster readers that
// plug-ins register. The file is read at every evaluation, so a press of
// the reload button (or a new path) picks up a changed file; a changed
// file alone does nothing. Failures go only to the log.

#include "studio/nodes/scene_node.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/plugins/node_information.h"

namespace krel::standard {

class RasterFromFileNode : public WithParameterRows<SceneNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { PathParameter = 2, ReloadParameter = 3 };
    enum : unsigned int { OutputPort = 0 };

    RasterFromFileNode();
    static NodeInformation info();

    void init() override;
    // Asks for the image file at once (through the file view's chooser).
    void initAfterUserAdded() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;
};

} // namespace krel::standard
