/*
 * Shows which library item an address parameter refers to and lets the user pick, clear or drop
 * one. Both update hooks end in metadataDidUpdate, which resolves the current address and sets the
 * buttons from it. Clearing writes through setValue, picking is handed to the parameter's pick
 * session, and drops go to the node-drop helper.
 */
#include "studio/parameter_views/library_item_parameter_view.h"

#include "studio/core/core.h"
#include "studio/document/library_item.h"
#include "studio/parameter_views/graph_address_parameter_view.h"
#include "studio/parameters/graph_address_parameter.h"
#include "studio/parameters/library_item_parameter.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QPushButton>

namespace krel {

struct LibraryItemParameterView::Impl
{
    QPushButton* pickerButton = nullptr;
    QPushButton* clearButton = nullptr;
    LibraryItemParameter* parameter = nullptr;
};

LibraryItemParameterView::LibraryItemParameterView(AbstractParameterModel* model, LibraryItemParameter* parameter,
                                                   int flags, QWidget* parent)
    : ParameterView(model, parameter, flags), d(std::make_unique<Impl>())
{
    Q_UNUSED(parent)
    d->parameter = parameter;
    // Fills in both button pointers. It has to come before the first valueDidUpdate, which uses
    // them unchecked.
    QHBoxLayout* layout =
        makeAddressPickerRow("krel.core.parameter.library_item.clear", d->pickerButton, d->clearButton);
    valueDidUpdate(value());
    setAcceptDrops(true);
    setLayout(layout);
    metadataDidUpdate();
    connect(d->pickerButton, &QPushButton::clicked, this, &LibraryItemParameterView::pickerButtonPressed);
    connect(d->clearButton, &QPushButton::clicked, this, &LibraryItemParameterView::clearButtonPressed);
}

LibraryItemParameterView::~LibraryItemParameterView() = default;

QPushButton* LibraryItemParameterView::pickerButton() const { return d->pickerButton; }
QPushButton* LibraryItemParameterView::clearButton() const { return d->clearButton; }

// The argument is not used: metadataDidUpdate reads value() itself, so one routine keeps name and
// buttons in agreement.
void LibraryItemParameterView::valueDidUpdate(const QVariant& value)
{
    Q_UNUSED(value)
    metadataDidUpdate();
}

void LibraryItemParameterView::metadataDidUpdate()
{
    d->pickerButton->setEnabled(!isReadOnly() && !isLocked());
    // An address that does not resolve to a library item is treated like an unset one: the text
    // reads "Empty" and the clear button is hidden.
    LibraryItem* item = addressFromVariant(value()).toLibraryItem();
    d->pickerButton->setText(item ? item->name() : QStringLiteral("Empty"));
    d->clearButton->setHidden(!item);
}

void LibraryItemParameterView::clearButtonPressed()
{
    // A default-constructed GraphAddress stands for no item.
    setValue(QVariant::fromValue(GraphAddress()));
}

void LibraryItemParameterView::pickerButtonPressed()
{
    if (d->parameter)
        d->parameter->startPickSession();
}

void LibraryItemParameterView::dragEnterEvent(QDragEnterEvent* event)
{
    if (isNodeDrag(event->mimeData()))
        event->acceptProposedAction();
}

// Qt asks again on each move, so the test made on entering is repeated here.
void LibraryItemParameterView::dragMoveEvent(QDragMoveEvent* event)
{
    if (isNodeDrag(event->mimeData()))
        event->acceptProposedAction();
}

// Entering changes nothing in the view, so there is nothing to restore.
void LibraryItemParameterView::dragLeaveEvent(QDragLeaveEvent* event)
{
    Q_UNUSED(event)
}

void LibraryItemParameterView::dropEvent(QDropEvent* event)
{
    storeDroppedNodes(this, event);
}

} // namespace krel
