/*
 * Paints one library item, or a plus sign, in a frame and turns mouse presses into requests.
 * Picking, updating and adding are only signalled; deletion is carried out here, after a short
 * delay. The swatch listens to its item for as long as it holds the pointer, and forgetItem ends
 * both together. Item events lead to a repaint, and hovering changes the frame colour and shows a
 * hint.
 */
#include "studio/widgets/palette_swatch.h"

#include "studio/core/core.h"
#include "studio/core/help_manager.h"
#include "studio/core/settings.h"
#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/library_item.h"
#include "studio/document/project.h"
#include "studio/parameters/event_code.h"
#include "studio/widgets/library_item_picker.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QUuid>

namespace krel {

namespace {

QColor swatchAccentColor()
{
    if (Settings* settings = core::settings())
        return settings->accentColor();
    return QColor(0, 122, 255);
}

void showSwatchHint()
{
    HelpHint hint;
    hint.options = {
        HintOption(QStringLiteral("Select Swatch"), QList<HintOption::ActionCode>{HintOption::LeftClick}),
        HintOption(QStringLiteral("Delete Swatch"), QList<HintOption::ActionCode>{HintOption::Alt}),
        HintOption(QStringLiteral("Update Swatch"), QList<HintOption::ActionCode>{HintOption::Ctrl}),
    };
    if (core::help())
        core::help()->setHint(hint);
}

void clearSwatchHint()
{
    if (core::help())
        core::help()->clearHint();
}

} // namespace

PaletteSwatch::PaletteSwatch(LibraryItem* item, QSize size, QWidget* parent)
    : QWidget(parent), m_item(item), m_size(size)
{
    if (m_item) {
        m_item->addEventListener(this, QByteArrayLiteral("PaletteSwatch"));
        setToolTip(m_item->name());
    }
}

PaletteSwatch::~PaletteSwatch()
{
    forgetItem();
}

void PaletteSwatch::registerMetaTypes()
{
    // The static initialiser runs once, however many groups call this. Both spellings are
    // registered because queued connections look argument types up by name.
    static const bool registered = [] {
        qRegisterMetaType<LibraryItemPtr>("LibraryItemPtr");
        qRegisterMetaType<LibraryItemPtr>("krel::LibraryItemPtr");
        qRegisterMetaType<FolderItemPtr>("FolderItemPtr");
        qRegisterMetaType<FolderItemPtr>("krel::FolderItemPtr");
        return true;
    }();
    Q_UNUSED(registered)
}

void PaletteSwatch::setIsAddButton(bool add)
{
    m_isAddButton = add;
    update();
}

QSize PaletteSwatch::sizeHint() const
{
    return m_size;
}

void PaletteSwatch::forgetItem()
{
    // The check makes repeated calls harmless: an item event, an Alt press and the destructor can
    // each end up here.
    if (!m_item)
        return;
    m_item->removeEventListener(this);
    m_item = nullptr;
}

void PaletteSwatch::receiveEvent(int code, void*, void*, void*)
{
    switch (code) {
    case ItemWillBeDeleted:
        // The item still exists during this event, so the listener can be removed from it; later
        // the pointer would dangle.
        forgetItem();
        update();
        break;
    case ItemUpdated:
        update();
        break;
    default:
        break;
    }
}

void PaletteSwatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const QColor accent = swatchAccentColor();
    if (m_isAddButton) {
        const QColor color = m_hover ? accent : QColor(Qt::white);
        // At 28 by 28 the centre is 13. Both corners of such a rectangle are inclusive, so the
        // horizontal bar covers x 7 to 18 and y 11 to 14, which is 12 by 4 pixels.
        const int cx = (w - 1) / 2;
        const int cy = (h - 1) / 2;
        painter.fillRect(QRect(QPoint(cx - 6, cy - 2), QPoint(cx + 5, cy + 1)), color);
        painter.fillRect(QRect(QPoint(cx - 2, cy - 6), QPoint(cx + 1, cy + 5)), color);
    } else if (m_item) {
        // The item fills the size given at construction, while the frame below follows the
        // widget's actual size.
        m_item->paint(&painter, QRectF(0, 0, m_size.width(), m_size.height()));
    }
    QPen pen(m_hover ? accent : QColor(Qt::black), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on the outline, so insetting by one pixel keeps the whole
    // frame inside the widget.
    painter.drawRect(QRect(QPoint(1, 1), QPoint(w - 2, h - 2)));
}

void PaletteSwatch::enterEvent(QEvent* event)
{
    QWidget::enterEvent(event);
    m_hover = true;
    showSwatchHint();
    update();
}

void PaletteSwatch::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    clearSwatchHint();
    m_hover = false;
    update();
}

void PaletteSwatch::mousePressEvent(QMouseEvent* event)
{
    // QWidget's handler ignores the press, so it travels on to the parent. The test covers held
    // buttons, so a left press while the middle one is down goes the same way.
    if (event->buttons() & Qt::MiddleButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (m_isAddButton) {
        emit addItem();
        return;
    }
    if (!m_item)
        return;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Control is tested before Alt, so pressing both updates the item and does not delete it.
    if (modifiers & Qt::ControlModifier) {
        emit updateItem(m_item);
        return;
    }
    if (!(modifiers & Qt::AltModifier)) {
        emit selectItem(m_item);
        return;
    }
    // The deletion runs after the press has unwound, and only on an item
    // the open project's library still holds: in 50 ms the item may have
    // gone, or the project been closed, and the swatch itself rebuilt.
    const QUuid id = m_item->uniqueId();
    Project* project = Project::current();
    // An item outside the current project's library leaves the owner null, and the timer then does
    // nothing.
    QPointer<Project> owner = project && project->library() && m_item->library() == project->library() ? project
                                                                                                        : nullptr;
    // Letting go at once blanks the swatch and makes a second press during the delay a no-op.
    forgetItem();
    update();
    // The lambda captures the guarded project and the id, not the swatch, which may be destroyed
    // before the timer fires.
    QTimer::singleShot(50, [owner, id] {
        if (!owner || Project::current() != owner.data() || !owner->library())
            return;
        if (LibraryItem* item = owner->library()->findItemById(id))
            item->deleteItem();
    });
}

} // namespace krel
