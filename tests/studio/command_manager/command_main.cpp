// The command tests run inside the real application object.

#include "studio/widgets/widget_fixture.h"

int krelRunTests(int& argc, char** argv)
{
    return krel::test::runWidgetTests(argc, argv);
}
