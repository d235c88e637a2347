#pragma once
// A folder of colours kept as a palette.
//
// Scaffolding: only the construction exists; the palette's colours and its
// files come with the palette widgets.

#include "studio/document/folder_item.h"

namespace krel {

class PaletteItem : public FolderItem
{
public:
    static const QByteArray TypeId;
    PaletteItem();
};

} // namespace krel
