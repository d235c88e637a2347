#pragma once
// The application's typed key-value store, read from "settings.json" files
// and written back to them when quitting begins, together with its theme
// side: the style sheet with setting placeholders, the palette, cached
// colours and shared brushes.

#include "kernel/graphic/graphic.h"
#include "kernel/paint/material.h"

#include <QBrush>
#include <QByteArray>
#include <QColor>
#include <QJsonObject>
#include <QObject>
#include <QPalette>
#include <QSize>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace krel {

class SettingsPage;

struct SettingData {
    enum Type { Untyped = 0, Color = 1, Double = 2, Integer = 3, Bool = 4, String = 5 };

    QVariant value;
    qint32 type = Untyped;
    // Index of the settings file that supplied the entry; -1 when code
    // created it, so it is never written to a file.
    qint32 source = -1;
};

// Converts one JSON entry {"type": ..., "value": ...}; `ok` tells whether
// the value fits its type (it is never null).
SettingData jsonToSetting(const QJsonObject& entry, qint32 source, bool* ok);
// The JSON form written back for an entry.
QJsonObject settingToJson(const SettingData& data);

class Settings : public QObject
{
    Q_OBJECT
public:
    using PageFactory = std::function<SettingsPage*()>;

    explicit Settings(QObject* parent = nullptr);
    ~Settings() override;

    bool loadFromFile(const QString& path);
    void init();
    void initPostPlugins();

    QVariant getValue(const QByteArray& key, const QVariant& fallback = QVariant()) const;
    QColor getColor(const QByteArray& key) const;
    void setValue(const QByteArray& key, const QVariant& value);
    bool exists(const QByteArray& key) const;
    int size() const;

    // The drag scale for parameter views: Alt gives the decrease scale,
    // otherwise Ctrl the increase scale, otherwise 1.
    double parameterScale(Qt::KeyboardModifiers modifiers) const;

    // The presets offered when creating per-element variables.
    QVector<VariableInfo> variablePresets() const;

    void registerSettingsPage(const QByteArray& id, PageFactory factory, int order);
    QList<QByteArray> pageIds() const;
    SettingsPage* pageForId(const QByteArray& id) const;

    // Theme.
    void appendStylesheet(const QString& text);
    QString injectSettings(const QString& text, bool* error) const;
    QString globalStylesheet();
    QPalette palette() const;
    QColor backgroundColor() const;
    QColor frameColor() const;
    QColor accentColor() const;
    QBrush alphaBackgroundBrush() const;
    QBrush marchingAntsBrush() const;
    static QBrush createHashBrush(const QColor& stripe, const QSize& tile, double thickness,
                                  const QColor& background);
    static QBrush createCheckerboardBrush(const QColor& first, const QSize& tile,
                                          const QColor& second);

    // The default material that new layers and material controls start
    // from, kept in the platform settings store (group "app", key
    // "material") between runs: `init` restores it and the destructor of
    // a store that was initialised writes it back. Applying it to the
    // selected nodes and the material edit (one undo capture over the
    // nodes it applies to) need the selection and the undo system, so the
    // undo system installs them (`installMaterialEditing`,
    // studio/commands/material_edit.cpp) when the library loads; until
    // then they do nothing.
    Material material() const;
    void setMaterial(const Material& material, bool applyToSelection);
    void beginMaterialEdit();
    void endMaterialEdit();

    // The nodes an open material edit applies to, made and freed by the
    // installed edit.
    struct MaterialEdit;
    struct MaterialEditing
    {
        // Opens an edit into the null `edit`, or joins the open one.
        void (*begin)(MaterialEdit*& edit) = nullptr;
        // Leaves the edit, freeing it and setting it null when the last
        // one that joined it leaves.
        void (*end)(MaterialEdit*& edit) = nullptr;
        // Applies `material` to the open edit's nodes, or to the selected
        // nodes while `edit` is null.
        void (*apply)(MaterialEdit* edit, const Material& material) = nullptr;
    };
    static void installMaterialEditing(const MaterialEditing& editing);

public slots:
    void saveToFiles();

signals:
    void valueChanged(const QByteArray& key, const QVariant& value);
    void settingsChanged();
    void materialDidUpdate(const krel::Material& material);

private:
    bool loadFile(const QString& path, bool allowOverride);
    void settingsDidChange();
    void rebuildPalette();
    void applyMaterialToSelection(const Material& material);

    struct Impl;
    std::unique_ptr<Impl> d;
    // The open material edit; null outside an edit.
    MaterialEdit* m_materialEdit = nullptr;
};

} // namespace krel
