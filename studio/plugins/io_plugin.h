#pragma once
// Readers and writers of file formats that plug-ins hand the registry:
// rasters, vector graphics and library items. The registry picks them by
// the file's lower-cased suffix (PluginFactory::loadRasterFromFile and the
// others). Export options are the plug-in's parameters.
//
// The QFile handed to a reader or writer names the file and is not open:
// the plug-in opens and closes it.

#include "studio/plugins/io_result.h"
#include "studio/parameters/abstract_parameter_model.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>

#include <memory>

class QFile;
class QWidget;

namespace krel {

class GraphicScene;
class Graphic;
class LibraryItem;
class Parameter;
class ParameterLayout;
class Raster;

class IOPlugin : public AbstractParameterModel
{
public:
    enum Feature {
        Input = 0x1,
        Output = 0x2,
        RasterFeature = 0x4,
        GraphicFeature = 0x8,
        LibraryFeature = 0x100,
    };

    // Extensions are compared with lower-cased suffixes, so they are given
    // in lower case.
    IOPlugin(const QByteArray& id, const QStringList& extensions, int features);
    ~IOPlugin() override;

    QByteArray id() const;
    QStringList extensions() const;
    int features() const;

    // Takes the parameter as an export option, replacing one of the same id.
    void addParameter(Parameter* parameter);
    Parameter* parameter(const unsigned int& id) const override;
    QVariant parameterValue(const unsigned int& id) const override;
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void setParameterData(const unsigned int& id, Parameter::ParameterRole role, const QVariant& value) override;

    // Fills the widget with the options' sheet, laid out by layoutParameters.
    virtual void buildInterface(QWidget* widget, AbstractParameterModel* model);
    // A plug-in adds its option rows to the sheet here; nothing by default.
    virtual void layoutParameters(AbstractParameterModel* model, ParameterLayout* layout);

protected:
    void addFeatures(int features);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

class RasterIOPlugin : public IOPlugin
{
public:
    RasterIOPlugin(const QByteArray& id, const QStringList& extensions, int features);

    // Writes the source to a scratch file and reads it back, so the user
    // sees what the export options do; `size` receives the file's size.
    virtual void preview(krel::Raster* source, krel::Raster** result, unsigned int* size) const;
    // Frame sequences: start with the target file, one call per frame, end.
    virtual void startAnimation(QFile* file);
    virtual void addAnimationFrame(krel::Raster* frame);
    virtual void endAnimation();
    virtual bool valuesAreValid(krel::Raster* raster, QString* message) const;
    virtual IOResult loadRasterFromFile(QFile* file, krel::Raster** raster) const;
    virtual IOResult saveRasterToFile(QFile* file, krel::Raster* raster) const;
};

class GraphicIOPlugin : public IOPlugin
{
public:
    GraphicIOPlugin(const QByteArray& id, const QStringList& extensions, int features);

    virtual void preview(krel::Graphic* source, krel::Graphic** result, unsigned int* size) const;
    virtual IOResult loadGraphicFromFile(QFile* file, GraphicScene** scene) const;
    virtual IOResult saveGraphicToFile(QFile* file, GraphicScene* scene) const;
};

class LibraryIOPlugin : public IOPlugin
{
public:
    LibraryIOPlugin(const QByteArray& id, const QStringList& extensions, int features);

    virtual IOResult loadItemFromFile(QFile* file, krel::LibraryItem** item) const;
    virtual IOResult saveItemToFile(QFile* file, krel::LibraryItem* item) const;
};

} // namespace krel
