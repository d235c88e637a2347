#pragma once
// A tool bar whose items come from the menu definitions under its id, and
// which can be locked or obscured under a shield like the docks.
//
// Scaffolding (least version): the id, the object name and the shield; the
// items, reloading and the project-driven enabling come with the menu
// definitions.

#include <QByteArray>
#include <QColor>
#include <QToolBar>

namespace krel {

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

    QByteArray id() const { return m_id; }
    void setIsLocked(bool locked);
    bool isLocked() const { return m_locked; }
    void setIsObscured(bool obscured);
    bool isObscured() const { return m_obscured; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateShield();

    QByteArray m_id;
    ToolbarShield* m_shield;
    bool m_locked = false;
    bool m_obscured = false;
};

} // namespace krel
