#pragma once
// The parameter sheet: a vertical stack of parameter groups and other
// widgets under an id that keys the saved expansion state of its groups.
//
// Scaffolding: groups and widgets are stacked; saving and restoring the
// expansion state and clearing come with the parameter views.
//
// Threading: GUI thread only.

#include <QByteArray>
#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace krel {

class ParameterViewGroup;

class ParameterLayout : public QWidget
{
    Q_OBJECT
public:
    explicit ParameterLayout(const QByteArray& id, QWidget* parent = nullptr);
    ~ParameterLayout() override;

    // The sheet takes the widget over; a group is also listed in groups().
    void addWidget(QWidget* widget);
    void addGroup(ParameterViewGroup* group);
    // Keeps the rows at the top once everything is in.
    void endLayout();

    QByteArray id() const { return m_id; }
    void setId(const QByteArray& id) { m_id = id; }
    QList<ParameterViewGroup*> groups() const { return m_groups; }

private:
    QByteArray m_id;
    QList<ParameterViewGroup*> m_groups;
    QVBoxLayout* m_layout = nullptr;
};

} // namespace krel
