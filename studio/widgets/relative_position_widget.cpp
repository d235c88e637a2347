/*
 * Lays out a row of mode buttons above a grid of anchor buttons with headers along its top and
 * left. Two separate exclusive groups hold the choices, so picking a mode leaves the anchor alone.
 * At the start the top left anchor is checked and no mode is.
 */
#include "studio/widgets/relative_position_widget.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace krel {

RelativePositionWidget::RelativePositionWidget(int value, QWidget* parent) : QWidget(parent)
{
    Q_UNUSED(value)
    setAttribute(Qt::WA_DeleteOnClose);

    auto* modeGroup = new QButtonGroup(this);
    modeGroup->setExclusive(true);
    auto* modeRow = new QHBoxLayout;
    // Makes a button and enters it in both the exclusive group and the row. Once one mode is
    // checked, a click can move the choice but not clear it.
    auto makeMode = [&](const QString& text) {
        auto* button = new QPushButton(text);
        button->setCheckable(true);
        modeGroup->addButton(button);
        modeRow->addWidget(button);
        return button;
    };
    m_scene = makeMode(QStringLiteral("Scene"));
    m_parent = makeMode(QStringLiteral("Parent"));
    m_custom = makeMode(QStringLiteral("Custom"));

    auto* layout = new QVBoxLayout;
    layout->addLayout(modeRow);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);

    const QStringList columns = {QStringLiteral("L"), QStringLiteral("C"), QStringLiteral("R"), QStringLiteral("W")};
    const QStringList rows = {QStringLiteral("T"), QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("H")};
    // Column headers take indices 0 to 3 of `m_headers` and row headers 4 to 7. Cell (0, 0) of the
    // layout stays empty.
    for (int i = 0; i < 4; ++i) {
        auto* header = new QPushButton(columns[i]);
        grid->addWidget(header, 0, i + 1);
        m_headers.append(header);
    }
    for (int i = 0; i < 4; ++i) {
        auto* header = new QPushButton(rows[i]);
        grid->addWidget(header, i + 1, 0);
        m_headers.append(header);
    }

    m_anchorGroup = new QButtonGroup(this);
    m_anchorGroup->setExclusive(true);
    connect(m_anchorGroup, &QButtonGroup::idClicked, this,
            &RelativePositionWidget::buttonClicked);
    for (int row = 1; row <= 4; ++row) {
        for (int column = 1; column <= 4; ++column) {
            auto* button = new QPushButton(QStringLiteral("X"));
            button->setCheckable(true);
            // Row and column count from 1, like the layout cells, while `m_grid` is filled row by
            // row from 0: row 2, column 3 is at index 6. The properties carry the position because
            // the group numbers buttons added without an id with negative values.
            button->setProperty("row", row);
            button->setProperty("column", column);
            // Checked before joining the group, which then takes it as the current choice;
            // `idClicked` is not emitted for it.
            button->setChecked(row == 1 && column == 1);
            m_anchorGroup->addButton(button);
            m_grid.append(button);
            grid->addWidget(button, row, column);
        }
    }
    setLayout(layout);
}

void RelativePositionWidget::buttonClicked(int id)
{
    Q_UNUSED(id)
}

void RelativePositionWidget::selectionChanged() {}

} // namespace krel
