#include "plugins/standard/panels/material_editor.h"

#include "plugins/standard/panels/material_editor_support.h"
#include "kernel/graphic/graphic.h"
#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/core/settings.h"
#include "studio/document/library_item.h"
#include "studio/document/value_items.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/parameter.h"
#include "studio/widgets/flush_layout.h"
#include "studio/widgets/material_fill_widget.h"
#include "studio/widgets/stroke_editor.h"

#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolBar>
#include <QVBoxLayout>

namespace krel::standard {

const QByteArray MaterialEditor::IdType = QByteArrayLiteral("krel.panel.material-editor");

namespace {

// The node whose material a selected node stands for: itself when it takes
// a material or is a layer, else, for a scene member, its layer. Null when
// that node takes no material.
Node* materialTarget(Node* node)
{
    if (!node)
        return nullptr;
    const int attributes = node->attributes();
    if (!(attributes & Node::TakesMaterial) && !(attributes & Node::LayerAttribute)
        && (attributes & Node::SceneNodeAttribute))
        node = node->layer();
    return (node && (node->attributes() & Node::TakesMaterial)) ? node : nullptr;
}

// Whether `id` still names a material parameter of the node: the id was
// found earlier and the node may have changed since.
bool namesMaterial(Node* node, unsigned int id)
{
    Parameter* parameter = node && id ? node->parameter(id) : nullptr;
    return parameter && parameter->parameterType() == DataMaterial;
}

// The first material parameter of the node, 0 when it has none.
unsigned int materialParameterOf(Node* node)
{
    if (!node)
        return 0;
    const QList<Parameter*> parameters = node->parameters();
    for (Parameter* parameter : parameters) {
        if (parameter && parameter->parameterType() == DataMaterial)
            return parameter->id();
    }
    return 0;
}

} // namespace

MaterialEditor::MaterialEditor() : GraphBrowserPanel(IdType), m_working([this] { writeMaterialToNode(); })
{
    m_toolbar = new QToolBar(this);
    m_toolbar->setMinimumHeight(26);
    m_toolbar->addWidget(new QLabel(QStringLiteral("Node:"), m_toolbar));
    setToolbarIsHidden(false);

    m_scrollArea = material_editing::createScrollArea(this);

    auto* layout = flushLayout<QVBoxLayout>();
    layout->addWidget(m_toolbar);
    layout->addWidget(m_scrollArea);
    setPanelLayout(layout);

    Settings* settings = core::settings();
    loadMaterial(settings ? settings->material() : Material());
}

MaterialEditor::~MaterialEditor() = default;

void MaterialEditor::init()
{
    GraphBrowserPanel::init();
    if (cache() || item())
        return;
    Settings* settings = core::settings();
    loadMaterial(settings ? settings->material() : Material());
}

bool MaterialEditor::acceptCache(NodeCache* cache)
{
    return cache && materialTarget(cache->node()) != nullptr;
}

void MaterialEditor::cacheSelected(NodeCache*)
{
    // Looked up anew for every node, on the node that is really edited, so
    // that a material never lands in a parameter of another node's id.
    Node* target = materialTarget(node());
    m_parameterId = materialParameterOf(target);
    NodeCache* source = materialCache();
    const QVariant value = (source && m_parameterId) ? source->value(m_parameterId) : QVariant();
    loadMaterial(value.canConvert<Material>() ? value.value<Material>() : Material());
}

bool MaterialEditor::acceptItem(LibraryItem* item)
{
    return item && item->type() == MaterialItem::TypeId;
}

void MaterialEditor::itemSelected(LibraryItem* item)
{
    if (!item || item->type() != MaterialItem::TypeId)
        return;
    m_parameterId = 0;
    loadMaterial(static_cast<MaterialItem*>(item)->material());
}

void MaterialEditor::noneSelected()
{
    m_working.forgetEditors();
    m_scrollArea->setWidget(new QWidget);
}

void MaterialEditor::receiveEvent(int code, void* sender, void* a, void* b)
{
    GraphBrowserPanel::receiveEvent(code, sender, a, b);
    if (code == CacheClean) {
        NodeCache* current = cache();
        Node* shown = node();
        if (!current || sender != current || !shown || shown->defaultOutputDataType() != DataGraphic)
            return;
        // A member edited through its layer outputs a graphic whose material
        // is not the one edited: the panel keeps showing the layer's, or the
        // next edit would write the member's material over it.
        Node* target = materialTarget(shown);
        if (target && target != shown) {
            if (!namesMaterial(target, m_parameterId))
                return;
            m_working.material = target->parameterValue(m_parameterId).value<Material>();
            updateMaterial();
            return;
        }
        const auto* graphic = static_cast<const Graphic*>(current->defaultOutputData(0));
        if (!graphic)
            return;
        m_working.material = graphic->material;
        updateMaterial();
    } else if (code == ItemUpdated) {
        LibraryItem* shown = item();
        if (!shown || sender != shown || shown->type() != MaterialItem::TypeId)
            return;
        m_working.material = static_cast<MaterialItem*>(shown)->material();
        updateMaterial();
    }
}

void MaterialEditor::buildMenu(QMenuBar* menubar)
{
    GraphBrowserPanel::buildMenu(menubar);
}

void MaterialEditor::loadMaterial(const Material& material)
{
    m_working.material = material;
    m_scrollArea->setWidget(
        m_working.createEditors(this, material_editing::WorkingMaterial::StrokePlace::AfterFill, false));
}

void MaterialEditor::updateMaterial()
{
    if (!m_working.fill || !m_working.strokeFill || !m_working.stroke)
        return;
    m_working.showInEditors(true);
}

NodeCache* MaterialEditor::materialCache() const
{
    NodeCache* current = cache();
    Node* target = materialTarget(node());
    if (!current || !target)
        return nullptr;
    if (target == current->node())
        return current;
    // A scene member's material lives on its layer, edited through the
    // layer's own cache.
    KrelCore* core = KrelCore::instance();
    NodeCache* root = core ? core->cache() : nullptr;
    return root ? root->cacheForNode(target, true) : nullptr;
}

void MaterialEditor::writeMaterialToNode()
{
    if (LibraryItem* shown = item()) {
        if (shown->type() == MaterialItem::TypeId)
            static_cast<MaterialItem*>(shown)->setMaterial(m_working.material);
        return;
    }
    NodeCache* target = materialCache();
    if (!target || !m_parameterId)
        return;
    // The id was found on this very node; check it still names a material.
    if (!namesMaterial(target->node(), m_parameterId))
        return;
    target->setParameterValue(m_parameterId, QVariant::fromValue(m_working.material));
}

Material MaterialEditor::workingMaterial() const { return m_working.material; }
unsigned int MaterialEditor::materialParameterId() const { return m_parameterId; }
Node* MaterialEditor::materialNode() const { return materialTarget(node()); }
QToolBar* MaterialEditor::materialToolbar() const { return m_toolbar; }
QScrollArea* MaterialEditor::scrollArea() const { return m_scrollArea; }
MaterialFillWidget* MaterialEditor::fillWidget() const { return m_working.fill; }
MaterialFillWidget* MaterialEditor::strokeFillWidget() const { return m_working.strokeFill; }
StrokeEditor* MaterialEditor::strokeEditor() const { return m_working.stroke; }

} // namespace krel::standard
