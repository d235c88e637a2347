#include "studio/document/folder_item.h"

namespace krel {

const QByteArray FolderItem::TypeId = QByteArrayLiteral("krel.core.library.folder");

FolderItem::FolderItem() : FolderItem(QStringLiteral("folder"), TypeId) {}

FolderItem::FolderItem(const QString& name, const QByteArray& type) : LibraryItem(name, type) {}

void FolderItem::receiveEvent(int code, void* sender, void* a, void* b)
{
    Q_UNUSED(code)
    Q_UNUSED(sender)
    Q_UNUSED(a)
    Q_UNUSED(b)
}

} // namespace krel
