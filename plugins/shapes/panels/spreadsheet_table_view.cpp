/*
 * Shows the selected components of a node as selected rows. A change for the kind of component the
 * model lists clears the rows and selects those in the render node's mask; other kinds are
 * ignored, as is a view without such a model. A row selection made in the view itself ends in a
 * repaint.
 */
#include "plugins/shapes/panels/spreadsheet_table_view.h"

#include "plugins/shapes/panels/base_spreadsheet_model.h"

#include "studio/gui/krel_core.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/layer.h"

#include "kernel/graphic/graphic_mask.h"
#include "studio/core/core.h"

#include <QItemSelectionModel>

namespace krel::shapes {

SpreadsheetTableView::SpreadsheetTableView(QWidget* parent) : QTableView(parent)
{
    setSelectionMode(QAbstractItemView::MultiSelection);
    if (SelectionManager* manager = core::selection())
        connect(manager, &SelectionManager::componentSelectionChanged, this,
                &SpreadsheetTableView::componentSelectionChanged);
}

SpreadsheetTableView::~SpreadsheetTableView() = default;

void SpreadsheetTableView::updateNode() { clearSelection(); }

void SpreadsheetTableView::componentSelectionChanged(Component kind)
{
    auto* table = dynamic_cast<BaseSpreadsheetModel*>(model());
    // The panel also calls this slot directly with the model's own kind, to choose the rows again
    // after another node is listed.
    if (!table || kind != table->component())
        return;
    clearSelection();
    SelectionManager* manager = core::selection();
    Node* render = manager ? Layer::getRenderNode(manager->firstNode(), 0) : nullptr;
    if (render) {
        // Only the first graphic's entry of the mask is shown.
        const GraphicMask& mask = manager->retrieveComponentSelection(render, table->component());
        // The call of front() below needs at least one entry, so the list is tested as well as the
        // mask's own answer.
        if (mask.hasSelection() && !mask.masks.empty() && selectionModel()) {
            const std::vector<unsigned int> rows = mask.masks.front().toVector(unsigned(table->rowCount()));
            for (unsigned int row : rows)
                selectionModel()->select(table->index(int(row), 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    viewport()->update();
}

void SpreadsheetTableView::mousePressEvent(QMouseEvent* event)
{
    // In MultiSelection a click toggles a row and leaves the others chosen; clearing first makes
    // each press start afresh.
    clearSelection();
    QTableView::mousePressEvent(event);
}

void SpreadsheetTableView::selectionChanged(const QItemSelection&, const QItemSelection&)
{
    // Deliberately not handed on: the rows chosen here change nothing else.
    // The view only repaints so that the chosen rows show.
    viewport()->update();
}

} // namespace krel::shapes
