#pragma once
// The open project's comings and goings. The application object opens and
// closes projects and announces each step through the one it installs; the
// floors below it follow the project here. While none is installed (tools,
// tests without the application object) nothing is announced.

#include <QObject>

namespace krel {

class Project;

class ProjectEvents : public QObject
{
    Q_OBJECT
public:
    explicit ProjectEvents(QObject* parent = nullptr);
    ~ProjectEvents() override;

    // The installed announcer, or null.
    static ProjectEvents* current();
    // Null uninstalls. The caller keeps the object; it uninstalls itself
    // when deleted while installed.
    static void install(ProjectEvents* events);

signals:
    void projectWillOpen(krel::Project* project);
    void projectDidOpen(krel::Project* project);
    void projectWillClose(krel::Project* project);
    void projectDidClose(krel::Project* project);
};

} // namespace krel
