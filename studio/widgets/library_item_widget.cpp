/*
 * Shows a library item's name on a button and passes the user's choices to the owner through
 * libraryItemChanged. The buttons only report: picking or clearing leaves item() as it was until
 * the owner calls setItem, which stores the item and updates text and buttons through showItem.
 * Pickers are separate windows that delete themselves, so the field keeps just a guarded pointer
 * to the latest.
 */
#include "studio/widgets/library_item_widget.h"

#include "studio/core/core.h"
#include "studio/document/library.h"
#include "studio/document/library_item.h"
#include "studio/document/project.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

namespace krel {

struct LibraryItemWidget::Impl
{
    QVector<QByteArray> types;
    QVector<GraphAddress> blocked;
    // Guarded: a picker deletes itself when it closes.
    QPointer<LibraryItemPicker> picker;
    LibraryItem* item = nullptr;
    QPushButton* pickerButton = nullptr;
    QPushButton* editButton = nullptr;
    QPushButton* clearButton = nullptr;
};

LibraryItemWidget::LibraryItemWidget(LibraryItem* item, QVector<QByteArray> types, QVector<GraphAddress> blocked,
                                     QWidget* parent)
    : QWidget(parent), d(std::make_unique<Impl>())
{
    d->types = std::move(types);
    d->blocked = std::move(blocked);
    auto makeButton = [this](const QString& text) {
        auto* button = new QPushButton(text, this);
        button->setProperty("styleClass", QStringLiteral("parameterField"));
        button->setMinimumHeight(22);
        return button;
    };
    d->pickerButton = makeButton(QStringLiteral("No Item"));
    d->editButton = makeButton(QString());
    d->editButton->setIcon(QIcon(createPixmapIcon(QByteArrayLiteral("krel.core.parameter.library_item.edit"),
                                                  QSize(24, 24))));
    d->editButton->setMaximumWidth(30);
    d->editButton->hide();
    d->clearButton = makeButton(QString());
    d->clearButton->setIcon(QIcon(createPixmapIcon(QByteArrayLiteral("krel.core.parameter.library_item.clear"),
                                                   QSize(24, 24))));
    d->clearButton->setMaximumWidth(30);
    d->clearButton->hide();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->pickerButton);
    layout->addWidget(d->editButton);
    layout->addWidget(d->clearButton);

    // Also emits libraryItemChanged, but nobody can be connected to an object still being
    // constructed, so only the display changes.
    setItem(item);

    connect(d->pickerButton, &QPushButton::clicked, this, &LibraryItemWidget::pickerButtonPressed);
    connect(d->editButton, &QPushButton::clicked, this, &LibraryItemWidget::editButtonPressed);
    connect(d->clearButton, &QPushButton::clicked, this, &LibraryItemWidget::clearButtonPressed);
}

LibraryItemWidget::~LibraryItemWidget() = default;

void LibraryItemWidget::showItem(LibraryItem* item)
{
    d->item = item;
    if (item) {
        // The name is read once; a later rename of the item appears only when the text is set
        // again.
        d->pickerButton->setText(item->name());
        d->editButton->show();
        d->clearButton->show();
    } else {
        d->pickerButton->setText(QStringLiteral("No Item"));
        d->editButton->hide();
        d->clearButton->hide();
    }
}

void LibraryItemWidget::setItem(LibraryItem* item)
{
    showItem(item);
    // Emitted on every call, even for the item already shown, so a slot that answers with setItem
    // must not do so without a condition.
    emit libraryItemChanged(item);
}

void LibraryItemWidget::setItem(const QUuid& id)
{
    Project* project = Project::current();
    // With no open project or no library the result is null, and the field then shows "No Item".
    LibraryItem* item = project && project->library() ? project->library()->findItemById(id) : nullptr;
    setItem(item);
}

LibraryItem* LibraryItemWidget::item() const
{
    return d->item;
}

QPushButton* LibraryItemWidget::pickerButton() const
{
    return d->pickerButton;
}

QPushButton* LibraryItemWidget::editButton() const
{
    return d->editButton;
}

QPushButton* LibraryItemWidget::clearButton() const
{
    return d->clearButton;
}

LibraryItemPicker* LibraryItemWidget::pickerWindow() const
{
    // A closed picker is deleted from the event loop, so the pointer turns null shortly after
    // close() rather than during it.
    return d->picker.data();
}

void LibraryItemWidget::pickerButtonPressed()
{
    // No parent, so the picker is a window of its own and outlives this field if the field is
    // deleted; Qt then drops the connections below.
    auto* picker = new LibraryItemPicker(d->types, d->blocked, nullptr);
    // Only the newest picker is remembered, but earlier ones still open stay connected and can
    // still report a pick.
    d->picker = picker;
    picker->show();
    picker->resize(500, 600);
    connect(picker, &LibraryItemPicker::picked, this, &LibraryItemWidget::picked);
    connect(picker, &LibraryItemPicker::cancelled, this, &LibraryItemWidget::cancelled);
}

void LibraryItemWidget::picked(LibraryItemPtr item)
{
    // Set before the signal, so an owner that calls setItem from its slot has the last word on the
    // text. d->item is not touched here.
    d->pickerButton->setText(item ? item->name() : QStringLiteral("No Item"));
    emit libraryItemChanged(item);
    d->clearButton->show();
}

void LibraryItemWidget::cancelled()
{
    // A picker's cancel closes that picker, never one opened after it;
    // called directly it closes the picker opened last, if still open.
    if (LibraryItemPicker* picker = qobject_cast<LibraryItemPicker*>(sender())) {
        picker->close();
        return;
    }
    if (d->picker)
        d->picker->close();
}

void LibraryItemWidget::clearButtonPressed()
{
    // Neither the name shown nor item() changes here; both follow when the owner calls setItem
    // with null.
    emit libraryItemChanged(nullptr);
    d->clearButton->hide();
}

void LibraryItemWidget::editButtonPressed()
{
    // The button is hidden while there is no item, but the slot is public and can be called then
    // too.
    if (d->item)
        d->item->edit();
}

} // namespace krel
