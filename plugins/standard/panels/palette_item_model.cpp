/*
 * Presents a palette's children to Qt's views as a flat table of three columns. The palette holds
 * the rows; the model keeps just a pointer to it and answers queries by asking for the child at a
 * row. Events from the palette arrive in receiveEvent, which for a changed child goes back through
 * setPalette, so one reset path serves both a new palette and a reload.
 */
#include "plugins/standard/panels/palette_item_model.h"

#include "studio/parameters/event_code.h"
#include "studio/widgets/palette_item.h"

namespace krel::standard {

namespace {

const QByteArray kPaletteItemModelListenerKey = QByteArrayLiteral("PaletteItemModel");
// Folders announce a child that moved to its sorted row under this code.
constexpr int kChildMoved = 122;

} // namespace

PaletteItemModel::PaletteItemModel(PaletteItem* palette)
{
    setPalette(palette);
}

PaletteItemModel::~PaletteItemModel()
{
    if (m_palette)
        m_palette->removeEventListener(this);
}

void PaletteItemModel::setPalette(PaletteItem* palette)
{
    // The old registration goes first even when the same palette is passed again, so each add
    // stays paired with one remove.
    if (m_palette)
        m_palette->removeEventListener(this);
    beginResetModel();
    m_palette = palette;
    if (m_palette)
        m_palette->addEventListener(this, kPaletteItemModelListenerKey);
    endResetModel();
}

LibraryItem* PaletteItemModel::itemForIndex(const QModelIndex& index) const
{
    if (!m_palette || !index.isValid())
        return nullptr;
    return m_palette->childAtIndex(index.row());
}

QModelIndex PaletteItemModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || !m_palette || column < 0 || column >= 3)
        return QModelIndex();
    // The index carries the child's pointer, but itemForIndex looks up by row: an index kept
    // across a change yields whatever sits at that row now.
    LibraryItem* item = m_palette->childAtIndex(row);
    return item ? createIndex(row, column, item) : QModelIndex();
}

QModelIndex PaletteItemModel::parent(const QModelIndex&) const
{
    return QModelIndex();
}

int PaletteItemModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_palette)
        return 0;
    return m_palette->size();
}

int PaletteItemModel::columnCount(const QModelIndex&) const
{
    return 3;
}

QVariant PaletteItemModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    LibraryItem* item = itemForIndex(index);
    if (!item)
        return QVariant();
    // Column 0 matches neither test and ends in an empty value, because its swatch is painted and
    // not read as text.
    if (index.column() == 1)
        return item->name();
    if (index.column() == 2)
        return item->typeName();
    return QVariant();
}

QVariant PaletteItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractItemModel::headerData(section, orientation, role);
    switch (section) {
    case 0: return QStringLiteral("Swatch");
    case 1: return QStringLiteral("Name");
    case 2: return QStringLiteral("Type");
    default: return QVariant();
    }
}

Qt::ItemFlags PaletteItemModel::flags(const QModelIndex& index) const
{
    // The invalid index stands for the space outside the rows; without this flag nothing could be
    // dropped there, or on an empty palette.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return QAbstractItemModel::flags(index) | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

void PaletteItemModel::receiveEvent(int code, void* sender, void* a, void* b)
{
    Q_UNUSED(sender)
    Q_UNUSED(a)
    Q_UNUSED(b)
    switch (code) {
    case ItemUpdated:
    case ChildAdded:
    case ChildRemoved:
    case kChildMoved:
        // Passing the current palette resets the whole model, which also clears the selection and
        // current index of attached views.
        setPalette(m_palette);
        break;
    case ItemWillBeDeleted:
        // The palette is going: nothing may reach it afterwards, not even
        // to stop listening.
        if (m_palette) {
            m_palette->removeEventListener(this);
            beginResetModel();
            // Cleared between the begin and end of the reset, so views read zero rows next and the
            // destructor skips the palette.
            m_palette = nullptr;
            endResetModel();
        }
        break;
    default:
        break;
    }
}

} // namespace krel::standard
