// The drawing modifiers' canvas tests run inside the real application
// object, with the vector kinds linked in.

#include "studio/widgets/widget_fixture.h"

int krelRunTests(int& argc, char** argv)
{
    return krel::test::runWidgetTests(argc, argv);
}
