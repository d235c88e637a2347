#pragma once
// The source pages of the "Pick Raster" dialog: the choice of source, the
// file browser with picture icons, and the library tree.
//
// Threading: GUI thread; the icon provider is also called from the file
// system model's gatherer thread, which keeps picture loading off the GUI
// thread.

#include "studio/widgets/fade_button.h"
#include "studio/widgets/raster_input_dialog.h"

#include <QDateTime>
#include <QFileIconProvider>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QModelIndex>
#include <QStringList>
#include <QThreadPool>

#include <mutex>

class QFileSystemModel;
class QLabel;
class QLineEdit;
class QTableView;
class QTreeView;

namespace krel {

class LibraryFilterModel;
class LibraryItemModel;

// A caption under an optional icon, on a fading button.
class SourceButton : public FadeButton
{
    Q_OBJECT
public:
    SourceButton(const QPixmap& icon, const QString& caption, QWidget* parent = nullptr);
    QString caption() const { return m_caption; }

private:
    QString m_caption;
};

// The pictures of raster files as their icons. Each file is loaded once per
// modification time, on a thread of the provider's own, so a folder of
// large photographs never stalls the GUI thread: until a picture is ready
// the file's usual icon stands in, and `iconLoaded` tells when it is.
class CustomIconProvider : public QObject, public QFileIconProvider
{
    Q_OBJECT
public:
    CustomIconProvider();
    ~CustomIconProvider() override;

    QIcon icon(const QFileInfo& info) const override;
    using QFileIconProvider::icon;
    // The picture icon when it is ready; null otherwise.
    QIcon readyIcon(const QFileInfo& info) const;

    // How many files were loaded to make icons.
    int loadCount() const;

    // The file's picture fitted into 48 by 48; null when no reader takes it.
    static QImage iconImage(const QString& path);

signals:
    void iconLoaded(const QString& path);

private:
    struct Entry {
        QDateTime modified;
        QIcon icon;
        bool ready = false;
    };
    void store(const QString& path, const QDateTime& modified, const QImage& image);

    QStringList m_extensions;
    // A lock the thread checker sees: the cache is shared by the GUI thread,
    // the file system model's gatherer thread and the loading threads.
    mutable std::mutex m_mutex;
    mutable QHash<QString, Entry> m_cache;
    mutable int m_loads = 0;
    QThreadPool* m_pool = nullptr;
};

class RasterSelectSourceWidget : public RasterInputPage
{
    Q_OBJECT
public:
    explicit RasterSelectSourceWidget(RasterInputDialog* dialog);

    SourceButton* fileButton() const { return m_file; }
    SourceButton* libraryButton() const { return m_library; }
    SourceButton* clipboardButton() const { return m_clipboard; }

    // The raster the clipboard holds: a raster record read through the
    // checked reader, or its image data; false when there is none.
    static bool rasterFromClipboard(Raster& raster);
    static bool clipboardHasRaster();

private:
    SourceButton* m_file = nullptr;
    SourceButton* m_library = nullptr;
    SourceButton* m_clipboard = nullptr;
};

class RasterFileSourceWidget : public RasterInputPage
{
    Q_OBJECT
public:
    explicit RasterFileSourceWidget(RasterInputDialog* dialog);
    ~RasterFileSourceWidget() override;

    QLineEdit* pathEdit() const { return m_path; }
    QTableView* view() const { return m_view; }
    QFileSystemModel* model() const { return m_model; }
    CustomIconProvider* iconProvider() const { return m_icons; }

    static QString startFolder();

public slots:
    void select(const QModelIndex& current, const QModelIndex& previous);
    void doubleClicked(const QModelIndex& index);
    void upDirectory();
    void homeDirectory();
    void projectDirectory();
    void gotoPath(const QString& path);
    void next() override;

private:
    QLineEdit* m_path = nullptr;
    QTableView* m_view = nullptr;
    QFileSystemModel* m_model = nullptr;
    CustomIconProvider* m_icons = nullptr;
};

class RasterLibrarySourceWidget : public RasterInputPage
{
    Q_OBJECT
public:
    explicit RasterLibrarySourceWidget(RasterInputDialog* dialog);
    ~RasterLibrarySourceWidget() override;

    QTreeView* view() const { return m_view; }
    LibraryFilterModel* filter() const { return m_filter; }

public slots:
    void select(const QModelIndex& current, const QModelIndex& previous);
    void doubleClicked(const QModelIndex& index);
    void next() override;

private:
    QTreeView* m_view = nullptr;
    LibraryItemModel* m_model = nullptr;
    LibraryFilterModel* m_filter = nullptr;
};

} // namespace krel
