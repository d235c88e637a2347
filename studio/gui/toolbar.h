#pragma once
// Tool bars whose items come from the menu definitions under their id,
// reloaded when the GUI is created and after every settings change,
// disabled while no project is open, and lockable under a shield like the
// docks.

#include <QByteArray>
#include <QColor>
#include <QToolBar>
#include <QWidget>

#include <memory>

namespace krel {

class CommandContainer;

// Covers a locked or obscured tool bar. It takes no presses itself, so a
// press lands on the tool bar and never on the items beneath.
class ToolbarShield : public QWidget
{
    Q_OBJECT
public:
    explicit ToolbarShield(QWidget* parent = nullptr);

    QColor tint() const { return m_tint; }
    void setTint(const QColor& tint);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_tint = QColor(0, 0, 0, 200);
};

class Toolbar : public QToolBar
{
    Q_OBJECT
public:
    explicit Toolbar(const QByteArray& id, QWidget* parent = nullptr);
    ~Toolbar() override;

    QByteArray id() const;
    void setId(const QByteArray& id);
    void setUseRootCommandContainer(bool use);
    CommandContainer* commands() const;

    void setIsLocked(bool locked);
    bool isLocked() const;
    void setIsObscured(bool obscured);
    bool isObscured() const;
    ToolbarShield* shield() const;

public slots:
    void reload();
    void lockToolbar();
    void unlockToolbar();

protected:
    virtual void beforeActionsLoaded() {}
    virtual void afterActionsLoaded() {}
    virtual bool canClearAction(QAction* action);
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateShield();

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
