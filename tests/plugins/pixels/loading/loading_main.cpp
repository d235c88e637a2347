// The raster plug-in as the program loads it: the tests run inside the real
// application object on a copy of the program folder, and load the build's
// extensions folder through the framework's own plug-in loader. This
// executable never links the plug-in's objects.

#include "studio/widgets/widget_fixture.h"

int krelRunTests(int& argc, char** argv)
{
    return krel::test::runWidgetTests(argc, argv);
}
