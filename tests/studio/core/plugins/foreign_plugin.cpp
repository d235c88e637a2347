// A Qt plug-in that does not implement the application's interface.

#include <QObject>
#include <QtPlugin>

class ForeignInterface
{
public:
    virtual ~ForeignInterface() = default;
};

#define ForeignInterface_iid "org.example.ForeignInterface"
Q_DECLARE_INTERFACE(ForeignInterface, ForeignInterface_iid)

class ForeignPlugin : public QObject, public ForeignInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ForeignInterface_iid)
    Q_INTERFACES(ForeignInterface)
};

#include "foreign_plugin.moc"
