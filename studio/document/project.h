#pragma once
// The open document. Scaffolding: a project has a name, a path and a
// modification state; its library, scratch copies and file format come
// with the document model.

#include "studio/parameters/unit_manager.h"

#include <QObject>
#include <QString>

namespace krel {

class Library;
class ScratchManager;

class Project : public QObject
{
    Q_OBJECT
public:
    explicit Project(bool restoring = false, QObject* parent = nullptr);
    ~Project() override;

    // The project the application has open, or null. The application
    // object sets it, so that the model's lower floors can find the open
    // library without reaching up.
    static Project* current();
    static void setCurrent(Project* project);

    // Builds the library's presets.
    void init();
    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    QString path() const { return m_path; }
    void setPath(const QString& path) { m_path = path; }
    Library* library() const { return m_library; }
    ScratchManager* scratchManager() const { return m_scratchManager; }
    // The unit that values of a unit group show in when their parameter has
    // no unit of its own.
    Unit defaultUnit(Unit group) const
    {
        switch (int(group)) {
        case 255: return Pixel;
        case 768: return Degree;
        case 3072: return Percent;
        default: return NoUnit;
        }
    }

    bool isModifiedSinceSave() const { return m_modified; }
    // Until the library tracks its edits, changes are marked here.
    void setModifiedSinceSave(bool modified) { m_modified = modified; }

    // True only when the project was written; a cancelled file choice or
    // a failed write gives false.
    bool saveProject();
    bool saveProjectAs(const QString& path);

    // Reads a project file; null when the user cancels the file choice or
    // the file cannot be read.
    static Project* loadProject(const QString& path);

private:
    QString m_name = QStringLiteral("Untitled Project");
    QString m_path;
    bool m_modified = false;
    Library* m_library = nullptr;
    ScratchManager* m_scratchManager = nullptr;
};

} // namespace krel
