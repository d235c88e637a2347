#pragma once
// The parameter editor's mode for a palette of the library: a table of the
// palette's colours, gradients and patterns with their swatches, under a
// tool bar that adds items, exports the palette to a palette file, renames
// the selected item and deletes the selected items. Clicking a swatch opens
// that item for editing.
//
// Threading: GUI thread only.

#include "plugins/standard/panels/abstract_editor_mode.h"
#include "plugins/standard/panels/listened_subject.h"

#include "kernel/paint/gradient.h"
#include "kernel/paint/pattern.h"
#include "kernel/raster/color.h"
#include "kernel/raster/raster.h"

#include <QItemSelection>
#include <QModelIndex>

#include <functional>
#include <memory>

class QAction;
class QScrollArea;
class QTableView;
class QToolBar;

namespace krel {
class LibraryItem;
class PaletteItem;
} // namespace krel

namespace krel::standard {

class PaletteItemModel;

class PaletteEditorMode : public AbstractEditorMode
{
    Q_OBJECT
public:
    static const QByteArray IdType;

    // Asks for the path to save to: (parent, caption, start folder, filter);
    // an empty answer cancels.
    using SavePathChooser =
        std::function<QString(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)>;
    // The platform's save dialog unless another chooser is installed (tests
    // answer it); null restores the dialog.
    static void installSavePathChooser(SavePathChooser chooser);

    PaletteEditorMode(ParameterEditor* editor, QWidget* parent);
    ~PaletteEditorMode() override;

    QByteArray modeType() const override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    void detachFromEditor() override;

    void setPaletteItem(PaletteItem* palette);

    PaletteItem* paletteItem() const { return m_palette; }
    QToolBar* toolBar() const { return m_toolbar; }
    QScrollArea* scrollArea() const { return m_scrollArea; }
    QTableView* table() const { return m_table; }
    QAction* deleteAction() const { return m_delete; }
    int currentRow() const { return m_currentRow; }

public slots:
    void createColor();
    void createGradient();
    void createPattern();
    void createPatternRaster(const krel::Raster& raster);
    void savePalette();
    void renameRow();
    void removeSelectedColor();
    void clickedCell(const QModelIndex& index);
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void setColor(const krel::Color& color);
    void setGradient(const krel::Gradient& gradient);
    void setPattern(const krel::Pattern& pattern);

private:
    void updateDeleteAction();
    // The palette's item at the current row, null when there is none.
    LibraryItem* currentItem() const;

    QToolBar* m_toolbar = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    ListenedSubject<PaletteItem> m_palette;
    std::unique_ptr<PaletteItemModel> m_model;
    QAction* m_delete = nullptr;
    QTableView* m_table = nullptr;
    int m_currentRow = -1;
};

} // namespace krel::standard
