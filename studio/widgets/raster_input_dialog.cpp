#include "studio/widgets/raster_input_dialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace krel {

RasterInputDialog::RasterInputDialog(QWidget* parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Pick Raster"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    m_back = new QPushButton(QStringLiteral("Back"), this);
    m_next = new QPushButton(QStringLiteral("Next"), this);
    m_finish = new QPushButton(QStringLiteral("Finish"), this);
    m_back->setEnabled(false);
    m_next->setEnabled(false);
    m_finish->hide();
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    buttons->addWidget(m_finish);
    layout->addLayout(buttons);
    resize(800, 500);
}

RasterInputDialog::~RasterInputDialog() = default;

void RasterInputDialog::setAllowNext(bool allow)
{
    m_next->setEnabled(allow);
}

void RasterInputDialog::setAllowFinish(bool allow)
{
    m_finish->setVisible(allow);
    m_next->setVisible(!allow);
}

} // namespace krel
