#pragma once
// The application object that the framework's readers need, made once per
// fuzz process, with the kinds a driver registers.

#include "studio/gui/krel_core.h"
#include "studio/core/program_version.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"

namespace krel::fuzz {

template <class Register>
krel::KrelCore* application(Register registerKinds)
{
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static int argc = 1;
    static krel::KrelCore* core = [&] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* made = new krel::KrelCore(argc, argv);
        // The plug-in loader compares a plug-in's minimum host version with
        // the running one, which only the application's start-up sets:
        // without it no plug-in would load here.
        krel::setRunningVersion(krel::programVersion());
        registerKinds(*made);
        return made;
    }();
    return core;
}

// A plain node kind and a graph kind, so that node records nest.
inline void registerNodeAndGraph(krel::KrelCore&)
{
    krel::NodeInformation plain([] { return new krel::Node("krel.fuzz.node", 0); });
    plain.id = "krel.fuzz.node";
    krel::PluginFactory::installed()->registerPluginNode(plain);
    krel::NodeInformation graph([] { return new krel::Graph("krel.fuzz.graph", 0); });
    graph.id = "krel.fuzz.graph";
    krel::PluginFactory::installed()->registerPluginNode(graph);
}

} // namespace krel::fuzz
