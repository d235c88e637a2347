// The raster plug-in's tools and commands as a person meets them: the tests
// run inside the real application object, with the plug-in's own
// registration handing its tool, kinds and commands to the application's
// registries, and the canvas of the stand-in viewport showing the scene.

#include "studio/widgets/widget_fixture.h"

int krelRunTests(int& argc, char** argv)
{
    return krel::test::runWidgetTests(argc, argv);
}
