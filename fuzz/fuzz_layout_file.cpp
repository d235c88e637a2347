// Feeds arbitrary bytes to the reader of the window layout file. Whatever
// reads cleanly is written and must read back the same; windows are then
// built with docks of the ids and areas read, as restoring the layout does.
// Window states are left out: the program hands Qt only states it wrote
// itself, since Qt does not check them.

#include "fuzz/fuzz_application.h"
#include "fuzz/fuzz_support.h"
#include "studio/gui/layout_file.h"

#include <QDockWidget>
#include <QMainWindow>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    krel::fuzz::application([](krel::KrelCore&) {});
    krel::LayoutFile layout;
    if (!krel::LayoutFile::read(krel::fuzz::inputBytes(data, size), &layout))
        return 0;
    krel::LayoutFile again;
    if (!krel::LayoutFile::read(layout.write(), &again) || !(again == layout))
        __builtin_trap();
    for (const krel::LayoutWindow& record : layout.windows) {
        QMainWindow window;
        for (const krel::LayoutDock& dock : record.docks) {
            auto* widget = new QDockWidget(&window);
            widget->setObjectName(QString::fromUtf8(dock.panelId));
            window.addDockWidget(Qt::DockWidgetArea(dock.area), widget);
        }
    }
    return 0;
}
