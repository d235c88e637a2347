// A plug-in for the loading tests. One source builds several plug-ins that
// differ in id, name, minimum host version and the answer of `initialize`
// (see CMakeLists.txt). `initialize` reports what it sees of the
// application (its own text and setting) on the log, registers a node kind
// and answers as configured.

#include "studio/core/core.h"
#include "studio/plugins/iplugin.h"
#include "studio/gui/krel_core.h"
#include "studio/plugins/node_information.h"
#include "studio/graph/node.h"

#include <QDebug>
#include <QObject>

namespace {

class TestNode : public krel::Node
{
public:
    TestNode() : krel::Node(QByteArrayLiteral(KREL_TEST_NODE_ID), 1) {}
    // Made visible through the name, which the registry sets before init.
    void init() override
    {
        krel::Node::init();
        setName(name() + QStringLiteral(" *"));
    }
};

// Every test plug-in is built from this file: keeping the class local to
// each library stops one loaded copy from binding to another's functions.
class TestPlugin : public QObject, public krel::IPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IPlugin_iid)
    Q_INTERFACES(krel::IPlugin)

public:
    bool initialize(const krel::PluginContext& context) override
    {
        qInfo().noquote() << QStringLiteral("initialize %1 in %2 sees text '%3' and setting '%4'")
                                 .arg(id(), context.folderPath,
                                      krel::translateString(KREL_TEST_PLUGIN_ID ".greeting"),
                                      krel::applicationSetting(KREL_TEST_PLUGIN_ID ".setting").toString());
        krel::NodeInformation info;
        info.id = QByteArrayLiteral(KREL_TEST_NODE_ID);
        info.factory = [] { return new TestNode(); };
        info.categories = {krel::NodeInformation::NodeCategoryIds::Virudi};
        registerNode(info);
        return KREL_TEST_INIT_RESULT;
    }
    QVersionNumber version() override { return QVersionNumber(1, 0, 0); }
    QVersionNumber minimumHostVersion() override { return QVersionNumber(KREL_TEST_MIN_HOST); }
    QString name() override { return QStringLiteral(KREL_TEST_NAME); }
    QString description() override { return QStringLiteral("A plug-in for tests"); }
    QString id() override { return QStringLiteral(KREL_TEST_PLUGIN_ID); }
};

} // namespace

#include "test_plugin.moc"
