/*
 * Holds a project's items as a tree below one root folder, with a table that finds them by id.
 * Child and descendant events sent by the root keep the table and the listeners on the items in
 * step with the tree, and Modified events raise the change count. Items come in from library
 * files, from files read by plugins, as wrapped nodes or with a library record. The Presets folder
 * is part of the same tree; init loads it, and the destructor writes it back if it changed. Edit
 * requests go to the edit listeners first, then to the plugin handlers.
 */
#include "studio/document/library.h"

#include "studio/core/core.h"
#include "studio/core/installed_hook.h"
#include "studio/core/logging.h"
#include "studio/core/notifier.h"
#include "studio/core/program_version.h"
#include "studio/core/version_header.h"
#include "studio/document/folder_item.h"
#include "studio/document/library_item.h"
#include "studio/document/project.h"
#include "studio/document/value_items.h"
#include "studio/graph/node.h"
#include "studio/parameters/event_code.h"
#include "studio/plugins/io_result.h"
#include "studio/plugins/plugin_factory.h"

#include "kernel/raster/raster.h"
#include "kernel/raster/raster_record.h"
#include "studio/core/save_file.h"

#include <QColor>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QVersionNumber>

namespace krel {

namespace {

// importItems refuses files of an earlier version: 1.1.2 is turned away, 1.1.3 is read.
const QVersionNumber kOldestLibraryFile(1, 1, 3);
const QString kPresetsFile = QStringLiteral("defaults.brvlib");

Color presetColor(const QColor& qcolor)
{
    Color color;
    color.fromQColor(qcolor);
    return color;
}

// Every item of the folder's family gets a fresh unique id and its children
// the new id of their folder as parent id.
void regenerateIds(LibraryItem* item)
{
    item->regenUniqueId();
    if (!item->isFolder())
        return;
    // The folder may be in its own list; it already has its new id, so the first loop passes over
    // it.
    QList<LibraryItem*> below;
    static_cast<FolderItem*>(item)->gatherAncestors(&below);
    for (LibraryItem* each : below) {
        if (each != item)
            each->regenUniqueId();
    }
    // A pass of its own, because children take over the id of their folder: all folders need their
    // final ids before the first child is linked again.
    for (LibraryItem* each : below) {
        if (each->isFolder()) {
            for (LibraryItem* child : static_cast<FolderItem*>(each)->children())
                child->setParent(static_cast<FolderItem*>(each));
        }
    }
}

// A library file's item list: an int32 count and that many item records.
// Empty when the stream cannot deliver every record whole.
QList<LibraryItem*> readItemList(QDataStream& in)
{
    QList<LibraryItem*> items;
    qint32 count = 0;
    in >> count;
    // The status is tested on each round, so a count larger than the data ends at the first failed
    // read instead of running on.
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        LibraryItem* item = nullptr;
        in >> item;
        if (item)
            items.append(item);
    }
    if (in.status() != QDataStream::Ok) {
        qDeleteAll(items);
        items.clear();
    }
    return items;
}

} // namespace

LibraryEditListener::~LibraryEditListener() = default;

// State behind the Library methods; operator>> works on it directly when it replaces the tree.
struct Library::Impl {
    // Changes counted rather than timed: two edits in one clock tick, or a
    // clock set back, still tell a saved project from a changed one.
    quint64 modifications = 0;
    // Not owned. routeEdit asks them in the order they were added.
    QList<LibraryEditListener*> editListeners;
    EventDispatcher listeners;
    // The items of the tree and the hidden ones, which are in no folder as far as this table
    // knows.
    QHash<QUuid, LibraryItem*> items;
    // Owned. Null after clearLibrary, so methods that fall back on it test it first.
    FolderItem* root = nullptr;
    // Points into the tree below root, so it is set to null when the library lives on and that
    // tree is freed.
    FolderItem* presets = nullptr;
    Project* project = nullptr;
    QDateTime lastModified = QDateTime::currentDateTimeUtc();
    // When init finished loading the presets; the destructor compares the folder's own time stamp
    // with it.
    QDateTime presetsTime;
    // Something below Presets changed since they were loaded. Kept beside
    // the time stamps, which a change in the same millisecond as the load
    // would not tell apart.
    bool presetsChanged = false;
};

Library::Library(Project* project) : d(new Impl)
{
    d->project = project;
    d->root = new FolderItem(QStringLiteral("Root"), FolderItem::TypeId);
    // Entered by hand: registerItem is reached through events from the root, which report what is
    // added below it and not the root itself.
    d->items.insert(d->root->uniqueId(), d->root);
    d->root->addEventListener(this, QByteArrayLiteral("Library"));
}

Library::~Library()
{
    // Done first, while the tree still exists. Presets that did not change are not written again.
    if (d->presets && (d->presetsChanged || d->presetsTime < d->presets->lastModified()))
        savePresets();
    if (d->root) {
        QList<LibraryItem*> all;
        d->root->gatherAncestors(&all);
        // Taken off before the tree is freed, so that nothing an item announces on its way out
        // reaches a library that is half gone.
        for (LibraryItem* item : all)
            item->removeEventListener(this);
        // Views of the whole tree (the item models) hold its root: they let
        // go of it before the tree is freed.
        d->root->dispatchEvent(ItemWillBeDeleted, nullptr, nullptr);
        delete d->root;
    }
    delete d;
}

// ---- presets ------------------------------------------------------------------------

void Library::init()
{
    const QString directory = core::appDataPath() + QStringLiteral("/presets/");
    qCDebug(lcDocument) << "Load" << core::appDataPath();
    QDir dir(directory);
    if (!dir.exists()) {
        qCDebug(lcDocument) << "Could not load preset directory";
        return;
    }
    // The presets are loaded once per tree: a second call keeps the folder that is there, and
    // without a root there is nowhere to hang it.
    if (d->presets || !d->root)
        return;
    // Loading can raise Modified events, which move both values. They are put back at the end, so
    // that starting up does not make the project look changed.
    const QDateTime remembered = d->lastModified;
    const quint64 rememberedCount = d->modifications;
    QStringList files = dir.entryList({QStringLiteral("*.brvlib")}, QDir::Files | QDir::NoSymLinks,
                                      QDir::Name | QDir::IgnoreCase);
    // The written-back presets come first: they hold what the Presets folder
    // held when it was saved, including what came from the other files,
    // whose items are then taken only when the folder has none of that name
    // and kind yet. Otherwise every later start would import them twice.
    const int own = files.indexOf(kPresetsFile);
    // indexOf gives -1 for no such file and 0 when it is first already; neither needs a move. With
    // "a.brvlib" ahead of "defaults.brvlib" it gives 1, and the file moves to the front.
    if (own > 0)
        files.move(own, 0);

    d->presets = new FolderItem(QStringLiteral("Presets"), FolderItem::TypeId);
    d->presets->setUniqueId(QUuid());
    d->presets->setIsSaveable(false);
    d->presets->setIsReadOnly(true);
    for (const QString& name : files) {
        // The written-back file goes in without comparison, and so does any other file while the
        // folder is still empty.
        if (name == kPresetsFile || d->presets->size() == 0) {
            importItems(dir.absoluteFilePath(name), d->presets);
            continue;
        }
        const int before = d->presets->size();
        // The file is read into a folder on the stack, so each item can be compared before it
        // joins the presets. Type and name must both match, ignoring case in the name: an item
        // called "Sunset" does not keep out one of another type with that name.
        FolderItem staging(QString(), FolderItem::TypeId);
        importItems(dir.absoluteFilePath(name), &staging);
        const QList<LibraryItem*> staged = staging.children();
        for (LibraryItem* item : staged) {
            bool present = false;
            for (int i = 0; i < before && !present; ++i) {
                LibraryItem* held = d->presets->childAtIndex(i);
                present = held && held->type() == item->type() &&
                          QString::compare(held->name(), item->name(), Qt::CaseInsensitive) == 0;
            }
            if (!present)
                d->presets->addChild(item);
        }
    }
    // Added to the root only once it is filled. The library does not listen to the folder before
    // that, so loading does not set presetsChanged, and registerItem enters the whole family in
    // one pass.
    d->root->addChild(d->presets);
    d->presetsTime = QDateTime::currentDateTimeUtc();
    if (d->presets->size() == 0) {
        qCWarning(lcDocument) << "could not load default palette";
        buildDefaultPresets();
    }
    d->lastModified = remembered;
    d->modifications = rememberedCount;
}

void Library::buildDefaultPresets()
{
    auto* colors = new FolderItem(QStringLiteral("Colors"), FolderItem::TypeId);
    d->presets->addChild(colors);

    auto* basic = new FolderItem(QStringLiteral("Basic"), FolderItem::TypeId);
    colors->addChild(basic);
    // fromRgba64 takes 16-bit channels, and an 8-bit value times 257 gives the 16-bit one: 37008
    // is 144 * 257. In the "Sunset" gradient below, 61680 is 240 * 257.
    const QList<QPair<QString, QColor>> basics = {
        {QStringLiteral("Red"), QColor(Qt::red)},
        {QStringLiteral("Green"), QColor(Qt::green)},
        {QStringLiteral("Blue"), QColor(Qt::blue)},
        {QStringLiteral("White"), QColor(Qt::white)},
        {QStringLiteral("Black"), QColor(Qt::black)},
        {QStringLiteral("Yellow"), QColor(Qt::yellow)},
        {QStringLiteral("Orange"), QColor::fromRgba64(65535, 37008, 0, 65535)},
        {QStringLiteral("Cyan"), QColor(Qt::cyan)},
        {QStringLiteral("Magenta"), QColor(Qt::magenta)},
        {QStringLiteral("Gray"), QColor(Qt::gray)},
        {QStringLiteral("Transparent"), QColor(Qt::transparent)},
    };
    for (const auto& entry : basics)
        basic->addChild(new ColorItem(presetColor(entry.second), entry.first));

    auto* pastels = new FolderItem(QStringLiteral("Pastels"), FolderItem::TypeId);
    // Unsorted, so the colors stay in the order in which the loops add them, hue by hue.
    pastels->setSorting(FolderItem::SortNone, Qt::SortOrder(1));
    colors->addChild(pastels);
    auto* bold = new FolderItem(QStringLiteral("Bold"), FolderItem::TypeId);
    bold->setSorting(FolderItem::SortNone, Qt::SortOrder(1));
    colors->addChild(bold);
    // The hues run from 0 to 10/11 in eleven steps, since 1.0 would be red again. Three
    // saturations for each give 33 colors, named by their "#rrggbb" value.
    for (double h = 0.0; h < 1.0; h += 1.0 / 11.0) {
        for (double s : {0.8, 0.6, 0.4}) {
            const QColor c = QColor::fromHsvF(h, s, 1.0, 1.0);
            pastels->addChild(new ColorItem(presetColor(c), c.name()));
        }
    }
    // The same eleven hues at full saturation with four brightness values, 44 colors in all.
    for (double h = 0.0; h < 1.0; h += 1.0 / 11.0) {
        for (double v : {1.0, 0.8, 0.6, 0.4}) {
            const QColor c = QColor::fromHsvF(h, 1.0, v, 1.0);
            bold->addChild(new ColorItem(presetColor(c), c.name()));
        }
    }

    auto* gradients = new FolderItem(QStringLiteral("Gradients"), FolderItem::TypeId);
    d->presets->addChild(gradients);
    gradients->addChild(new GradientItem(Gradient(), QStringLiteral("Black & White")));
    gradients->addChild(new GradientItem(
        Gradient(presetColor(QColor(Qt::red)), presetColor(QColor::fromRgba64(65535, 61680, 0, 65535))),
        QStringLiteral("Sunset")));
    // Red is both hue 0 and hue 1, so it serves for both ends and the loop adds the ten hues
    // between them. The second argument runs against the hue: hue 1/11 goes in with 10/11, hue
    // 10/11 with 1/11.
    Gradient spectrum(presetColor(QColor(Qt::red)), presetColor(QColor(Qt::red)));
    for (double h = 1.0 / 11.0; h < 1.0; h += 1.0 / 11.0)
        spectrum.addColor(presetColor(QColor::fromHsvF(h, 1.0, 1.0, 1.0)), 1.0 - h, 0.5);
    gradients->addChild(new GradientItem(spectrum, QStringLiteral("Spectrum")));
}

void Library::savePresets()
{
    qCDebug(lcDocument) << "Save presets";
    if (!d->presets)
        return;
    // The children are written and not the folder, because init makes the folder anew and imports
    // the file's items into it.
    exportItems(d->presets->children(), core::appDataPath() + QStringLiteral("/presets/") + kPresetsFile);
}

// ---- library files ----------------------------------------------------------------------

bool Library::importItems(const QString& path, FolderItem* folder)
{
    if (QFileInfo(path).suffix().toLower() != QLatin1String("brvlib"))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcDocument).noquote() << QStringLiteral("could not load file from path: ") + path;
        return false;
    }
    if (!folder)
        folder = d->root;
    // After clearLibrary there is no root either, so the fallback can be null as well.
    if (!folder)
        return false;
    QDataStream in(&file);
    QVersionNumber version;
    readVersionNumber(in, version);
    if (in.status() != QDataStream::Ok || version < kOldestLibraryFile)
        return false;
    // As a project's open does: the large rasters decoded ahead.
    QList<LibraryItem*> items;
    // readItemList gives all records or none, so a damaged file adds nothing to the folder, and
    // the stream's status tells the caller about it.
    readWithRecordImagesAhead(path, [&in, &items] { items = readItemList(in); });
    const bool whole = in.status() == QDataStream::Ok;
    file.close();
    for (LibraryItem* item : items) {
        // A record may still carry its place in the library it was saved from. Parent and index
        // are reset and the ids made anew, so importing one file twice gives separate items
        // instead of two with the same id.
        item->setParent(nullptr);
        item->setIndex(0);
        regenerateIds(item);
        if (!folder->addChild(item))
            delete item;
    }
    // The result speaks of the reading alone: an item the folder refused has been deleted and does
    // not turn it into false.
    return whole;
}

bool Library::exportItems(const QList<LibraryItem*>& items, const QString& path)
{
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed export
    // leaves the earlier file as it was.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        QDataStream out(&file);
        // As a project's save does: the large rasters encoded first on
        // worker threads, so that the write finds their bytes kept.
        writeWithRecordImagesAhead(out, [&items](QDataStream& stream) {
            // The order importItems relies on: the version, an int32 count, then the records.
            stream << programVersion() << qint32(items.size());
            for (LibraryItem* item : items)
                stream << item;
        });
        if (out.status() == QDataStream::Ok && commitSaveFile(file))
            return true;
        file.cancelWriting();
    }
    qCWarning(lcDocument).noquote() << QStringLiteral("could not save file to path: ") + path;
    return false;
}

// Empty until installFileItemMakers is called; importFiles then makes no items from rasters or
// graphics.
Library::FileItemMakers& Library::fileItemMakers()
{
    static FileItemMakers makers;
    return makers;
}

void Library::installFileItemMakers(FileItemMakers makers)
{
    fileItemMakers() = std::move(makers);
}

QList<LibraryItem*> Library::importFiles(QStringList paths, FolderItem* folder)
{
    QList<LibraryItem*> made;
    PluginFactory* registry = PluginFactory::current();
    // With no plugin registry nothing can be read; the list comes back empty and no alert is
    // shown.
    if (!registry)
        return made;
    const FileItemMakers& makers = fileItemMakers();
    const QStringList rasterExtensions = registry->rasterInputExtensions();
    const QStringList graphicExtensions = registry->graphicInputExtensions();
    const QStringList libraryExtensions = registry->libraryInputExtensions();
    QStringList unread;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        const QString suffix = info.suffix().toLower();
        QFile file(path);
        LibraryItem* item = nullptr;
        // A suffix several kinds of reader claim goes to each in turn until
        // one makes an item: a library reader may share its suffix with a
        // raster reader that cannot read its files.
        if (rasterExtensions.contains(suffix)) {
            Raster* raster = nullptr;
            const IOResult result = registry->loadRasterFromFile(&file, &raster);
            // The maker takes the raster over. On the other path it still belongs to this method,
            // and deleting null does nothing when none was loaded.
            if (result.first && raster && makers.raster)
                item = makers.raster(raster, info.fileName());
            else
                delete raster;
            // Closed after each attempt, so the next kind of reader gets the file unopened and
            // starts from its beginning.
            file.close();
        }
        if (!item && graphicExtensions.contains(suffix)) {
            GraphicScene* scene = nullptr;
            const IOResult result = registry->loadGraphicFromFile(&file, &scene);
            // The maker owns the scene from here on, also when it makes no item.
            if (result.first && scene && makers.graphic)
                item = makers.graphic(scene, info.fileName());
            file.close();
        }
        if (!item && libraryExtensions.contains(suffix)) {
            const IOResult result = registry->loadItemFromFile(&file, &item);
            // A failed reader may have set an item all the same. It is dropped and the pointer
            // cleared, so the path counts as unread.
            if (!result.first) {
                delete item;
                item = nullptr;
            }
            file.close();
        }
        if (!item) {
            unread.append(info.fileName());
            continue;
        }
        FolderItem* target = folder;
        // With no folder given, the items go to the library of the open project, which need not be
        // this one. This library's root is used when no project with a library is open.
        if (!target) {
            Project* open = Project::current();
            target = open && open->library() ? open->library()->rootFolder() : d->root;
        }
        if (!target || !target->addChild(item)) {
            delete item;
            unread.append(info.fileName());
            continue;
        }
        made.append(item);
    }
    // Every way in (the import commands, a drop, a file the system opens)
    // comes here: a file left out is said once, not passed over in silence.
    if (!unread.isEmpty())
        Notifier::notifyAlert(QStringLiteral("Could not import ") + unread.join(QStringLiteral(", ")));
    return made;
}

// ---- items ----------------------------------------------------------------------------

LibraryItem* Library::addItem(LibraryItem* item, FolderItem* folder)
{
    if (!folder)
        folder = d->root;
    if (folder && item)
        folder->addChild(item);
    return item;
}

void Library::installNodeItemMaker(NodeItemMaker maker)
{
    installedHook<Library, NodeItemMaker>() = maker;
}

Library::NodeItemMaker Library::installedNodeItemMaker()
{
    return installedHook<Library, NodeItemMaker>();
}

LibraryItem* Library::addNode(Node* node, FolderItem* folder)
{
    if (!node)
        return nullptr;
    const NodeItemMaker maker = installedNodeItemMaker();
    if (!maker) {
        // The node was handed over: it must not leak.
        qCWarning(lcDocument) << "no node items installed: the node cannot join the library";
        node->destroy();
        delete node;
        return nullptr;
    }
    // A null folder stands for the root, which is itself null after clearLibrary, so the target is
    // tested again before the item is added.
    FolderItem* target = folder ? folder : rootFolder();
    LibraryItem* item = maker(node);
    if (!item)
        return nullptr;
    if (!target || !target->addChild(item)) {
        // The item was made here and no folder took it, so it is freed here.
        delete item;
        return nullptr;
    }
    return item;
}

// Enters the item in the table only: it gets no folder and no listener, and no LibraryItemAdded
// goes out. The searches below find it, a walk through the tree does not, and clearLibrary deletes
// it with the rest.
LibraryItem* Library::addHiddenItem(LibraryItem* item)
{
    if (item)
        d->items.insert(item->uniqueId(), item);
    return item;
}

// Removes the entry under the item's id without freeing the item. The result is 0 or 1, as the
// table holds one item per id.
int Library::removeHiddenItem(LibraryItem* item)
{
    return item ? d->items.remove(item->uniqueId()) : 0;
}

FolderItem* Library::rootFolder() const { return d->root; }
Project* Library::project() const { return d->project; }
int Library::size() const { return d->items.size(); }
QList<LibraryItem*> Library::items() const { return d->items.values(); }

LibraryItem* Library::findItemById(const QUuid& id) const
{
    // The Presets folder is registered under the null id, and writeItemPayload writes that id for
    // a missing item; neither must be found through it.
    if (id.isNull())
        return nullptr;
    return d->items.value(id, nullptr);
}

LibraryItem* Library::findItemByName(const QString& name) const
{
    // QHash has no fixed order, so among several items of the same name any one may come back; the
    // same holds for findFirstItemByType. Case counts here, unlike in the comparison of presets.
    for (LibraryItem* item : d->items) {
        if (item->name() == name)
            return item;
    }
    return nullptr;
}

QVector<LibraryItem*> Library::findItemsByType(const QByteArray& type) const
{
    QVector<LibraryItem*> found;
    for (LibraryItem* item : d->items) {
        if (item->type() == type)
            found.append(item);
    }
    return found;
}

LibraryItem* Library::findFirstItemByType(const QByteArray& type) const
{
    for (LibraryItem* item : d->items) {
        if (item->type() == type)
            return item;
    }
    return nullptr;
}

// ---- listeners --------------------------------------------------------------------------

void Library::addEventListener(IEventListener* listener, const QByteArray& key)
{
    d->listeners.addListener(listener, key);
}

void Library::removeEventListener(IEventListener* listener)
{
    d->listeners.removeListener(listener);
}

void Library::dispatchEvent(int code, void* a, void* b)
{
    d->listeners.dispatch(code, this, a, b);
}

void Library::addEditListener(LibraryEditListener* listener)
{
    if (listener && !d->editListeners.contains(listener))
        d->editListeners.append(listener);
}

void Library::removeEditListener(LibraryEditListener* listener)
{
    d->editListeners.removeAll(listener);
}

QDateTime Library::lastModified() const { return d->lastModified; }
quint64 Library::modificationCount() const { return d->modifications; }

void Library::markModified()
{
    // The same three steps as for a Modified event from an item, for changes that no item reports.
    d->lastModified = QDateTime::currentDateTimeUtc();
    ++d->modifications;
    dispatchEvent(Modified, nullptr, nullptr);
}

void Library::restore(Project*)
{
    // A copy of the values, so the loop holds even if an item's restore changes the table.
    const QList<LibraryItem*> all = d->items.values();
    for (LibraryItem* item : all)
        item->restore(this);
}

void Library::clearLibrary()
{
    // Remembers what belongs to the tree. Those items are freed with the root, so the last loop
    // deletes only the others, the hidden ones. After the delete the set is used to compare
    // pointers, never to reach an item.
    QSet<LibraryItem*> inTree;
    if (d->root) {
        QList<LibraryItem*> all;
        d->root->gatherAncestors(&all);
        for (LibraryItem* item : all) {
            item->removeEventListener(this);
            inTree.insert(item);
        }
    }
    const QList<LibraryItem*> table = d->items.values();
    // Emptied before the tree is freed, so a lookup made meanwhile finds no item that is going
    // away.
    d->items.clear();
    delete d->root;
    d->root = nullptr;
    d->presets = nullptr;
    for (LibraryItem* item : table) {
        if (!inTree.contains(item))
            delete item;
    }
}

void Library::saveAll() {}

Raster* Library::rasterById(const QUuid&)
{
    return nullptr;
}

void Library::receiveEvent(int code, void* sender, void* a, void* b)
{
    Q_UNUSED(a)
    switch (code) {
    case Modified:
        // A change deeper in the presets counts once the Presets folder itself sends Modified; an
        // event from one of its items does not set the flag.
        if (sender && sender == d->presets)
            d->presetsChanged = true;
        d->lastModified = QDateTime::currentDateTimeUtc();
        ++d->modifications;
        dispatchEvent(Modified, nullptr, nullptr);
        break;
    case ItemEditRequested:
        routeEdit(static_cast<LibraryItem*>(sender));
        break;
    case ChildAdded:
    case DescendantAdded:
        // Only the root's report counts. The library listens to the other folders too, and the
        // same addition would otherwise be handled again for each folder that announces it. The
        // added item comes in `b`.
        if (sender == d->root && b)
            registerItem(static_cast<LibraryItem*>(b));
        break;
    case ChildRemoved:
    case DescendantRemoved:
        if (sender == d->root && b)
            unregisterItem(static_cast<LibraryItem*>(b));
        break;
    default:
        break;
    }
}

namespace {

// The item with everything a folder holds below it, each once.
QList<LibraryItem*> distinctFamily(LibraryItem* item)
{
    QList<LibraryItem*> family;
    if (item->isFolder())
        static_cast<FolderItem*>(item)->gatherAncestors(&family);
    else
        family.append(item);
    // The set decides what is new and the list keeps the order of first appearance: A, B, A gives
    // A, B. Without this, registerItem would announce an item twice.
    QSet<LibraryItem*> seen;
    QList<LibraryItem*> distinct;
    for (LibraryItem* each : qAsConst(family))
        if (!seen.contains(each)) {
            seen.insert(each);
            distinct.append(each);
        }
    return distinct;
}

} // namespace

void Library::registerItem(LibraryItem* item)
{
    // Only the top item's id is tested: once it is in the table, a further event for the same
    // family does nothing.
    if (d->items.contains(item->uniqueId()))
        return;
    for (LibraryItem* each : distinctFamily(item)) {
        // The table comes first, so addedToLibrary and the LibraryItemAdded listeners can already
        // find the item by its id.
        d->items.insert(each->uniqueId(), each);
        each->addedToLibrary(this);
        each->addEventListener(this, QByteArrayLiteral("Library"));
        dispatchEvent(LibraryItemAdded, each, nullptr);
    }
}

void Library::unregisterItem(LibraryItem* item)
{
    if (!d->items.contains(item->uniqueId()))
        return;
    // Each item leaves the table before it is told and before LibraryItemRemoved goes out, so a
    // listener that looks up its id no longer gets it.
    for (LibraryItem* each : distinctFamily(item)) {
        // Only the entry that is this item: an id shared with another item
        // must not take that one out.
        if (d->items.value(each->uniqueId()) == each)
            d->items.remove(each->uniqueId());
        each->removedFromLibrary(this);
        each->removeEventListener(this);
        dispatchEvent(LibraryItemRemoved, each, nullptr);
    }
}

void Library::routeEdit(LibraryItem* item)
{
    if (!item)
        return;
    bool accepted = false;
    // A copy, since opening an item may add or remove edit listeners.
    const QList<LibraryEditListener*> listeners = d->editListeners;
    for (LibraryEditListener* listener : listeners)
        accepted = listener->editLibraryItem(item) || accepted;
    if (accepted)
        return;
    // The fallback for items no listener wanted: the handlers are tried in order until one takes
    // the item.
    for (const auto& handler : PluginFactory::current()->libraryEditHandlers()) {
        if (handler && handler(item))
            return;
    }
}

// ---- drag payload ---------------------------------------------------------------------

QByteArray Library::writeItemPayload(const QList<LibraryItem*>& items)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The layout is a 64-bit process id, a 32-bit count and 16 bytes for each id, so two items
    // take 8 + 4 + 32 = 44 bytes. The process id lets readItemPayload turn away a drag from
    // another running program, whose ids mean nothing here.
    out << qint64(QCoreApplication::applicationPid()) << qint32(items.size());
    for (LibraryItem* item : items)
        out << (item ? item->uniqueId() : QUuid());
    return bytes;
}

bool Library::readItemPayload(const QByteArray& payload, QList<LibraryItem*>* items) const
{
    QDataStream in(payload);
    qint64 pid = 0;
    qint32 count = 0;
    in >> pid >> count;
    if (in.status() != QDataStream::Ok || pid != qint64(QCoreApplication::applicationPid()) || count < 0)
        return false;
    // An id that finds no item is skipped and the result stays true. If the data ends early the
    // result is false, though `items` may already hold those found before. With `items` null the
    // call only checks the payload.
    for (qint32 i = 0; i < count; ++i) {
        QUuid id;
        in >> id;
        if (in.status() != QDataStream::Ok)
            return false;
        if (LibraryItem* item = findItemById(id)) {
            if (items)
                items->append(item);
        }
    }
    return true;
}

// ---- library record ---------------------------------------------------------------------

QDataStream& operator<<(QDataStream& stream, Library* library)
{
    // The layout version, which operator>> compares with 1 before it reads on.
    stream << qint16(1);
    if (library && library->rootFolder())
        stream << static_cast<LibraryItem*>(library->rootFolder());
    return stream;
}

QDataStream& operator>>(QDataStream& stream, Library*& library)
{
    qint16 version = 0;
    stream >> version;
    // One layout so far: a record of another version cannot be read as it.
    if (stream.status() == QDataStream::Ok && version != 1) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return stream;
    }
    LibraryItem* read = nullptr;
    stream >> read;
    if (!read)
        return stream;
    // The root must be a folder, as the cast below relies on it. The present tree has not been
    // touched yet, so a record refused here leaves the library as it was.
    if (!read->isFolder() || !library) {
        delete read;
        if (stream.status() == QDataStream::Ok)
            stream.setStatus(QDataStream::ReadCorruptData);
        return stream;
    }
    Library::Impl* d = library->d;
    // The new tree is complete by now, so the old one can go. Its table entries are taken out one
    // by one instead of clearing the table, which keeps the hidden items in it; an entry that
    // holds a different item under the same id stays too.
    if (d->root) {
        QList<LibraryItem*> old;
        d->root->gatherAncestors(&old);
        for (LibraryItem* item : old) {
            item->removeEventListener(library);
            if (d->items.value(item->uniqueId()) == item)
                d->items.remove(item->uniqueId());
        }
        delete d->root;
    }
    d->presets = nullptr;
    d->root = static_cast<FolderItem*>(read);
    d->root->addEventListener(library, QByteArrayLiteral("Library"));
    // The items were linked while the library was not listening, so no event will report them.
    // They are registered here by hand, and no LibraryItemAdded is sent for them.
    QList<LibraryItem*> all;
    d->root->gatherAncestors(&all);
    for (LibraryItem* item : all) {
        d->items.insert(item->uniqueId(), item);
        item->addedToLibrary(library);
        item->addEventListener(library, QByteArrayLiteral("Library"));
    }
    // Counted as a change like any other, but without sending Modified to the listeners.
    d->lastModified = QDateTime::currentDateTimeUtc();
    ++d->modifications;
    return stream;
}

} // namespace krel
