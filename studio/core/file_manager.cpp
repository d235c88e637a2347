#include "studio/core/file_manager.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace krel {

FileManager::FileManager(KrelCore* core) : QObject(nullptr)
{
    Q_UNUSED(core)
}

FileManager::~FileManager() = default;

QUrl FileManager::folderUrlFor(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return QUrl();
    return QUrl::fromLocalFile(QFileInfo(canonical).absolutePath());
}

void FileManager::showInFileSystem(const QString& path)
{
    const QUrl folder = folderUrlFor(path);
    if (folder.isValid())
        QDesktopServices::openUrl(folder);
}

} // namespace krel
