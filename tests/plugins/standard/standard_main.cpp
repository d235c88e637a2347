// The standard plug-in's tests run inside the real application object on
// a copy of the program folder; they link the plug-in's objects and call
// its registration themselves.

#include "studio/widgets/widget_fixture.h"

int krelRunTests(int& argc, char** argv)
{
    return krel::test::runWidgetTests(argc, argv);
}
