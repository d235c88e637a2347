/*
 * Supplies the wizard pages that fetch a raster from a file, the library or the clipboard, each
 * ending in the dialog's `pushProcessPage()`. The first page pushes the file or library page, or
 * reads the clipboard directly. The file page lists a folder with small pictures of the rasters,
 * which an icon provider loads on its own thread pool and keeps in a cache guarded by a mutex.
 * When a picture is ready, a queued signal repaints the view and the delegate picks it up. Library
 * nodes have no raster yet, so they are rendered first and the page is pushed from a callback.
 */
#include "studio/widgets/raster_source_widgets.h"

#include "studio/core/core.h"
#include "studio/core/pool_task.h"
#include "studio/document/library_filter_model.h"
#include "studio/document/library_item_model.h"
#include "studio/document/project.h"
#include "studio/evaluation/graph_render_utils.h"
#include "studio/nodes/node_library_item.h"
#include "studio/plugins/plugin_factory.h"

#include <QApplication>
#include <QClipboard>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

namespace krel {

// ---- SourceButton -----------------------------------------------------------

SourceButton::SourceButton(const QPixmap& icon, const QString& caption, QWidget* parent)
    : FadeButton(parent), m_caption(caption)
{
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    // Without an icon only the caption is laid out, still centred by the two stretches.
    if (!icon.isNull()) {
        auto* picture = new QLabel(this);
        picture->setPixmap(icon);
        picture->setAlignment(Qt::AlignCenter);
        layout->addWidget(picture);
    }
    auto* text = new QLabel(caption, this);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    layout->addStretch();
}

// ---- CustomIconProvider -----------------------------------------------------

static QStringList rasterInputExtensionList()
{
    PluginFactory* plugins = PluginFactory::current();
    QStringList extensions = plugins ? plugins->rasterInputExtensions() : QStringList();
    // Lower case here matches the lowered suffix in `icon()`, so "PNG" and "png" count as the same
    // extension.
    for (QString& each : extensions)
        each = each.toLower();
    return extensions;
}

// The caller owns the result, which is null when there is no plugin factory or nothing was loaded.
// It runs on the GUI thread for a chosen file and on pool threads for the icons.
static Raster* loadRasterFile(const QString& path)
{
    PluginFactory* plugins = PluginFactory::current();
    if (!plugins)
        return nullptr;
    QFile file(path);
    Raster* raster = nullptr;
    plugins->loadRasterFromFile(&file, &raster);
    return raster;
}

CustomIconProvider::CustomIconProvider() : m_extensions(rasterInputExtensionList()), m_pool(new QThreadPool(this))
{
    // At most two files are read for icons at a time, however many rows ask; the others queue.
    m_pool->setMaxThreadCount(2);
}

CustomIconProvider::~CustomIconProvider()
{
    // Loads still queued are dropped; one under way finishes before the
    // cache it writes to goes.
    m_pool->clear();
    m_pool->waitForDone();
}

// Reads the whole raster and shrinks it into 48 by 48 with its proportions kept, so 1920 by 1080
// becomes 48 by 27. Any failure gives a null image, which `store()` records as a finished load
// without a picture.
QImage CustomIconProvider::iconImage(const QString& path)
{
    std::unique_ptr<Raster> raster(loadRasterFile(path));
    if (!raster || raster->isNull())
        return QImage();
    const QImage image = static_cast<const Raster&>(*raster).toQImage();
    if (image.isNull())
        return QImage();
    return image.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Looks in the cache only and never starts a load. The icon is null while a load is pending, after
// a failed one, and when the file has changed since.
QIcon CustomIconProvider::readyIcon(const QFileInfo& info) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_cache.constFind(info.absoluteFilePath());
    if (found != m_cache.constEnd() && found->ready && found->modified == info.lastModified())
        return found->icon;
    return QIcon();
}

// Answers at once and leaves the loading to the pool. Folders and files with other extensions get
// the standard icon. For a raster file the first request starts a load, and until that succeeds
// the generic file icon is returned.
QIcon CustomIconProvider::icon(const QFileInfo& info) const
{
    if (!info.isFile() || !m_extensions.contains(info.suffix().toLower()))
        return QFileIconProvider::icon(info);
    const QString path = info.absoluteFilePath();
    const QDateTime modified = info.lastModified();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_cache.constFind(path);
        // An entry for the same modification time means the load is pending, done or failed. None
        // of these starts another, so a broken file is not read again until it changes.
        if (found != m_cache.constEnd() && found->modified == modified) {
            if (found->ready && !found->icon.isNull())
                return found->icon;
            return QFileIconProvider::icon(QFileIconProvider::File);
        }
        // Marked before the load starts, so each file and modification is
        // loaded once however often the icon is asked for.
        m_cache.insert(path, Entry{modified, QIcon(), false});
    }
    auto* self = const_cast<CustomIconProvider*>(this);
    // The raw pointer stays valid because the destructor waits for running tasks before the
    // provider goes.
    startPoolTask(m_pool, [self, path, modified] { self->store(path, modified, iconImage(path)); });
    // The generic file icon: the icon of the file's type would look at the
    // file itself, once per file on the GUI thread.
    return QFileIconProvider::icon(QFileIconProvider::File);
}

void CustomIconProvider::store(const QString& path, const QDateTime& modified, const QImage& image)
{
    {
        // The lock ends with this block, so it is not held while the signal is queued.
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_loads;
        auto found = m_cache.find(path);
        // Drops a result that has gone stale. If the file is saved again during its load, `icon()`
        // replaces the entry with one for the new time, and the older picture no longer matches
        // it. The load still counts in `m_loads`.
        if (found == m_cache.end() || found->modified != modified)
            return;
        // Set even when the image is null, which marks the load as failed rather than pending.
        found->ready = true;
        found->icon = image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
    }
    // Told on the GUI thread; Qt copies the path into the queued call
    // itself, so nothing made here is freed there.
    QMetaObject::invokeMethod(this, "iconLoaded", Qt::QueuedConnection, Q_ARG(QString, path));
}

int CustomIconProvider::loadCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_loads;
}

// The file page's rows take the picture icons as they become ready.
class RasterFileIconDelegate : public QStyledItemDelegate
{
public:
    // Neither the model nor the provider is owned here, so both must outlive the delegate's use by
    // the view.
    RasterFileIconDelegate(QFileSystemModel* model, CustomIconProvider* icons, QObject* parent)
        : QStyledItemDelegate(parent), m_model(model), m_icons(icons)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base class fills in the model's own icon first; the code below then replaces it.
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() != 0)
            return;
        const QFileInfo info = m_model->fileInfo(index);
        // Asked each time the row is drawn, so a picture that became ready later appears on the
        // next repaint. The fallback call is what starts a missing load.
        QIcon picture = m_icons->readyIcon(info);
        if (picture.isNull())
            picture = m_icons->icon(info);
        if (!picture.isNull()) {
            option->icon = picture;
            // Without this flag the style leaves out the icon even though one is set.
            option->features |= QStyleOptionViewItem::HasDecoration;
        }
    }

private:
    QFileSystemModel* m_model;
    CustomIconProvider* m_icons;
};

// ---- RasterSelectSourceWidget -----------------------------------------------

static QImage clipboardImage(const QMimeData* data)
{
    if (!data || !data->hasImage())
        return QImage();
    return qvariant_cast<QImage>(data->imageData());
}

// Checks only that something suitable is offered and does not decode the program's own format, so
// `rasterFromClipboard()` can still refuse it.
bool RasterSelectSourceWidget::clipboardHasRaster()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data)
        return false;
    return data->hasFormat(QString::fromLatin1(Raster::RasterMime)) || !clipboardImage(data).isNull();
}

// The program's own format takes precedence over a plain image. When it is present but unreadable
// the call fails without trying the image, and `raster` keeps its earlier value.
bool RasterSelectSourceWidget::rasterFromClipboard(Raster& raster)
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data)
        return false;
    const QString mime = QString::fromLatin1(Raster::RasterMime);
    if (data->hasFormat(mime)) {
        // Outside bytes: only the checked record reader turns them into a
        // raster, and anything it does not read whole is refused.
        QDataStream in(data->data(mime));
        Raster read;
        in >> read;
        if (in.status() != QDataStream::Ok || read.isNull())
            return false;
        raster = read;
        return true;
    }
    const QImage image = clipboardImage(data);
    if (image.isNull())
        return false;
    raster = Raster(image, true);
    return !raster.isNull();
}

RasterSelectSourceWidget::RasterSelectSourceWidget(RasterInputDialog* dialog) : RasterInputPage(dialog)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);
    m_file = new SourceButton(createPixmapIcon("krel.core.folder", QSize()), QStringLiteral("File"), this);
    m_library = new SourceButton(createPixmapIcon("krel.core.library", QSize()), QStringLiteral("Library"), this);
    m_clipboard = new SourceButton(createPixmapIcon("krel.core.paste", QSize()), QStringLiteral("Clipboard"), this);
    for (SourceButton* button : {m_file, m_library, m_clipboard})
        layout->addWidget(button);
    // Looked up once, when the page is built; a later copy does not change the button.
    m_clipboard->setEnabled(clipboardHasRaster());
    connect(m_file, &FadeButton::clicked, this, [this] {
        if (this->dialog())
            this->dialog()->addPage(new RasterFileSourceWidget(this->dialog()));
    });
    connect(m_library, &FadeButton::clicked, this, [this] {
        if (this->dialog())
            this->dialog()->addPage(new RasterLibrarySourceWidget(this->dialog()));
    });
    connect(m_clipboard, &FadeButton::clicked, this, [this] {
        Raster raster;
        // The clipboard is read afresh, since its content may have changed after the button was
        // enabled.
        if (m_clipboard->isEnabled() && this->dialog() && rasterFromClipboard(raster))
            this->dialog()->pushProcessPage(raster);
    });
}

// ---- RasterFileSourceWidget -------------------------------------------------

static const char* const kRasterInputGroup = "app";
static const char* const kRasterInputKey = "rasterinputpath";

// Gives the folder of the last file loaded through this page, or the home folder when none is
// stored.
QString RasterFileSourceWidget::startFolder()
{
    QSettings settings;
    settings.beginGroup(QLatin1String(kRasterInputGroup));
    return settings.value(QLatin1String(kRasterInputKey), QDir::homePath()).toString();
}

RasterFileSourceWidget::RasterFileSourceWidget(RasterInputDialog* dialog) : RasterInputPage(dialog)
{
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_path = new QLineEdit(this);
    m_path->setReadOnly(true);
    auto* up = new QPushButton(QStringLiteral("Up"), this);
    auto* home = new QPushButton(QStringLiteral("Home"), this);
    auto* project = new QPushButton(QStringLiteral("Project"), this);
    top->addWidget(m_path);
    top->addWidget(up);
    top->addWidget(home);
    top->addWidget(project);
    layout->addLayout(top);
    m_view = new QTableView(this);
    layout->addWidget(m_view, 1);
    connect(up, &QPushButton::clicked, this, &RasterFileSourceWidget::upDirectory);
    connect(home, &QPushButton::clicked, this, &RasterFileSourceWidget::homeDirectory);
    connect(project, &QPushButton::clicked, this, &RasterFileSourceWidget::projectDirectory);

    // Made without a parent, so the destructor deletes it by hand after the model that uses it.
    m_icons = new CustomIconProvider;
    m_model = new QFileSystemModel(this);
    m_model->setIconProvider(m_icons);
    QStringList filters;
    // An extension "png" becomes the pattern "*.png". By default QFileSystemModel greys out the
    // files that do not match instead of hiding them.
    for (const QString& extension : rasterInputExtensionList())
        filters << QStringLiteral("*.") + extension;
    m_model->setNameFilters(filters);
    m_view->setModel(m_model);
    m_view->verticalHeader()->setDefaultSectionSize(48);
    m_view->verticalHeader()->hide();
    m_view->setIconSize(QSize(48, 48));
    m_view->setColumnWidth(0, 300);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setItemDelegateForColumn(0, new RasterFileIconDelegate(m_model, m_icons, m_view));
    // The signal's path is not used: the whole viewport is repainted and the delegate asks the
    // cache for each visible row.
    connect(m_icons, &CustomIconProvider::iconLoaded, m_view->viewport(), [this] { m_view->viewport()->update(); });
    // The view gets its selection model from `setModel()`, so this connection has to come after
    // it.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, &RasterFileSourceWidget::select);
    connect(m_view, &QTableView::doubleClicked, this, &RasterFileSourceWidget::doubleClicked);
    gotoPath(startFolder());
}

RasterFileSourceWidget::~RasterFileSourceWidget()
{
    // The model and the delegate still ask the provider while they go.
    m_view->setItemDelegateForColumn(0, nullptr);
    m_view->setModel(nullptr);
    // The model goes before the provider it points to. Deleting the provider then waits for any
    // load still running.
    delete m_model;
    delete m_icons;
}

void RasterFileSourceWidget::select(const QModelIndex& current, const QModelIndex&)
{
    // Next needs a file: a folder or an empty selection turns it off.
    if (dialog())
        dialog()->setAllowNext(current.isValid() && !m_model->isDir(current));
}

void RasterFileSourceWidget::doubleClicked(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    if (m_model->isDir(index)) {
        const QString path = m_model->filePath(index);
        m_view->setRootIndex(m_model->setRootPath(path));
        return;
    }
    // `next()` reads the view's current index, so the clicked file is made current first.
    m_view->setCurrentIndex(index);
    if (dialog())
        dialog()->next();
}

void RasterFileSourceWidget::upDirectory()
{
    QDir dir(m_model->rootPath());
    // At the top of the file system there is no parent and the view stays where it is.
    if (dir.cdUp())
        gotoPath(dir.absolutePath());
}

void RasterFileSourceWidget::homeDirectory()
{
    gotoPath(QDir::homePath());
}

void RasterFileSourceWidget::projectDirectory()
{
    Project* project = Project::current();
    // Without a project, or with one that has no path yet, the button does nothing.
    if (!project || project->path().isEmpty())
        return;
    gotoPath(QFileInfo(project->path()).absolutePath());
}

void RasterFileSourceWidget::gotoPath(const QString& path)
{
    m_path->setText(path);
    m_view->setRootIndex(m_model->setRootPath(path));
}

// Loads the chosen file again at full size, on the GUI thread, because the icon cache holds only
// small pictures. A file that does not load leaves the user on this page.
void RasterFileSourceWidget::next()
{
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid() || m_model->isDir(current))
        return;
    const QString path = m_model->filePath(current);
    std::unique_ptr<Raster> raster(loadRasterFile(path));
    if (!raster || raster->isNull())
        return;
    // The folder is stored only after a successful load, so a file that fails does not change
    // where the page opens next time.
    QSettings settings;
    settings.beginGroup(QLatin1String(kRasterInputGroup));
    settings.setValue(QLatin1String(kRasterInputKey), QFileInfo(path).path());
    settings.endGroup();
    if (dialog())
        dialog()->pushProcessPage(*raster);
}

// ---- RasterLibrarySourceWidget ----------------------------------------------

RasterLibrarySourceWidget::RasterLibrarySourceWidget(RasterInputDialog* dialog) : RasterInputPage(dialog)
{
    auto* layout = new QVBoxLayout(this);
    m_view = new QTreeView(this);
    layout->addWidget(m_view);
    m_model = new LibraryItemModel(LibraryItemModel::AllColumns, this);
    m_model->setIsEditable(false);
    m_filter = new LibraryFilterModel(this);
    // Limits the tree to the two item types that `next()` knows how to turn into a raster.
    m_filter->setLimitTypes({NodeLibraryItem::TypeId, InternalRasterItem::TypeId});
    m_filter->setSourceModel(m_model);
    m_view->setModel(m_filter);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSortingEnabled(true);
    m_view->setColumnWidth(0, 300);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, &RasterLibrarySourceWidget::select);
    // Connected to a single click, so one click on an item already moves on; Next does the same
    // for a row reached with the keys.
    connect(m_view, &QTreeView::clicked, this, &RasterLibrarySourceWidget::doubleClicked);
}

RasterLibrarySourceWidget::~RasterLibrarySourceWidget()
{
    // Detached first, so the view no longer works on the models while the page's children are
    // deleted.
    m_view->setModel(nullptr);
}

void RasterLibrarySourceWidget::select(const QModelIndex& current, const QModelIndex&)
{
    if (dialog())
        dialog()->setAllowNext(current.isValid());
}

void RasterLibrarySourceWidget::doubleClicked(const QModelIndex& index)
{
    if (index.isValid())
        m_view->setCurrentIndex(index);
    next();
}

// Takes one of two routes: an item that holds a raster goes to the processing page at once, while
// a node item is rendered and follows from the callback. Items with neither are ignored.
void RasterLibrarySourceWidget::next()
{
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid())
        return;
    // The view's indexes belong to the filter, while `itemForIndex()` is asked on the library
    // model, so the index is mapped first.
    const QModelIndex source = m_filter->mapToSource(current);
    if (!source.isValid())
        return;
    LibraryItem* item = m_model->itemForIndex(source);
    if (auto* raster = dynamic_cast<InternalRasterItem*>(item)) {
        if (raster->raster() && dialog())
            dialog()->pushProcessPage(*raster->raster());
        return;
    }
    auto* nodeItem = dynamic_cast<NodeLibraryItem*>(item);
    if (!nodeItem || !nodeItem->node())
        return;
    // The render may come back after the page or the dialog closed: then
    // it is dropped.
    QPointer<RasterLibrarySourceWidget> self(this);
    GraphRenderUtils renderer;
    renderer.rasterFromNode(nodeItem->node(), bounds_d(), [self](Raster* raster) {
        // Besides a closed page or a failed render, this drops results that come too late. After
        // two quick clicks the first result pushes the processing page; the second finds this page
        // no longer current and does not push another.
        if (!self || !raster || !self->dialog() || self->dialog()->currentPage() != self.data())
            return;
        self->dialog()->pushProcessPage(*raster);
    });
}

} // namespace krel
