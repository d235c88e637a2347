#include "studio/gui/scene_resize_dialog.h"

#include "studio/document/scene.h"

#include "kernel/raster/raster.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>

namespace krel {

SceneResizeDialog::SceneResizeDialog(Scene* scene, QWidget* parent) : QDialog(parent), m_scene(scene)
{
    setModal(false);
    auto* layout = new QFormLayout(this);
    m_width = new QSpinBox(this);
    m_height = new QSpinBox(this);
    // A scene is never larger than the rasters it renders into.
    for (QSpinBox* box : {m_width, m_height})
        box->setRange(1, int(Raster::MaxDimension));
    m_width->setValue(scene ? scene->width() : 1);
    m_height->setValue(scene ? scene->height() : 1);
    layout->addRow(QStringLiteral("Width"), m_width);
    layout->addRow(QStringLiteral("Height"), m_height);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addRow(buttons);
}

void SceneResizeDialog::apply()
{
    if (m_scene)
        m_scene->resize(size_i(m_width->value(), m_height->value()));
}

} // namespace krel
