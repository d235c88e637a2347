// The widget tests run inside the real application object.

#include "widget_fixture.h"

int krelRunTests(int& argc, char** argv)
{
    return krel::test::runWidgetTests(argc, argv);
}
