#pragma once
// A chooser for placing something relative to a reference: three mode
// buttons pick the reference ("Scene", "Parent", "Custom") and a 4 x 4
// grid of toggle buttons picks the horizontal and vertical anchor
// together. The clicked anchor is found from its "row" and "column"
// properties. It reports nothing yet: no encoding of the choice exists.

#include <QVector>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QPushButton;

namespace krel {

class RelativePositionWidget : public QWidget
{
    Q_OBJECT
public:
    RelativePositionWidget(int value, QWidget* parent = nullptr);

    QButtonGroup* anchorGroup() const { return m_anchorGroup; }
    QVector<QPushButton*> modeButtons() const { return {m_scene, m_parent, m_custom}; }
    QVector<QPushButton*> headerButtons() const { return m_headers; }
    QVector<QAbstractButton*> gridButtons() const { return m_grid; }

public slots:
    void buttonClicked(int id);
    void selectionChanged();

signals:
    void valueChanged(int ref);

private:
    QButtonGroup* m_anchorGroup = nullptr;
    QPushButton* m_scene = nullptr;
    QPushButton* m_parent = nullptr;
    QPushButton* m_custom = nullptr;
    QVector<QPushButton*> m_headers;
    QVector<QAbstractButton*> m_grid;
};

} // namespace krel
