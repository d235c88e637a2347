#pragma once
// The tree behind the about window: the application, then every loaded
// plug-in, each with its licence texts as children.
//
// Threading: GUI thread only.

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

namespace krel {

class IPlugin;

// One row of the tree. A licence row has a path; the application and the
// plug-in rows have none.
struct AboutData {
    ~AboutData();

    QString name;
    QString path;
    IPlugin* plugin = nullptr;
    AboutData* parent = nullptr;
    int row = 0;
    QVector<AboutData*> children;
};

class AboutModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    // The running application's licences and registered plug-ins.
    explicit AboutModel(QObject* parent = nullptr);
    // The given licence table (name to file name, below `applicationFolder`)
    // and plug-ins, in that order.
    AboutModel(const QHash<QString, QString>& licenses, const QString& applicationFolder,
               const QList<IPlugin*>& plugins, QObject* parent = nullptr);
    ~AboutModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    AboutData* dataForIndex(const QModelIndex& index) const;

private:
    void build(const QHash<QString, QString>& licenses, const QString& applicationFolder,
               const QList<IPlugin*>& plugins);

    QVector<AboutData*> m_nodes;
};

} // namespace krel
