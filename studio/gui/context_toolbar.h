#pragma once
// The tool bar that follows the user's context: a button with the menu of
// the open graph sessions, the breadcrumb of the active graph address, and
// a quick tool bar whose commands change with the selection mode, swapped
// with a short fade.

#include "kernel/geometry/component.h"
#include "studio/gui/toolbar.h"
#include "studio/parameters/graph_address.h"

#include <memory>

class QPushButton;

namespace krel {

class GraphAddressNavigatorWidget;

class ContextToolbar : public Toolbar
{
    Q_OBJECT
public:
    explicit ContextToolbar(QWidget* parent = nullptr);
    ~ContextToolbar() override;

    QPushButton* sessionButton() const;
    GraphAddressNavigatorWidget* navigator() const;
    Toolbar* quickToolbar() const;

    // The quick tool bar of a selection mode; the layer bar for every mode
    // without one of its own.
    static QByteArray quickToolbarId(Component mode);

public slots:
    void backPress();
    void upPress();
    void forwardPress();
    void sessionPress();
    void componentTypeChanged(krel::Component mode);
    void activeAddressChanged(const krel::GraphAddress& address, const krel::GraphAddress& previous);
    void addressChanged(const krel::GraphAddress& address);

private:
    void changeContext(const QByteArray& id);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
