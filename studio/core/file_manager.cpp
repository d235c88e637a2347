/*
 * Turns a file path into the URL of its folder and has the desktop open it.
 */
#include "studio/core/file_manager.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace krel {

FileManager::FileManager() : QObject(nullptr) {}

FileManager::~FileManager() = default;

QUrl FileManager::folderUrlFor(const QString& path)
{
    // Symbolic links are resolved first, so a link leads to its target's folder.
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
