#pragma once
// A titled, collapsible block of parameter rows on a parameter model. Each
// row shows a parameter's name, its keyframe button, its menu button and
// its view, with connection buttons when the parameter's ports are
// connected. Rows exist only while the group is expanded: collapsing
// deletes them (a collapsed sheet listens to no model) and every
// expansion builds them anew from the remembered parameters.
//
// Threading: GUI thread only.

#include <QColor>
#include <QString>
#include <QVector>
#include <QWidget>

#include <memory>

class QGridLayout;

namespace krel {

class AbstractParameterModel;
class ArrowWidget;
class Parameter;

// The title bar of a group: the disclosure arrow, the title and optional
// widgets at its right end.
class ParameterViewGroupTitle : public QWidget
{
    Q_OBJECT
public:
    ParameterViewGroupTitle(const QString& text, QWidget* parent = nullptr);
    ~ParameterViewGroupTitle() override;

    void addTitlebarWidget(QWidget* widget);
    QString text() const;
    bool isOpen() const;
    void setIsOpen(bool open, bool animated);
    ArrowWidget* arrow() const;

public slots:
    void arrowToggled(bool open);

signals:
    void opened();
    void closed();
    void toggled(bool value);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

class ParameterViewGroup : public QWidget
{
    Q_OBJECT
public:
    ParameterViewGroup(AbstractParameterModel* model, const QString& title, QWidget* parent = nullptr);
    ~ParameterViewGroup() override;

    // A null or unknown parameter is refused with a warning.
    void addParameter(Parameter* parameter);
    void addParameter(const unsigned int& id);

    AbstractParameterModel* model() const;
    bool isExpanded() const;
    // Read by the parameter sheet for groups without a saved state.
    bool isDefaultExpanded() const;
    void setIsDefaultExpanded(bool expanded);
    // The colour of the border.
    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const;
    QString groupTitle() const;
    QString title() const { return groupTitle(); }
    void addTitlebarWidget(QWidget* widget);
    // The ids of the parameters added, in order of adding.
    QVector<unsigned int> parameterIds() const;

    ParameterViewGroupTitle* titleBar() const;
    // The grid of rows; null while collapsed.
    QGridLayout* bodyLayout() const;

public slots:
    void expandGroup(bool animated);
    void expandGroup() { expandGroup(true); }
    void contractGroup(bool animated);
    void contractGroup() { contractGroup(true); }
    void toggleExpansion(bool value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void populate();
    void makeBody();
    void buildRow(Parameter* parameter);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
