/*
 * Builds a two-level tree for an item model: the application and the plug-ins at the top, the
 * licenses of each below. The tree is made once, in the constructor, and stays unchanged until the
 * model goes, so indices can carry plain node pointers. index() puts the pointer in,
 * dataForIndex() takes it out, and parent() finds its way back through the parent and row stored
 * in each node.
 */
#include "studio/gui/about_model.h"

#include "studio/gui/krel_core.h"
#include "studio/plugins/iplugin.h"
#include "studio/plugins/plugin_factory.h"

#include <QCoreApplication>

namespace krel {

// A node owns its children, so deleting a top node frees its whole branch.
AboutData::~AboutData()
{
    qDeleteAll(children);
}

static void addAboutLicenses(AboutData* node, const QHash<QString, QString>& licenses, const QString& prefix)
{
    // The order of a QHash is arbitrary, so the licenses may be listed in a different order from
    // one run to the next.
    for (auto it = licenses.cbegin(); it != licenses.cend(); ++it) {
        auto* child = new AboutData;
        child->name = it.key();
        child->path = prefix + it.value();
        child->parent = node;
        // Taken before the append, so it equals the child's position in the list; parent() and
        // index() depend on that match.
        child->row = node->children.size();
        node->children.append(child);
    }
}

AboutModel::AboutModel(QObject* parent) : QAbstractItemModel(parent)
{
    KrelCore* core = KrelCore::instance();
    // Without a core the license and plug-in lists are empty, and the tree is the application node
    // alone.
    const QHash<QString, QString> licenses = core ? core->licenses() : QHash<QString, QString>();
    const QList<IPlugin*> plugins = core && PluginFactory::installed() ? PluginFactory::installed()->plugins() : QList<IPlugin*>();
    build(licenses, QCoreApplication::applicationDirPath(), plugins);
}

AboutModel::AboutModel(const QHash<QString, QString>& licenses, const QString& applicationFolder,
                       const QList<IPlugin*>& plugins, QObject* parent)
    : QAbstractItemModel(parent)
{
    // Builds from the arguments alone and asks neither the core nor the plug-in factory.
    build(licenses, applicationFolder, plugins);
}

AboutModel::~AboutModel()
{
    qDeleteAll(m_nodes);
}

void AboutModel::build(const QHash<QString, QString>& licenses, const QString& applicationFolder,
                       const QList<IPlugin*>& plugins)
{
    auto* application = new AboutData;
    application->name = QStringLiteral("Brevancor");
    addAboutLicenses(application, licenses, applicationFolder + QStringLiteral("//license//"));
    // Appended first, so the application is row 0 and the plug-ins follow from row 1.
    m_nodes.append(application);
    for (IPlugin* plugin : plugins) {
        if (!plugin)
            continue;
        auto* node = new AboutData;
        node->name = plugin->name();
        node->plugin = plugin;
        // The row is the list's length, not the loop's position, so skipped nulls leave no gap: a
        // plug-in, a null and another plug-in give rows 1 and 2.
        node->row = m_nodes.size();
        addAboutLicenses(node, plugin->licenses(), plugin->folderPath() + QStringLiteral("//"));
        m_nodes.append(node);
    }
}

int AboutModel::rowCount(const QModelIndex& parent) const
{
    // The invalid index is the invisible root, whose children are the top nodes.
    if (!parent.isValid())
        return m_nodes.size();
    const AboutData* node = dataForIndex(parent);
    return node ? node->children.size() : 0;
}

int AboutModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QModelIndex AboutModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return QModelIndex();
    if (!parent.isValid())
        return row < m_nodes.size() ? createIndex(row, column, m_nodes.at(row)) : QModelIndex();
    AboutData* node = dataForIndex(parent);
    if (!node || row >= node->children.size())
        return QModelIndex();
    return createIndex(row, column, node->children.at(row));
}

QModelIndex AboutModel::parent(const QModelIndex& child) const
{
    const AboutData* node = dataForIndex(child);
    // Top nodes have no parent node and so answer the invalid root index.
    if (!node || !node->parent)
        return QModelIndex();
    // The parent's stored row saves a search: a license of the second plug-in answers row 2.
    return createIndex(node->parent->row, 0, node->parent);
}

QVariant AboutModel::data(const QModelIndex& index, int role) const
{
    const AboutData* node = dataForIndex(index);
    if (!node || role != Qt::DisplayRole)
        return QVariant();
    return node->name;
}

QVariant AboutModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QStringLiteral("Name");
    // The base class answers the rest, such as numbers for vertical headers.
    return QAbstractItemModel::headerData(section, orientation, role);
}

AboutData* AboutModel::dataForIndex(const QModelIndex& index) const
{
    // An index of another model, such as a proxy, holds a different internal pointer, and the cast
    // below would misread it.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<AboutData*>(index.internalPointer());
}

} // namespace krel
