/*
 * Gives file-format plug-ins their common state and default behaviour. IOPlugin holds the id,
 * extensions, feature bits and owned parameters, and serves those parameters as a model that
 * reports changes through dispatchEvent. The raster, graphic and library classes each add their
 * feature bit and supply load and save functions that fail with a message, so a derived plug-in
 * overrides just the directions it supports. The raster preview is built on those same virtual
 * functions, saving to a scratch file and loading it back.
 */
#include "studio/core/io_plugin.h"

#include "studio/core/scratch_manager.h"
#include "studio/graph/parameter.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace krel {

struct IOPlugin::Impl {
    // Keyed by each parameter's own id. The plug-in owns the pointers, which addParameter and the
    // destructor delete.
    QHash<unsigned int, Parameter*> parameters;
    QByteArray id;
    QStringList extensions;
    // A set of bits that addFeatures can extend but not clear.
    int features = 0;
};

IOPlugin::IOPlugin(const QByteArray& id, const QStringList& extensions, int features)
    : d(std::make_unique<Impl>())
{
    d->id = id;
    d->extensions = extensions;
    d->features = features;
}

IOPlugin::~IOPlugin()
{
    qDeleteAll(d->parameters);
}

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
    d->features |= features;
}

// Takes ownership of the parameter. One already held under the same id is deleted, so pointers to
// it obtained from parameter() become invalid.
void IOPlugin::addParameter(Parameter* parameter)
{
    if (!parameter)
        return;
    parameter->setModel(this);
    // Has to be read before the insert, which overwrites the entry and would lose the old pointer.
    Parameter* previous = d->parameters.value(parameter->id(), nullptr);
    d->parameters.insert(parameter->id(), parameter);
    // Adding the same parameter twice must not delete the object that the hash still holds.
    if (previous && previous != parameter)
        delete previous;
}

Parameter* IOPlugin::parameter(const unsigned int& id) const
{
    return d->parameters.value(id, nullptr);
}

QVariant IOPlugin::parameterValue(const unsigned int& id) const
{
    Parameter* held = parameter(id);
    return held ? held->value() : QVariant();
}

// Returns false for an unknown id, in which case nothing is set and no event is sent.
bool IOPlugin::setParameterValue(const unsigned int& id, const QVariant& value)
{
    Parameter* held = parameter(id);
    if (!held)
        return false;
    held->setValue(value);
    // The event carries the value read back from the parameter, not the argument. It points at a
    // local, so a receiver must copy it to keep it.
    QVariant current = held->value();
    dispatchEvent(6, held, &current);
    return true;
}

// Roles 6 and 8 have the same fixed answer for every id, even one without a parameter; the value
// role gives an invalid QVariant for such an id.
QVariant IOPlugin::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    switch (int(role)) {
    case 0:
        return parameterValue(id);
    case 6:
        return false;
    case 8:
        return 2;
    default:
        return AbstractParameterModel::parameterData(id, role);
    }
}

void IOPlugin::setParameterData(const unsigned int& id, Parameter::ParameterRole role, const QVariant& value)
{
    // A value goes through setParameterValue, which sends event 6, and the return keeps event 32
    // from following it. Other roles are stored by the base class first, so receivers of event 32
    // find the new data in place.
    if (int(role) == 0) {
        setParameterValue(id, value);
        return;
    }
    AbstractParameterModel::setParameterData(id, role, value);
    unsigned int changedId = id;
    int changedRole = int(role);
    dispatchEvent(32, &changedId, &changedRole);
}

// ---- rasters -------------------------------------------------------------------

RasterIOPlugin::RasterIOPlugin(const QByteArray& id, const QStringList& extensions, int features)
    : IOPlugin(id, extensions, features)
{
    // Added after the base constructor has stored the caller's features, so the bit is set
    // whatever the caller passed.
    addFeatures(RasterFeature);
}

// Shows what the format does to a raster by a full round trip through a file. If saving fails,
// result and size keep the caller's values; if only loading fails, size has already been set.
void RasterIOPlugin::preview(krel::Raster* source, krel::Raster** result, unsigned int* size) const
{
    // The file is handed over unopened, so an override of saveRasterToFile or loadRasterFromFile
    // has to open it itself.
    QFile file(ScratchManager::scratchPath() + QStringLiteral("/preview.tst"));
    const IOResult written = saveRasterToFile(&file, source);
    // Closing flushes buffered data, without which the size read below could be too small, and
    // lets the loader open the file afresh.
    file.close();
    if (!written.first) {
        file.remove();
        qWarning().noquote() << written.second;
        return;
    }
    if (size)
        *size = unsigned(QFileInfo(file.fileName()).size());
    const IOResult read = loadRasterFromFile(&file, result);
    file.close();
    file.remove();
    if (!read.first)
        qWarning().noquote() << read.second;
}

// The animation functions do nothing by default, so a format for single images need not override
// them.
void RasterIOPlugin::startAnimation(QFile* file)
{
    Q_UNUSED(file)
}

void RasterIOPlugin::addAnimationFrame(krel::Raster* frame)
{
    Q_UNUSED(frame)
}

void RasterIOPlugin::endAnimation() {}

// Accepts every raster and leaves message untouched; a format with limits overrides it.
bool RasterIOPlugin::valuesAreValid(krel::Raster* raster, QString* message) const
{
    Q_UNUSED(raster)
    Q_UNUSED(message)
    return true;
}

// The default leaves *raster unwritten, so callers must check the first member of the result
// before using it.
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

// Unlike the raster version this makes no round trip: result and size keep the values the caller
// gave them.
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
    addFeatures(LibraryFeature);
}

// As with rasters, a failed result means that *item was not written.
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
