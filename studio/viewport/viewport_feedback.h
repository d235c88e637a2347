#pragma once
// The tool feedback the viewport's own drags show (guide positions and
// angles). The feedback panel belongs to the GUI shell above this floor,
// so the application object installs the two calls; until then, and in
// tests that install nothing, the texts go nowhere.
//
// Threading: GUI thread only.

#include <QStringList>

#include <functional>

namespace krel {

class ViewportFeedback
{
public:
    using Show = std::function<void(const QStringList& titles, const QStringList& texts)>;
    using Clear = std::function<void()>;

    // Null callables uninstall.
    static void install(Show show, Clear clear);
    static void show(const QStringList& titles, const QStringList& texts);
    static void clear();
};

} // namespace krel
