#pragma once
// The view of a mask parameter: a row of icon buttons that switch the mask
// mode (custom, input, all, none, embedded), invert the mask, pick the
// components by hand in the viewport, pick a mask embedded in the input
// graphic, or put a mask-making node in front of the node.
//
// Hand-picking changes state outside the view: the active tool, the
// selection (a temporary selection), the obscuring of the panels and an
// open undo capture. Every way out of a picking (the tool's commit or
// cancel, the selection manager ending or cancelling the temporary
// selection, the button unchecked, the view destroyed) gives all of it back
// exactly once. Everything but the mode and invert buttons needs the model
// to be a node's cache.
//
// Undo: the mode and invert buttons write without an undo step; a committed
// picking (the custom mask and mode 0) is one undo step, a cancelled one
// leaves none.
//
// Threading: GUI thread only.

#include "studio/parameter_views/parameter_view.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QMenu;
class QPushButton;

namespace krel {

class MaskParameter;
class NodeCache;

class MaskParameterView : public ParameterView
{
    Q_OBJECT
public:
    MaskParameterView(AbstractParameterModel* model, MaskParameter* parameter, int flags,
                      QWidget* parent = nullptr);
    // A picking still under way is cancelled.
    ~MaskParameterView() override;

    void valueDidUpdate(const QVariant& value) override;
    void metadataDidUpdate() override;

    // The stored picked selection of the node becomes the custom mask.
    void commitViewportSelection();
    bool isPicking() const;

    QPushButton* viewportButton() const;
    QPushButton* allButton() const;
    QPushButton* noneButton() const;
    QPushButton* embeddedButton() const;
    QPushButton* inputButton() const;
    QPushButton* customButton() const;
    QPushButton* invertButton() const;
    QPushButton* createButton() const;

    // The embedded masks of the graphic arriving at the mask's port, as
    // the menu lists them; empty without a node cache model.
    QStringList embeddedMaskNames() const;

public slots:
    void viewportSelectionToggle(bool on);
    void clearMaskSelection();
    void invertMaskSelection(bool invert);
    void cancelTemporarySelection();
    void commitTemporarySelection();
    void openMenu();
    void openNameMenu();
    void selectAllPressed();
    void selectActivePressed();
    void selectCustomPressed();
    void selectNamePressed();
    void selectNonePressed();
    void addMaskGenerator(const QByteArray& type);

private:
    // The model as a node cache, or null.
    NodeCache* nodeCache() const;
    // Where the picking works: the model's cache, or a layer's render cache.
    NodeCache* workingCache() const;
    // Gives back what a picking took; `commit` stores the picked mask.
    void finishPicking(bool commit);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
