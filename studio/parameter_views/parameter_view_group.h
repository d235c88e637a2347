#pragma once
// A titled, collapsible block of parameter rows on a parameter model.
//
// Scaffolding: the group remembers its model, title, the parameters added
// to it and whether it is expanded. The title bar, the rows with their
// views, buttons and animation come with the parameter views.
//
// Threading: GUI thread only.

#include <QString>
#include <QVector>
#include <QWidget>

namespace krel {

class AbstractParameterModel;
class Parameter;

class ParameterViewGroup : public QWidget
{
    Q_OBJECT
public:
    ParameterViewGroup(AbstractParameterModel* model, const QString& title, QWidget* parent = nullptr);
    ~ParameterViewGroup() override;

    void addParameter(Parameter* parameter);
    void addParameter(const unsigned int& id);

    AbstractParameterModel* model() const { return m_model; }
    QString title() const { return m_title; }
    // The ids of the parameters added, in order of adding.
    QVector<unsigned int> parameterIds() const { return m_ids; }
    bool isExpanded() const { return m_expanded; }
    // Whether a sheet seen for the first time opens this group.
    bool isDefaultExpanded() const { return m_defaultExpanded; }
    void setIsDefaultExpanded(bool expanded) { m_defaultExpanded = expanded; }

public slots:
    void expandGroup(bool animated);
    void expandGroup() { expandGroup(true); }
    void contractGroup(bool animated);
    void contractGroup() { contractGroup(true); }

private:
    AbstractParameterModel* m_model = nullptr;
    QString m_title;
    QVector<unsigned int> m_ids;
    bool m_expanded = false;
    bool m_defaultExpanded = false;
};

} // namespace krel
