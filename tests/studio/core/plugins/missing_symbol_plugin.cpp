// A plug-in built against a framework that had one more symbol than the
// one it is loaded into: it reads a variable or calls a function that no
// library of the process defines. Which of the two it uses is chosen at
// build time (see CMakeLists.txt). Loaded, it must be refused before its
// `initialize` can run.

#include "studio/plugins/iplugin.h"

#include <QObject>

#ifdef KREL_TEST_MISSING_DATA
extern "C" int krelTestRetiredValue;
#else
extern "C" int krelTestRetiredFunction();
#endif

namespace {

class MissingSymbolPlugin : public QObject, public krel::IPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IPlugin_iid)
    Q_INTERFACES(krel::IPlugin)

public:
    bool initialize(const krel::PluginContext&) override
    {
#ifdef KREL_TEST_MISSING_DATA
        return krelTestRetiredValue != 0;
#else
        return krelTestRetiredFunction() != 0;
#endif
    }
    QVersionNumber version() override { return QVersionNumber(1, 0, 0); }
    QVersionNumber minimumHostVersion() override { return QVersionNumber(1, 0, 0); }
    QString name() override { return QStringLiteral("Missing Symbol"); }
    QString description() override { return QStringLiteral("A plug-in for tests"); }
    QString id() override { return QStringLiteral("krel.test.missing_symbol"); }
};

} // namespace

#include "missing_symbol_plugin.moc"
