/*
 * Points a panel at one node's cache or one library item and keeps the visited addresses as a
 * history with back, forward and up. Selection changes, typed addresses, up and editLibraryItem
 * lead to showCache or showItem, which record the address, move the event listener and call a hook
 * such as cacheSelected. Back, forward and the drop-down list go through indexSelected, which
 * records nothing. Impl holds the history and is also the combo box's model, so a change of the
 * list needs a reset. Two helper listeners wait for caches made late and drop entries of removed
 * nodes.
 */
#include "studio/gui/graph_browser_panel.h"

#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/core/logging.h"
#include "studio/document/library_item.h"
#include "studio/document/project.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/parameters/event_code.h"

#include <QAbstractListModel>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>

#include <algorithm>

namespace krel {

static const QByteArray kGraphBrowserListenerKey = QByteArrayLiteral("Graph Browser Panel");

// Waits for the cache of a selected node that has none yet: a node
// inserted while its graph's cache evaluates gets its cache only when the
// pass ends. The root cache announces each cache it makes.
struct GraphBrowserPendingCache : public IEventListener {
    explicit GraphBrowserPendingCache(GraphBrowserPanel* owner) : panel(owner) {}
    ~GraphBrowserPendingCache() override { forget(); }

    // One node is waited for at a time: a later call replaces the id, and the listener moves only
    // when the root cache is another one. A null root ends the wait and leaves the id null.
    void wait(NodeCache* rootCache, const QUuid& id)
    {
        if (root != rootCache) {
            forget();
            root = rootCache;
            if (root)
                root->addEventListener(this, QByteArrayLiteral("Graph Browser Panel Pending"));
        }
        node = root ? id : QUuid();
    }

    void forget()
    {
        if (root)
            root->removeEventListener(this);
        root = nullptr;
        node = QUuid();
    }

    void receiveEvent(int code, void* sender, void* a, void*) override
    {
        // The sender arrives as a bare address, so root is cast to the base class before
        // comparing; the address of the whole object could differ from that of its base part.
        if (!root || sender != static_cast<AbstractParameterModel*>(root))
            return;
        // Once the root cache goes there is nothing left to wait for, and root must not stay
        // behind as a dangling pointer.
        if (code == CacheDeleted || code == ModelWillBeDestroyed || code == ModelDeleted) {
            forget();
            return;
        }
        if (code == CacheNodeAdded && !node.isNull())
            panel->pendingCacheAdded(node, static_cast<NodeCache*>(a));
    }

    GraphBrowserPanel* panel;
    NodeCache* root = nullptr;
    QUuid node;
};

// Tells the panel of each member the active graph takes out, before it
// goes. The address field lists the whole history, and every reset of that
// list looks each entry up: an entry naming a node that is gone, or that a
// step being undone has not put back yet, would be looked for in vain.
struct GraphBrowserRemovals : public IEventListener {
    explicit GraphBrowserRemovals(GraphBrowserPanel* owner) : panel(owner) {}
    ~GraphBrowserRemovals() override { watch(nullptr); }

    void watch(Graph* next) { moveListener(graph, next, this, QByteArrayLiteral("Graph Browser Panel Removals")); }

    void receiveEvent(int code, void* sender, void* a, void*) override
    {
        if (!graph || sender != static_cast<AbstractParameterModel*>(graph))
            return;
        // The pointer is cleared here because the destructor or the next watch would otherwise
        // reach for a graph that is gone.
        if (code == ModelWillBeDestroyed || code == ModelDeleted) {
            graph->removeEventListener(this);
            graph = nullptr;
            return;
        }
        // The id is enough, since the steps of the recorded addresses are matched by id and not by
        // pointer.
        if (code == NodeWillBeRemoved && a)
            panel->nodeWillBeRemoved(static_cast<Node*>(a)->uniqueId());
    }

    GraphBrowserPanel* panel;
    Graph* graph = nullptr;
};

// The history, which is also the address field's list.
struct GraphBrowserPanel::Impl : public QAbstractListModel {
    explicit Impl(GraphBrowserPanel* owner) : panel(owner), pending(owner), removals(owner) {}

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : history.size(); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The edit role is answered too, because the completer of an editable combo box matches on
        // it by default.
        if (!index.isValid() || index.row() >= history.size()
            || (role != Qt::DisplayRole && role != Qt::EditRole))
            return QVariant();
        return history.at(index.row()).toHumanReadable();
    }

    // The field picks an entry of its own after a reset; that is no user's
    // choice, so it must not reach indexSelected.
    void resetHistory()
    {
        // Blocking the field silences only what the field emits; the model's own reset signals
        // still reach it.
        const QSignalBlocker block(field);
        beginResetModel();
        endResetModel();
    }

    // Points the field at the current entry without running indexSelected.
    void showCurrentEntry()
    {
        const QSignalBlocker block(field);
        field->setCurrentIndex(current);
        // clearAddress blanks the text and leaves the index alone, so the text is written here as
        // well as the index.
        if (current >= 0 && current < history.size())
            field->setEditText(history.at(current).toHumanReadable());
    }

    void stopListening()
    {
        if (item)
            item->removeEventListener(panel);
        if (cache)
            cache->removeEventListener(panel);
        item = nullptr;
        cache = nullptr;
    }

    GraphBrowserPanel* panel;
    QComboBox* field = nullptr;
    QAction* back = nullptr;
    QAction* up = nullptr;
    QAction* forward = nullptr;
    QAction* lock = nullptr;
    // At most one of item and cache is set: showing one drops the other together with its
    // listener.
    LibraryItem* item = nullptr;
    NodeCache* cache = nullptr;
    Library* library = nullptr;
    // Stops the panel from following the selection; typed addresses and moves through the history
    // still change what it shows.
    bool locked = false;
    // True from projectDidOpen until projectWillClose; outside that span record and indexSelected
    // do nothing.
    bool recording = false;
    // While set, selection changes are ignored and a cache that was waited for is not shown.
    bool temporarySelection = false;
    QVector<GraphAddress> history;
    // The most entries kept. It is at least 1, so a full list has a first entry for record to
    // drop.
    int historySize = 1;
    // Between calls this is -1 when the history is empty and otherwise a valid index into it.
    int current = -1;
    GraphBrowserPendingCache pending;
    GraphBrowserRemovals removals;

    void record(const GraphAddress& address)
    {
        if (!recording)
            return;
        // Visiting the last entry again adds no duplicate, but the field is still written, as
        // clearAddress may have blanked it.
        if (!history.isEmpty() && history.last() == address) {
            showCurrentEntry();
            return;
        }
        // A new visit drops the entries after the current one. With room for 3, entries A, B, C
        // and current 0, a visit to D cuts the list to A and ends as A, D with current 1. With
        // current 2 nothing is cut, the full list loses A, and the result is B, C, D, still at 2.
        if (current >= 0 && current < historySize - 1)
            history.resize(std::min(history.size(), current + 1));
        if (history.size() < historySize)
            ++current;
        else
            history.removeFirst();
        history.append(address);
        // The field picks an entry of its own during the reset, so the current one is put back
        // only afterwards.
        resetHistory();
        current = std::min(current, history.size() - 1);
        showCurrentEntry();
    }
};

// The field is made here and the actions only in init, so methods that run earlier can use the
// field but must expect null actions. The field stays disabled until a project opens.
GraphBrowserPanel::GraphBrowserPanel(const QByteArray& id) : Panel(id), d(std::make_unique<Impl>(this))
{
    setMinimumHeight(100);
    // A missing or nonsensical size would leave entries that the index
    // never reaches.
    d->historySize = std::max(1, applicationSetting("krel.settings.panel.graph_browser.history_size", 1).toInt());
    d->field = new QComboBox(this);
    d->field->setEditable(true);
    d->field->setEnabled(false);
    d->field->setMinimumWidth(100);
    d->field->setInsertPolicy(QComboBox::NoInsert);
    d->field->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    d->field->setProperty("styleClass", QStringLiteral("toolbar-address"));
    d->field->setModel(d.get());
}

// Hooks reached from here, such as addressCleared, run this class's own empty versions, because a
// call made during destruction does not reach a derived class.
GraphBrowserPanel::~GraphBrowserPanel()
{
    KrelCore* core = KrelCore::instance();
    if (core && Project::current() && d->recording)
        projectWillClose(Project::current());
    clearAddress();
    d->stopListening();
    d->pending.forget();
    d->removals.watch(nullptr);
    // projectWillClose has already cleared the library if it ran above; it can still be set when
    // there was no current project to close.
    if (d->library)
        d->library->removeEditListener(this);
    // The field's model is the private object: let go of it first.
    delete d->field;
    d->field = nullptr;
}

void GraphBrowserPanel::init()
{
    KrelCore* core = KrelCore::instance();
    if (core && core::selection()) {
        SelectionManager* selection = core::selection();
        connect(selection, &SelectionManager::nodeSelectionChanged, this, &GraphBrowserPanel::nodeSelectionChanged);
        connect(selection, &SelectionManager::temporarySelectionWillBegin, this,
                &GraphBrowserPanel::temporarySelectionWillBegin);
        connect(selection, &SelectionManager::temporarySelectionDidEnd, this,
                &GraphBrowserPanel::temporarySelectionDidEnd);
        connect(selection, &SelectionManager::temporarySelectionDidCancel, this,
                &GraphBrowserPanel::temporarySelectionDidCancel);
    }
    // The value stored under the panel's id tells whether the toolbar is hidden, and a panel
    // without one starts hidden. toggleAddressBar writes it.
    setToolbarIsHidden(applicationSetting(id(), true).toBool());
    if (d->field->lineEdit())
        connect(d->field->lineEdit(), &QLineEdit::editingFinished, this, &GraphBrowserPanel::addressFieldEdited);
    connect(d->field, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &GraphBrowserPanel::indexSelected);

    QToolBar* bar = toolbar();
    bar->setObjectName(QStringLiteral("graphBrowserToolbar"));
    auto* label = new QLabel(translateString("krel.core.panel.graph_browser.address"), bar);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setProperty("styleClass", QStringLiteral("toolbar-label"));
    bar->addWidget(label);
    bar->addWidget(d->field);
    auto makeAction = [this, bar](const char* id, int size) {
        const QByteArray key(id);
        auto* action = new QAction(createIcon(key, QSize(size, size)), translateString(key), this);
        bar->addAction(action);
        return action;
    };
    d->lock = makeAction("krel.core.panel.graph_browser.lock", 18);
    d->lock->setCheckable(true);
    d->lock->setChecked(false);
    // triggered comes from a click and not from setChecked, so setLockedToAddress can update the
    // action without being called again through it.
    connect(d->lock, &QAction::triggered, this, &GraphBrowserPanel::toggleLockedToAddress);
    d->back = makeAction("krel.core.panel.graph_browser.back", 12);
    connect(d->back, &QAction::triggered, this, &GraphBrowserPanel::backPress);
    d->up = makeAction("krel.core.panel.graph_browser.up", 12);
    connect(d->up, &QAction::triggered, this, &GraphBrowserPanel::upPress);
    d->forward = makeAction("krel.core.panel.graph_browser.forward", 12);
    connect(d->forward, &QAction::triggered, this, &GraphBrowserPanel::forwardPress);
    updateButtons();

    // A project may already be open when the panel is set up, so its opening is handled here
    // directly.
    if (core && Project::current())
        projectDidOpen(Project::current());
    Panel::init();
}

void GraphBrowserPanel::projectDidOpen(Project* project)
{
    d->field->setEnabled(true);
    d->recording = true;
    // A second call for the same library changes nothing, so the panel is not registered twice
    // with it.
    if (project && project->library() && d->library != project->library()) {
        if (d->library)
            d->library->removeEditListener(this);
        d->library = project->library();
        d->library->addEditListener(this);
    }
}

void GraphBrowserPanel::projectWillClose(Project*)
{
    if (d->library)
        d->library->removeEditListener(this);
    d->library = nullptr;
    // An empty history and a current of -1 make all three tests in updateButtons fail, which turns
    // back, forward and up off.
    d->history.clear();
    d->resetHistory();
    d->field->setEnabled(false);
    d->current = -1;
    d->recording = false;
    d->pending.forget();
    updateButtons();
    clearAddress();
}

// Recorded addresses belong to the graph being left, so the history starts anew, a wait for a
// cache ends and the removals watch moves to the new graph.
void GraphBrowserPanel::activeGraphChanged(Graph* graph, Graph*)
{
    d->pending.forget();
    d->removals.watch(graph);
    d->history.clear();
    d->resetHistory();
    d->field->setEnabled(false);
    d->current = -1;
    updateButtons();
    clearAddress();
    // The selection manager gives the graph its saved selection back when
    // it hears of the change, which may be before this panel does: follow
    // that selection now, or it stays shown everywhere but here.
    SelectionManager* selection = KrelCore::instance() ? core::selection() : nullptr;
    // A manager still on another graph would offer a node of that graph, so it is asked only once
    // both agree. The empty argument does no harm, as the handler ignores it and asks the manager
    // for the first node.
    if (graph && selection && selection->activeGraph() == graph)
        nodeSelectionChanged({});
}

void GraphBrowserPanel::receiveEvent(int code, void*, void*, void*)
{
    switch (code) {
    case ItemNameChanged: {
        const QSignalBlocker block(d->field);
        // currentAddress is empty while the field is blank, so a rename does not write a cleared
        // address back.
        d->field->setEditText(currentAddress().toHumanReadable());
        break;
    }
    // clearAddress also takes the listener off and nulls item and cache, so neither pointer
    // outlives its object here. The history keeps its entries.
    case CacheDeleted:
    case ItemWillBeDeleted:
    case LibraryItemRemoved:
        clearAddress();
        break;
    default:
        break;
    }
}

// This class turns each cache down, and nodeSelectionChanged and pendingCacheAdded show nothing
// without a yes. setAddress, upPress and indexSelected do not ask.
bool GraphBrowserPanel::acceptCache(NodeCache*)
{
    return false;
}

// Asked only by editLibraryItem, which shows the item and returns true on a yes.
bool GraphBrowserPanel::acceptItem(LibraryItem*)
{
    return false;
}

void GraphBrowserPanel::cacheSelected(NodeCache*) {}
void GraphBrowserPanel::itemSelected(LibraryItem*) {}
void GraphBrowserPanel::addressUpdated() {}
void GraphBrowserPanel::addressCleared() {}
void GraphBrowserPanel::noneSelected() {}

// The cache must not be null; callers check first. Showing the same cache again leaves its
// listener in place but still runs cacheSelected, after the history and the pointers are up to
// date.
void GraphBrowserPanel::showCache(NodeCache* cache)
{
    if (d->item)
        d->item->removeEventListener(this);
    d->item = nullptr;
    d->record(cache->address());
    if (d->cache != cache) {
        if (d->cache)
            d->cache->removeEventListener(this);
        d->cache = cache;
        cache->addEventListener(this, kGraphBrowserListenerKey);
    }
    cacheSelected(cache);
    updateButtons();
}

// The item must not be null. This mirrors showCache: the cache is let go first, and itemSelected
// runs once the item is set and its address recorded.
void GraphBrowserPanel::showItem(LibraryItem* item)
{
    if (d->cache)
        d->cache->removeEventListener(this);
    d->cache = nullptr;
    if (d->item != item) {
        if (d->item)
            d->item->removeEventListener(this);
        d->item = item;
        item->addEventListener(this, kGraphBrowserListenerKey);
    }
    d->record(item->address());
    itemSelected(item);
    updateButtons();
}

void GraphBrowserPanel::updateButtons()
{
    // Null until init has run. init calls this only after making all three actions, so testing one
    // of them is enough.
    if (!d->back)
        return;
    d->back->setEnabled(canGoBack());
    d->forward->setEnabled(canGoForward());
    d->up->setEnabled(canGoUp());
}

// Null is a normal answer, for instance without a core, a cache manager or an address, so callers
// have to check it.
static NodeCache* browserCacheForAddress(const GraphAddress& address)
{
    KrelCore* core = KrelCore::instance();
    if (!core || !core::cacheManager() || address.isEmpty())
        return nullptr;
    return core::cacheManager()->cacheForAddress(address);
}

// An address that is empty, does not resolve or has no cache yet leaves the panel as it was.
void GraphBrowserPanel::setAddress(const GraphAddress& address)
{
    if (address.isEmpty())
        return;
    bool ok = false;
    address.resolve(&ok);
    if (!ok)
        return;
    // The last step decides what is shown: a library item itself, or else the cache found for the
    // whole address.
    if (address.nodes().last().type == GraphAddress::LibraryItemType) {
        if (LibraryItem* item = address.toLibraryItem())
            showItem(item);
        return;
    }
    if (NodeCache* cache = browserCacheForAddress(address))
        showCache(cache);
}

// Blanks the panel but keeps the history and its index, so back and forward still work from there.
// addressCleared runs while item and cache are still set, noneSelected after both are null.
void GraphBrowserPanel::clearAddress()
{
    {
        const QSignalBlocker block(d->field);
        d->field->setEditText(QString());
    }
    updateButtons();
    addressCleared();
    d->stopListening();
    noneSelected();
}

// A blank field counts as no address even when the history has entries, since clearAddress leaves
// those in place.
GraphAddress GraphBrowserPanel::currentAddress() const
{
    if (d->field->currentText().isEmpty() || d->history.isEmpty() || d->current < 0
        || d->current >= d->history.size())
        return GraphAddress();
    return d->history.at(d->current);
}

QVector<GraphAddress> GraphBrowserPanel::addressHistory() const { return d->history; }
int GraphBrowserPanel::currentHistoryIndex() const { return d->current; }
int GraphBrowserPanel::historySize() const { return d->historySize; }
LibraryItem* GraphBrowserPanel::item() const { return d->item; }
NodeCache* GraphBrowserPanel::cache() const { return d->cache; }
Node* GraphBrowserPanel::node() const { return d->cache ? d->cache->node() : nullptr; }
bool GraphBrowserPanel::canGoBack() const { return d->current > 0; }
// Forward reaches only entries that exist: the capacity may exceed them.
bool GraphBrowserPanel::canGoForward() const { return d->current >= 0 && d->current < d->history.size() - 1; }
// An address of two steps has only the library item above its node, so up needs three: item, a, b
// leads to item, a.
bool GraphBrowserPanel::canGoUp() const { return !d->history.isEmpty() && d->history.last().size() >= 3; }

void GraphBrowserPanel::setLockedToAddress(bool locked)
{
    if (d->locked == locked)
        return;
    d->locked = locked;
    d->field->setStyleSheet(locked ? QStringLiteral("background-color:gray;")
                                   : QStringLiteral("background-color:transparent;"));
    if (d->lock) {
        const QSignalBlocker block(d->lock);
        d->lock->setChecked(locked);
    }
}

bool GraphBrowserPanel::isLockedToAddress() const { return d->locked; }
QComboBox* GraphBrowserPanel::addressField() const { return d->field; }
QAction* GraphBrowserPanel::backAction() const { return d->back; }
QAction* GraphBrowserPanel::forwardAction() const { return d->forward; }
QAction* GraphBrowserPanel::upAction() const { return d->up; }
QAction* GraphBrowserPanel::lockAction() const { return d->lock; }

void GraphBrowserPanel::toggleAddressBar()
{
    const bool hidden = toolbarIsHidden();
    setApplicationSetting(id(), !hidden);
    setToolbarIsHidden(!hidden);
}

void GraphBrowserPanel::toggleLockedToAddress()
{
    setLockedToAddress(!d->locked);
}

// At the first entry this asks for index -1, which indexSelected refuses with a warning;
// forwardPress is caught the same way past the end.
void GraphBrowserPanel::backPress()
{
    indexSelected(d->current - 1);
}

void GraphBrowserPanel::forwardPress()
{
    indexSelected(d->current + 1);
}

void GraphBrowserPanel::upPress()
{
    if (d->history.isEmpty())
        return;
    // This refers into the history, which record changes below, so it must not be read after that
    // call.
    const QVector<GraphAddress::AddressNode>& steps = d->history.last().nodes();
    GraphAddress parent;
    // Copies all steps but the last: three steps give a parent of two, and a single step gives an
    // empty one, which ends the method.
    for (int i = 0; i + 1 < steps.size(); ++i)
        parent.append(steps.at(i));
    if (parent.isEmpty())
        return;
    bool ok = false;
    parent.resolve(&ok);
    if (!ok)
        return;
    // Recorded before the cache is looked up, so the parent enters the history even if it has no
    // cache. If showCache then records the same address, it is found to be the last entry and not
    // added twice.
    d->record(parent);
    if (!d->recording)
        return;
    if (NodeCache* cache = browserCacheForAddress(parent))
        showCache(cache);
    else
        clearAddress();
}

void GraphBrowserPanel::nodeSelectionChanged(SelectionManager::SelectionData)
{
    KrelCore* core = KrelCore::instance();
    if (d->temporarySelection || !core || !core::selection())
        return;
    Node* first = core::selection()->firstNode();
    // With nothing selected, or while locked, the panel goes on showing what it had.
    if (!first || d->locked)
        return;
    NodeCache* root = core->cache();
    NodeCache* cache = root ? root->cacheForNode(first, true) : nullptr;
    if (!cache) {
        // Shown once its cache is made, unless the selection moves on.
        d->pending.wait(root, first->uniqueId());
        return;
    }
    d->pending.forget();
    if (acceptCache(cache))
        showCache(cache);
}

void GraphBrowserPanel::nodeWillBeRemoved(const QUuid& id)
{
    // The first element names a library item, which leaves by its own
    // events; the rest are nodes.
    const auto passesThrough = [&id](const GraphAddress& address) {
        const QVector<GraphAddress::AddressNode>& steps = address.nodes();
        // The lower bound keeps the start within the range: an address without steps begins at its
        // end and matches nothing.
        return std::any_of(steps.begin() + std::min(1, int(steps.size())), steps.end(),
                           [&id](const GraphAddress::AddressNode& step) { return step.id == id; });
    };
    // Most of the work below is a reset that reads the rows again, so it is skipped when no entry
    // is affected.
    if (std::none_of(d->history.begin(), d->history.end(), passesThrough))
        return;
    QVector<GraphAddress> kept;
    kept.reserve(d->history.size());
    int before = 0;
    bool currentGone = false;
    // before counts the dropped entries ahead of the current one, since each of them moves it one
    // place down.
    for (int i = 0; i < d->history.size(); ++i) {
        if (!passesThrough(d->history.at(i))) {
            kept.append(d->history.at(i));
            continue;
        }
        if (i < d->current)
            ++before;
        else if (i == d->current)
            currentGone = true;
    }
    d->history = kept;
    // A gone current entry hands over to the one before it, as back would.
    const int current = d->current - before - (currentGone ? 1 : 0);
    // With A, B, C, D and current 2, a node found in A and C leaves B, D; 2 less 1 for A and 1 for
    // C gives 0, which is B. If the current entry was the first, the result would be -1 and is
    // raised to 0 as long as entries remain.
    d->current = d->history.isEmpty() ? -1 : std::max(0, std::min(current, d->history.size() - 1));
    d->resetHistory();
    // The entry that was shown is gone, so the panel goes blank; current then only marks where
    // back and forward start.
    if (currentGone)
        clearAddress();
    else
        d->showCurrentEntry();
    updateButtons();
}

// id refers to the waiting listener's own field, which forget sets to null, so it must not be read
// after forget has been called.
void GraphBrowserPanel::pendingCacheAdded(const QUuid& id, NodeCache* added)
{
    KrelCore* core = KrelCore::instance();
    Node* first = core && core::selection() ? core::selection()->firstNode() : nullptr;
    if (!first || first->uniqueId() != id || d->locked || d->temporarySelection) {
        // Only a selection that has moved on ends the wait; a lock or a temporary selection skips
        // this cache and keeps waiting.
        if (!first || first->uniqueId() != id)
            d->pending.forget();
        return;
    }
    // Only the cache just made is searched: a pass that makes thousands of
    // caches announces each, and searching the whole tree every time cost
    // the square of their number.
    NodeCache* cache = added ? added->cacheForNode(first, true) : nullptr;
    // The new cache is not the one wanted and does not contain it, so the wait goes on.
    if (!cache)
        return;
    d->pending.forget();
    if (acceptCache(cache))
        showCache(cache);
}

bool GraphBrowserPanel::editLibraryItem(LibraryItem* item)
{
    if (!item || !acceptItem(item))
        return false;
    showItem(item);
    return true;
}

// A line edit reports the end of editing on Enter and again on losing focus, which setFocus can
// cause. Comparing with the current entry keeps such a repeat, or just leaving the field, from
// showing the address anew.
void GraphBrowserPanel::addressFieldEdited()
{
    const QString text = QString::fromLatin1(d->field->currentText().toLatin1());
    const GraphAddress address = GraphAddress::fromHumanReadable(text);
    setFocus();
    // A typed address that names something is shown; anything else leaves
    // the panel as it was.
    if (!address.isEmpty() && !(d->current >= 0 && d->current < d->history.size()
                                 && d->history.at(d->current) == address))
        setAddress(address);
}

// Serves the drop-down list as well as back and forward. An index outside the history is refused
// before current changes.
void GraphBrowserPanel::indexSelected(int index)
{
    if (!d->recording)
        return;
    if (index < 0) {
        qCWarning(lcGui).noquote() << QStringLiteral("index cannot be less than zero.");
        return;
    }
    if (index >= d->history.size()) {
        qCWarning(lcGui).noquote() << QStringLiteral("index cannot be larger than the stack.");
        return;
    }
    d->current = index;
    d->showCurrentEntry();
    // Moving through the history is not a new visit: nothing is recorded,
    // so the entries after this one stay for forward.
    NodeCache* cache = browserCacheForAddress(d->history.at(index));
    // current already points at the chosen entry, so with no cache to show the panel goes blank
    // but keeps its place in the history.
    if (!cache) {
        clearAddress();
        return;
    }
    if (d->item)
        d->item->removeEventListener(this);
    d->item = nullptr;
    if (d->cache != cache) {
        if (d->cache)
            d->cache->removeEventListener(this);
        d->cache = cache;
        cache->addEventListener(this, kGraphBrowserListenerKey);
    }
    cacheSelected(cache);
    updateButtons();
}

void GraphBrowserPanel::temporarySelectionWillBegin() { d->temporarySelection = true; }
// Neither the end nor the cancel looks at the selection; the panel follows it again from the next
// nodeSelectionChanged.
void GraphBrowserPanel::temporarySelectionDidEnd() { d->temporarySelection = false; }
void GraphBrowserPanel::temporarySelectionDidCancel() { d->temporarySelection = false; }

} // namespace krel
