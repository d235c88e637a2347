/*
 * Implements library items that hold a node or a raster. A node item reaches its node through a
 * scratch file, which it is given, or finds by unique id on restore or at the first call of
 * node(). It listens to both the file and the node: the file's events tell it when to join or
 * leave the node, and the node's edits mark the item modified and schedule a new icon. Wherever
 * the file is replaced or dropped, listeners leave before it is deleted. A raster item is simpler
 * and writes its raster into its own record.
 */
#include "studio/nodes/node_library_item.h"

#include "kernel/raster/raster.h"
#include "studio/core/core.h"
#include "studio/core/logging.h"
#include "studio/core/scratch_file.h"
#include "studio/graph/node_scratch_file.h"
#include "studio/core/scratch_manager.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/evaluation/graph_render_utils.h"
#include "studio/graph/graph.h"
#include "studio/parameters/event_code.h"

#include <QBuffer>
#include <QDebug>
#include <QPixmap>

namespace krel {

const QByteArray NodeLibraryItem::TypeId = QByteArrayLiteral("krel.core.library.node");
const QByteArray InternalRasterItem::TypeId = QByteArrayLiteral("krel.core.library.internal_raster");

namespace {
const QByteArray kNodeItemListenerKey = QByteArrayLiteral("NodeLibraryItem");
// A burst of edits renders the icon once, this long after the last one.
constexpr int kNodeItemIconDelayMs = 5000;
} // namespace

// Makes an item without a scratch file; restore() or node() looks for one later under the item's
// id.
NodeLibraryItem::NodeLibraryItem(const QByteArray& type) : LibraryItem(type)
{
    setTypeName(translateString(type));
    m_iconTimer.setSingleShot(true);
    QObject::connect(&m_iconTimer, &QTimer::timeout, [this] { renderIcon(); });
}

NodeLibraryItem::NodeLibraryItem(Node* node, const QByteArray& type, const QString& name)
    : LibraryItem(name.isEmpty() && node ? node->name() : name, type)
{
    m_iconTimer.setSingleShot(true);
    QObject::connect(&m_iconTimer, &QTimer::timeout, [this] { renderIcon(); });
    // Made even for a null node. The item then has a file, so node() returns that file's node and
    // does not search the manager.
    m_scratchFile = new NodeScratchFile(node);
    if (node) {
        setTypeName(translateString(node->nodeType()));
        // Sharing the id is what lets restore() and node() find the scratch file from the item's
        // id alone.
        setUniqueId(node->uniqueId());
    }
    m_scratchFile->addEventListener(this, kNodeItemListenerKey);
    listenToNode(true);
    updateDescription();
}

NodeLibraryItem::~NodeLibraryItem()
{
    m_iconTimer.stop();
    if (m_scratchFile) {
        // Has to come before the delete, because listenToNode() reaches the node through the
        // scratch file.
        listenToNode(false);
        m_scratchFile->removeEventListener(this);
        delete m_scratchFile;
        m_scratchFile = nullptr;
    }
}

void NodeLibraryItem::listenToNode(bool on)
{
    // Does nothing while the file has no node in memory; the ScratchLoaded event calls this again.
    Node* n = m_scratchFile ? m_scratchFile->node() : nullptr;
    if (!n)
        return;
    if (on)
        n->addEventListener(this, kNodeItemListenerKey);
    else
        n->removeEventListener(this);
}

Node* NodeLibraryItem::node()
{
    if (!m_scratchFile) {
        ScratchManager* manager = nullptr;
        // The project of the item's library goes first; the current manager serves an item that
        // has no library or project yet.
        if (Library* lib = library(); lib && lib->project())
            manager = lib->project()->scratchManager();
        if (!manager)
            manager = ScratchManager::current();
        auto* file = manager ? dynamic_cast<NodeScratchFile*>(
                                   manager->findScratchFile(uniqueId(), ScratchFile::NodeFile))
                             : nullptr;
        // A failed search is not remembered, so the next call searches again and can succeed once
        // the file exists.
        if (!file) {
            qCDebug(lcDocument).noquote() << QStringLiteral("Could not find scratch: ") + uniqueId().toString();
            return nullptr;
        }
        manager->claimScratchFile(file);
        // From here on the item owns the file: setNode() and the destructor delete it.
        m_scratchFile = file;
        m_scratchFile->addEventListener(this, kNodeItemListenerKey);
        listenToNode(true);
    }
    return m_scratchFile->node();
}

void NodeLibraryItem::setNode(Node* node)
{
    // The old file goes before the new one is made, so the node passed in must not be the one this
    // item already holds.
    if (m_scratchFile) {
        listenToNode(false);
        m_scratchFile->removeEventListener(this);
        delete m_scratchFile;
        m_scratchFile = nullptr;
    }
    m_scratchFile = new NodeScratchFile(node);
    m_scratchFile->addEventListener(this, kNodeItemListenerKey);
    listenToNode(true);
    // Taken from the file rather than the node, so a null node needs no case of its own.
    setUniqueId(m_scratchFile->uniqueId());
    if (node)
        setTypeName(translateString(node->nodeType()));
    itemUpdated();
    updateDescription();
}

void NodeLibraryItem::setName(const QString& name)
{
    LibraryItem::setName(name);
    // Passes on the name as the base class stored it, not the argument. The file is tested
    // directly, without the search that node() would start, so a node not in memory is not
    // renamed.
    if (m_scratchFile && m_scratchFile->node())
        m_scratchFile->node()->setName(LibraryItem::name());
}

void NodeLibraryItem::updateDescription()
{
    // Scenes describe themselves by their size once scenes carry one.
}

LibraryItem* NodeLibraryItem::clone()
{
    // The base class copies the item's own data; the node is copied below by writing it to memory
    // and reading it back. If any step yields no node, the copy is returned without one.
    LibraryItem* copy = LibraryItem::clone();
    auto* item = dynamic_cast<NodeLibraryItem*>(copy);
    Node* n = node();
    if (!item || !n)
        return copy;
    QByteArray bytes;
    {
        // The inner block ends the writer before the bytes are read.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << n;
    }
    QDataStream in(bytes);
    Node* twin = nullptr;
    in >> twin;
    if (!twin)
        return copy;
    // The twin needs the copy's id before setNode(), which sets the item's id from the new file.
    // Otherwise the copy could end up sharing an id with the original.
    twin->setUniqueId(item->uniqueId());
    twin->restore(nullptr);
    twin->setName(item->name());
    item->setNode(twin);
    return copy;
}

void NodeLibraryItem::readFromStream(QDataStream& stream, const QVersionNumber& version)
{
    LibraryItem::readFromStream(stream, version);
}

void NodeLibraryItem::writeToStream(QDataStream& stream, int flags)
{
    LibraryItem::writeToStream(stream, flags);
}

void NodeLibraryItem::restore(Library* library)
{
    LibraryItem::restore(library);
    ScratchManager* manager =
        library && library->project() ? library->project()->scratchManager() : ScratchManager::current();
    if (!manager || m_scratchFile)
        return;
    auto* file = dynamic_cast<NodeScratchFile*>(manager->findScratchFile(uniqueId(), ScratchFile::NodeFile));
    // Only a file already in memory is taken here. Others wait until node() is first called, so
    // restoring a library does not claim them all.
    if (file && file->isLoadedInMemory()) {
        manager->claimScratchFile(file);
        m_scratchFile = file;
        m_scratchFile->addEventListener(this, kNodeItemListenerKey);
        listenToNode(true);
    }
}

// A file joins the manager of whichever project was open when it was made;
// the item may be made for a project not yet open. Its file belongs with
// its library's project, which pages, saves and finally clears it.
void NodeLibraryItem::addedToLibrary(Library* library)
{
    LibraryItem::addedToLibrary(library);
    // No fallback to the current manager, unlike node(): without a project the file stays where it
    // is.
    ScratchManager* manager = library && library->project() ? library->project()->scratchManager() : nullptr;
    if (manager && m_scratchFile && m_scratchFile->scratchManager() != manager)
        manager->addScratchFile(m_scratchFile);
}

void NodeLibraryItem::receiveEvent(int code, void* sender, void* a, void* b)
{
    Q_UNUSED(sender)
    Q_UNUSED(a)
    Q_UNUSED(b)
    switch (code) {
    case Modified:
        // Starting a running timer restarts it: edits at 0 and 3 seconds give a single render at 8
        // seconds. The item is marked modified at once all the same.
        m_iconTimer.start(kNodeItemIconDelayMs);
        markModified();
        break;
    case SceneResized: updateDescription(); break;
    // Loading brings in a node this item has not registered with yet, so it has to join again.
    case ScratchLoaded: listenToNode(true); break;
    case ScratchUnloaded: listenToNode(false); break;
    default: break;
    }
}

void NodeLibraryItem::renderIcon()
{
    // Reads the file directly, so a timer running out never triggers a search; without a node in
    // memory the old icon stays.
    Node* n = m_scratchFile ? m_scratchFile->node() : nullptr;
    if (!n)
        return;
    GraphRenderUtils().rasterFromNode(n, bounds_base<double>(0, 0, 96, 96), [this](Raster* raster) {
        if (!raster)
            return;
        // The raster lives only for this call: the icon keeps its own copy.
        QImage image = raster->toQImage().copy();
        setIcon(QPixmap::fromImage(std::move(image)));
    });
}

// Lets the header do with a forward declaration of Raster. The destructor is defaulted in this
// file because unique_ptr needs the complete type there.
struct InternalRasterItem::Impl
{
    std::unique_ptr<Raster> raster;
};

InternalRasterItem::InternalRasterItem() : LibraryItem(TypeId), d(std::make_unique<Impl>()) {}

InternalRasterItem::InternalRasterItem(Raster* raster, const QString& name)
    : LibraryItem(name, TypeId), d(std::make_unique<Impl>())
{
    d->raster.reset(raster);
    if (raster) {
        const QImage image = raster->toQImage();
        // Fits the picture into 100 by 100 with its proportions kept: 400 x 200 becomes 100 x 50.
        setIcon(QPixmap::fromImage(image.scaled(100, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        setDescription(QString::number(raster->width()) + QStringLiteral(" x ") +
                       QString::number(raster->height()));
    }
}

InternalRasterItem::~InternalRasterItem() = default;

qint64 InternalRasterItem::memoryUsage() const
{
    return LibraryItem::memoryUsage() + (d->raster ? qint64(d->raster->memoryUsage()) : 0);
}

void InternalRasterItem::readFromStream(QDataStream& stream, const QVersionNumber& version)
{
    auto raster = std::make_unique<Raster>();
    LibraryItem::readFromStream(stream, version);
    // Read into a new raster that replaces the old one afterwards, so pointers obtained earlier
    // from raster() are no longer valid.
    stream >> *raster;
    d->raster = std::move(raster);
}

void InternalRasterItem::writeToStream(QDataStream& stream, int flags)
{
    LibraryItem::writeToStream(stream, flags);
    // Reading expects a raster in every record, so an item without one writes an empty raster to
    // keep the stream aligned. After loading, such an item holds an empty raster instead of null.
    if (d->raster)
        stream << *d->raster;
    else
        stream << Raster();
}

Raster* InternalRasterItem::raster() const
{
    // The item keeps ownership; the pointer lasts until the next read or the item's end.
    return d->raster.get();
}

} // namespace krel
