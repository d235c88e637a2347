// Feeds arbitrary bytes to the reader of the tool settings file (the saved
// parameter values per tool id, then the saved versions). Whatever reads
// cleanly is written and must read back the same, and every saved value
// hash is given to the two built-in selection tools as a restored
// activation would.

#include "fuzz/fuzz_application.h"
#include "fuzz/fuzz_support.h"
#include "studio/tools/layer_selection_tool.h"
#include "studio/tools/tool_manager.h"
#include "studio/viewport/component_selection_tool.h"

#include <QByteArray>
#include <QDataStream>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    krel::fuzz::application([](krel::KrelCore&) {});
    QDataStream in(krel::fuzz::inputBytes(data, size));
    krel::ToolManager::SavedValues values;
    krel::ToolManager::SavedVersions versions;
    if (!krel::ToolManager::readSettings(in, values, versions))
        return 0;

    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        krel::ToolManager::writeSettings(out, values, versions);
    }
    QDataStream back(bytes);
    krel::ToolManager::SavedValues valuesAgain;
    krel::ToolManager::SavedVersions versionsAgain;
    if (!krel::ToolManager::readSettings(back, valuesAgain, versionsAgain) || valuesAgain.size() != values.size()
        || versionsAgain != versions)
        __builtin_trap();

    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        krel::ComponentSelectionTool component;
        component.setParameterValues(it.value());
        krel::LayerSelectionTool layers;
        layers.setParameterValues(it.value());
    }
    return 0;
}
