#include "plugins/standard/plugin/library_edit_handler.h"

#include "studio/gui/krel_core.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/document/value_items.h"
#include "studio/gui/gui_manager.h"
#include "studio/gui/main_window.h"
#include "studio/widgets/color_selector_dialog.h"
#include "studio/widgets/gradient_dialog.h"
#include "studio/widgets/pattern_dialog.h"

#include <QPointer>
#include <QUuid>

namespace krel::standard {
namespace {

QWidget* mainWindow()
{
    KrelCore* core = KrelCore::instance();
    GuiManager* gui = core ? core->gui() : nullptr;
    return gui ? static_cast<QWidget*>(gui->windowAtIndex(0)) : nullptr;
}

// Items are not Qt objects: the write-back finds its item again through
// the project's library on each change, so that a dialog outliving its
// item (deleted, or its project closed) closes instead of writing into
// freed memory.
class ItemGuard
{
public:
    explicit ItemGuard(LibraryItem* item) : m_item(item), m_id(item->uniqueId())
    {
        if (Library* library = item->library())
            m_project = library->project();
    }

    LibraryItem* item() const
    {
        if (!m_project)
            return nullptr;
        Library* library = m_project->library();
        if (!library || library->findItemById(m_id) != m_item)
            return nullptr;
        return m_item;
    }

    Project* project() const { return m_project; }

private:
    LibraryItem* m_item;
    QUuid m_id;
    QPointer<Project> m_project;
};

template <class Item, class Dialog, class Value, class Emitted>
void openDialog(Item* item, const Value& value, void (Dialog::*changed)(Emitted),
                void (Item::*write)(const Value&))
{
    auto* dialog = new Dialog(value, mainWindow());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The editor does not block the application while it is open.
    dialog->setModal(false);
    const ItemGuard guard(item);
    if (Project* project = guard.project())
        QObject::connect(project, &QObject::destroyed, dialog, &QWidget::close);
    QObject::connect(
        dialog, changed, dialog,
        [guard, dialog, write](Emitted v) {
            auto* live = static_cast<Item*>(guard.item());
            if (!live) {
                dialog->close();
                return;
            }
            (live->*write)(v);
            // The value setters only tell the item's listeners; marking the
            // item counts the edit in the library, so the project asks to
            // be saved before an edited colour could be lost.
            live->markModified();
        },
        Qt::DirectConnection);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace

bool editLibraryItem(LibraryItem* item)
{
    if (!item)
        return false;
    const QByteArray type = item->type();
    if (type == PatternItem::TypeId) {
        auto* pattern = static_cast<PatternItem*>(item);
        openDialog(pattern, pattern->pattern(), &PatternDialog::selectionChanged, &PatternItem::setPattern);
        return true;
    }
    if (type == ColorItem::TypeId) {
        auto* color = static_cast<ColorItem*>(item);
        openDialog(color, color->color(), &ColorSelectorDialog::selectionChanged, &ColorItem::setColor);
        return true;
    }
    if (type == GradientItem::TypeId) {
        auto* gradient = static_cast<GradientItem*>(item);
        openDialog(gradient, gradient->gradient(), &GradientDialog::selectionChanged,
                   &GradientItem::setGradient);
        return true;
    }
    return false;
}

} // namespace krel::standard
