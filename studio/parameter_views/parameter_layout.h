#pragma once
// The parameter sheet: a vertical stack of parameter groups and other
// widgets under an id that keys the saved expansion state of its groups in
// the open project (see ParameterLayoutStateSaver).
//
// Threading: GUI thread only.

#include <QByteArray>
#include <QList>
#include <QWidget>

#include <memory>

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
    // Deletes every row, group and nested layout; the id stays.
    void clear();

    QByteArray id() const;
    void setId(const QByteArray& id);
    QList<ParameterViewGroup*> groups() const;

    // Store and restore which groups are expanded, through the open
    // project's saver; nothing without a project.
    void saveState();
    void restoreState();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
