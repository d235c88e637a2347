/*
 * Gives file format plug-ins their common base: it keeps the id, suffixes and feature bits, and
 * forwards parameter calls to one PluginParameters object. The raster, graphic and library kinds
 * each add their own content bit and answer loads and saves with a failure result, so a plug-in
 * overrides just the directions it supports. The raster preview is built from the plug-in's own
 * virtual save and load.
 */
#include "studio/plugins/io_plugin.h"

#include "studio/core/logging.h"
#include "studio/plugins/plugin_parameters.h"
#include "studio/core/scratch_manager.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace krel {

struct IOPlugin::Impl {
    // The owner is still being constructed at this point and its d is not yet set, so its
    // parameter functions must not be called from here.
    explicit Impl(AbstractParameterModel* owner) : parameters(owner) {}
    PluginParameters parameters;
    QByteArray id;
    QStringList extensions;
    int features = 0;
};

IOPlugin::IOPlugin(const QByteArray& id, const QStringList& extensions, int features)
    : d(std::make_unique<Impl>(this))
{
    d->id = id;
    d->extensions = extensions;
    d->features = features;
}

IOPlugin::~IOPlugin() = default;

QByteArray IOPlugin::id() const
{
    return d->id;
}

QStringList IOPlugin::extensions() const
{
    return d->extensions;
}

int IOPlugin::features() const
{
    return d->features;
}

void IOPlugin::addFeatures(int features)
{
    // Bits are only ever added: Input | Output is 3, and RasterFeature makes it 7.
    d->features |= features;
}

void IOPlugin::addParameter(Parameter* parameter)
{
    d->parameters.add(parameter);
}

Parameter* IOPlugin::parameter(const unsigned int& id) const
{
    return d->parameters.find(id);
}

QVariant IOPlugin::parameterValue(const unsigned int& id) const
{
    return d->parameters.value(id);
}

bool IOPlugin::setParameterValue(const unsigned int& id, const QVariant& value)
{
    return d->parameters.setValue(id, value);
}

QVariant IOPlugin::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    return d->parameters.data(id, role);
}

void IOPlugin::setParameterData(const unsigned int& id, Parameter::ParameterRole role, const QVariant& value)
{
    d->parameters.setData(id, role, value);
}

void IOPlugin::buildInterface(QWidget* widget, AbstractParameterModel* model)
{
    // The lambda holds model by reference, so it must run before this function returns. The
    // virtual call inside it is how a plug-in's own rows reach the sheet.
    buildOptionsInterface(widget, [&](ParameterLayout* sheet) { layoutParameters(model, sheet); });
}

void IOPlugin::layoutParameters(AbstractParameterModel* model, ParameterLayout* layout)
{
    Q_UNUSED(model)
    Q_UNUSED(layout)
}

// ---- rasters -------------------------------------------------------------------

RasterIOPlugin::RasterIOPlugin(const QByteArray& id, const QStringList& extensions, int features)
    : IOPlugin(id, extensions, features)
{
    // Added here so that a plug-in needs to pass only Input and Output. The base constructor has
    // already created d, which addFeatures writes to.
    addFeatures(RasterFeature);
}

void RasterIOPlugin::preview(krel::Raster* source, krel::Raster** result, unsigned int* size) const
{
    // The name is fixed, so previews share one file and must run one after another.
    QFile file(ScratchManager::scratchPath() + QStringLiteral("/preview.tst"));
    const IOResult written = saveRasterToFile(&file, source);
    // Does nothing if the writer has already closed the file; otherwise it flushes the data before
    // the size is taken and the file is read back.
    file.close();
    // After a failed save neither result nor size is written here, so the caller should set both
    // beforehand.
    if (!written.first) {
        file.remove();
        qCWarning(lcPlugins).noquote() << written.second;
        return;
    }
    // The size must be taken before the file is removed below.
    if (size)
        *size = unsigned(QFileInfo(file.fileName()).size());
    // The same QFile is handed on closed, as a reader expects to open it itself.
    const IOResult read = loadRasterFromFile(&file, result);
    file.close();
    // Removal comes before the result is checked, so a failed read leaves no scratch file behind.
    // In that case size has already been set.
    file.remove();
    if (!read.first)
        qCWarning(lcPlugins).noquote() << read.second;
}

void RasterIOPlugin::startAnimation(QFile* file)
{
    Q_UNUSED(file)
}

void RasterIOPlugin::addAnimationFrame(krel::Raster* frame)
{
    Q_UNUSED(frame)
}

void RasterIOPlugin::endAnimation() {}

// Accepts any raster by default and leaves message untouched.
bool RasterIOPlugin::valuesAreValid(krel::Raster* raster, QString* message) const
{
    Q_UNUSED(raster)
    Q_UNUSED(message)
    return true;
}

// The default leaves *raster as it was, so callers must look at the result's first member before
// using it.
IOResult RasterIOPlugin::loadRasterFromFile(QFile* file, krel::Raster** raster) const
{
    Q_UNUSED(file)
    Q_UNUSED(raster)
    return {false, QStringLiteral("Plugin does not support loading.")};
}

IOResult RasterIOPlugin::saveRasterToFile(QFile* file, krel::Raster* raster) const
{
    Q_UNUSED(file)
    Q_UNUSED(raster)
    return {false, QStringLiteral("Plugin does not support saving.")};
}

// ---- graphics ------------------------------------------------------------------

GraphicIOPlugin::GraphicIOPlugin(const QByteArray& id, const QStringList& extensions, int features)
    : IOPlugin(id, extensions, features)
{
    addFeatures(GraphicFeature);
}

// Unlike the raster preview, the default does no round trip and leaves result and size as the
// caller set them.
void GraphicIOPlugin::preview(krel::Graphic* source, krel::Graphic** result, unsigned int* size) const
{
    Q_UNUSED(source)
    Q_UNUSED(result)
    Q_UNUSED(size)
}

IOResult GraphicIOPlugin::loadGraphicFromFile(QFile* file, GraphicScene** scene) const
{
    Q_UNUSED(file)
    Q_UNUSED(scene)
    return {false, QStringLiteral("Plugin does not support loading.")};
}

IOResult GraphicIOPlugin::saveGraphicToFile(QFile* file, GraphicScene* scene) const
{
    Q_UNUSED(file)
    Q_UNUSED(scene)
    return {false, QStringLiteral("Plugin does not support saving.")};
}

// ---- library items -------------------------------------------------------------

LibraryIOPlugin::LibraryIOPlugin(const QByteArray& id, const QStringList& extensions, int features)
    : IOPlugin(id, extensions, features)
{
    // LibraryFeature is 0x100, so an item writer passing Output (0x2) ends up with 0x102.
    addFeatures(LibraryFeature);
}

// As with the other kinds, *item is not written when loading is unsupported.
IOResult LibraryIOPlugin::loadItemFromFile(QFile* file, krel::LibraryItem** item) const
{
    Q_UNUSED(file)
    Q_UNUSED(item)
    return {false, QStringLiteral("Plugin does not support loading.")};
}

IOResult LibraryIOPlugin::saveItemToFile(QFile* file, krel::LibraryItem* item) const
{
    Q_UNUSED(file)
    Q_UNUSED(item)
    return {false, QStringLiteral("Plugin does not support saving.")};
}

} // namespace krel
