/*
 * Shows the matching children of one folder as swatches and stays registered as that folder's
 * listener while it is shown. Changes of folder all pass through setFolder, which moves the
 * registration and rebuilds the swatches; the folder's own events lead to the same rebuild. The
 * title menu ends in chooseFolder or createFolder, which set the folder first and then emit
 * folderChanged. Menus and prompts let other code run before they answer, so the strip and the
 * project are checked again afterwards.
 */
#include "studio/widgets/mini_palette.h"
#include "studio/core/core.h"
#include "studio/core/project_events.h"

#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/library_item.h"
#include "studio/document/project.h"
#include "studio/parameters/event_code.h"
#include "studio/widgets/flow_layout.h"

#include <QAction>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

namespace krel {

namespace {

// Child moves are announced with this code by folders that reorder.
constexpr int kChildMoved = 122;

} // namespace

void retireSwatches(FlowLayout* layout)
{
    if (!layout)
        return;
    // takeAt hands the layout item over to the caller, hence the delete below; deleting the item
    // does not delete its widget, which is retired separately.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            if (auto* swatch = qobject_cast<PaletteSwatch*>(widget))
                swatch->forgetItem();
            // Leaving the layout does not hide a widget: until its deferred deletion it would stay
            // visible as a child of the strip.
            widget->hide();
            // Cuts the connections from the widget's signals, so a swatch awaiting deletion can no
            // longer send requests through the strip.
            widget->disconnect();
            widget->deleteLater();
        }
        delete item;
    }
}

// The folder is borrowed, and the strip must be registered as its listener exactly while the
// pointer is set. The title and the layouts belong to the widget through Qt's parent ownership.
struct MiniPalette::Impl {
    QVBoxLayout* mainLayout = nullptr;
    FolderItem* folder = nullptr;
    QPushButton* title = nullptr;
    FlowLayout* swatches = nullptr;
    QByteArray type;
};

void MiniPalette::promptText(const QString& title, const QString& text, std::function<void(QString)> callback)
{
    core::promptText(title, text, std::move(callback), nullptr);
}

MiniPalette::MiniPalette(FolderItem* folder, const QByteArray& type, QWidget* parent)
    : QWidget(parent), d(new Impl)
{
    PaletteSwatch::registerMetaTypes();
    // Must be set before setFolder runs below, because the rebuild filters children by it.
    d->type = type;
    d->mainLayout = new QVBoxLayout(this);
    d->mainLayout->setContentsMargins(0, 0, 0, 0);
    auto* titleRow = new QHBoxLayout();
    titleRow->setContentsMargins(0, 0, 0, 0);
    d->title = new QPushButton(this);
    d->title->setStyleSheet(QStringLiteral("border:0px;font-weight:bold;"));
    d->title->setIcon(QIcon(QStringLiteral(":/resources/icons/dropdown-arrows.png")));
    // Right-to-left layout puts the arrow icon to the right of the text.
    d->title->setLayoutDirection(Qt::RightToLeft);
    connect(d->title, &QPushButton::clicked, this, &MiniPalette::titleClicked);
    titleRow->addWidget(d->title);
    titleRow->addStretch();
    d->mainLayout->addLayout(titleRow);
    d->swatches = new FlowLayout(0, 0, 0);
    d->mainLayout->addLayout(d->swatches);
    setMinimumSize(100, 24);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // A closing project destroys its library without telling each item:
    // the strip lets go of the folder while it still exists.
    if (ProjectEvents* events = ProjectEvents::current())
        connect(events, &ProjectEvents::projectWillClose, this, &MiniPalette::projectWillClose);
    // Comes last: it writes to the title and fills the swatch layout, so both must exist.
    setFolder(folder);
}

// The listener is removed so that the folder does not call a destroyed strip. The private data
// goes last, since the steps before it read it; the child widgets follow in the QWidget
// destructor.
MiniPalette::~MiniPalette()
{
    retireSwatches(d->swatches);
    if (d->folder)
        d->folder->removeEventListener(this);
    delete d;
}

FolderItem* MiniPalette::folder() const { return d->folder; }
QByteArray MiniPalette::itemType() const { return d->type; }
QPushButton* MiniPalette::titleButton() const { return d->title; }
FlowLayout* MiniPalette::swatchLayout() const { return d->swatches; }

// The old folder is released before the pointer changes. Passing the folder already shown removes
// and adds the listener again and rebuilds. Nothing here emits folderChanged; callers that want
// the change announced do so themselves.
void MiniPalette::setFolder(FolderItem* folder)
{
    if (d->folder)
        d->folder->removeEventListener(this);
    d->folder = folder;
    if (folder) {
        d->title->setText(folder->name());
        d->title->show();
        folder->addEventListener(this, QByteArrayLiteral("Mini Palette"));
    } else {
        d->title->hide();
    }
    rebuildSwatches();
}

void MiniPalette::projectWillClose(Project* project)
{
    // The root folder is the library's own and names no library.
    Library* library = project ? project->library() : nullptr;
    // A strip showing a folder of some other library is left alone.
    if (d->folder && library && (d->folder->library() == library || d->folder == library->rootFolder()))
        setFolder(nullptr);
}

// Each listed change rebuilds the whole strip instead of patching single swatches. When the folder
// is about to go, the pointer is dropped, so that no later rebuild or destructor reaches for it.
void MiniPalette::receiveEvent(int code, void*, void*, void*)
{
    switch (code) {
    case ChildAdded:
    case ChildRemoved:
    case kChildMoved:
    case DescendantAdded:
    case DescendantRemoved:
        rebuildSwatches();
        break;
    case ItemWillBeDeleted:
        setFolder(nullptr);
        break;
    default:
        break;
    }
}

// Starts from scratch each time. Only direct children whose type equals the strip's become
// swatches, and an add button follows them: three colours and one gradient in a colour strip give
// four swatches. Without a folder the layout stays empty, yet resized is still emitted so the
// owner can adjust.
void MiniPalette::rebuildSwatches()
{
    retireSwatches(d->swatches);
    if (d->folder) {
        for (LibraryItem* child : d->folder->children()) {
            if (child->type() != d->type)
                continue;
            auto* swatch = new PaletteSwatch(child, QSize(28, 28), this);
            connect(swatch, &PaletteSwatch::selectItem, this, &MiniPalette::selectItem);
            connect(swatch, &PaletteSwatch::updateItem, this, &MiniPalette::updateSwatch);
            connect(swatch, &PaletteSwatch::addItem, this, &MiniPalette::addItemClicked);
            d->swatches->addWidget(swatch);
        }
        auto* add = new PaletteSwatch(nullptr, QSize(28, 28), this);
        add->setIsAddButton(true);
        connect(add, &PaletteSwatch::addItem, this, &MiniPalette::addItemClicked);
        d->swatches->addWidget(add);
    }
    updateGeometry();
    update();
    emit resized();
}

void MiniPalette::addItemClicked()
{
    emit addItem(d->folder);
}

FolderItem* MiniPalette::folderById(Library* library, const QUuid& id)
{
    LibraryItem* item = library ? library->findItemById(id) : nullptr;
    // The cast relies on the isFolder check before it; a null library, an unknown id and an item
    // that is no folder all give null.
    return item && item->isFolder() ? static_cast<FolderItem*>(item) : nullptr;
}

void MiniPalette::addFolderEntries(QMenu* menu) const
{
    Project* project = Project::current();
    Library* library = project ? project->library() : nullptr;
    if (!library || !menu)
        return;
    for (LibraryItem* item : library->findItemsByType(FolderItem::TypeId)) {
        auto* folder = static_cast<FolderItem*>(item);
        if (!folder->containsType(d->type))
            continue;
        QAction* action = menu->addAction(folder->name());
        action->setCheckable(true);
        action->setChecked(folder == d->folder);
        // The entry carries the id and not the pointer, because the folder may be deleted while
        // the menu is open; chooseFolder looks the id up anew.
        action->setData(folder->uniqueId());
    }
}

void MiniPalette::chooseFolder(const QUuid& id)
{
    Project* project = Project::current();
    // The folder is set before the signal, so a receiver that asks for folder() gets the new one.
    // Without a project the result is null and the strip empties.
    setFolder(folderById(project ? project->library() : nullptr, id));
    emit folderChanged();
}

void MiniPalette::createFolder()
{
    // The prompt answers later; by then the strip (and its owner) or the
    // project may be gone, and then the answer changes nothing.
    QPointer<MiniPalette> self(this);
    QPointer<Project> owner(Project::current());
    if (!owner)
        return;
    promptText(QStringLiteral("New Palette"), QStringLiteral("Palette"), [self, owner](QString name) {
        // Comparing with the current project matters as well: if another project was opened
        // meanwhile, the old one may still exist but must not gain a folder.
        if (!self || !owner || Project::current() != owner.data() || !owner->library())
            return;
        auto* folder = new FolderItem(name, FolderItem::TypeId);
        owner->library()->addItem(folder, nullptr);
        self->setFolder(folder);
        emit self->folderChanged();
    });
}

void MiniPalette::titleClicked()
{
    QMenu menu;
    addFolderEntries(&menu);
    menu.addSeparator();
    QAction* create = menu.addAction(QStringLiteral("Create New Palette"));
    emit menuOpened();
    QPointer<MiniPalette> self(this);
    QPointer<Project> project(Project::current());
    // exec runs a nested event loop, in which the strip may be destroyed; after that no member may
    // be touched, so menuClosed is not emitted either.
    QAction* chosen = menu.exec(d->title->mapToGlobal(QPoint(0, d->title->height())));
    if (!self)
        return;
    // A dismissed menu gives null and changes nothing. An id is looked up only if the project is
    // still the one the menu was built from.
    if (chosen && chosen == create)
        createFolder();
    else if (chosen && chosen->data().isValid() && project && Project::current() == project.data())
        chooseFolder(chosen->data().toUuid());
    // For an existing folder this follows folderChanged; for a new one it may come earlier, as the
    // name prompt can answer later.
    emit menuClosed();
}

} // namespace krel
