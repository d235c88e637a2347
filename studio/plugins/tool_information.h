#pragma once
// The registration record of a tool kind.

#include <QByteArray>

#include <functional>

namespace krel {

class Tool;

struct ToolInformation {
    QByteArray id;
    // Filled by no registration and read by nothing; kept so records keep
    // their shape.
    QByteArray unused1;
    QByteArray unused2;
    QByteArray unused3;
    // Set by IPlugin::registerTool.
    QByteArray pluginId;
    // Makes a new tool; the tool manager that asked owns it.
    std::function<Tool*()> factory;
};

} // namespace krel
