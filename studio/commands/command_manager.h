#pragma once
// Commands by id and by shortcut. Scaffolding: no command is registered
// yet; the key-sequence helper is complete.

#include <QByteArray>
#include <QHash>
#include <QKeySequence>
#include <QObject>
#include <QString>
#include <QVariant>

class QKeyEvent;

namespace krel {

class Command;

class CommandManager : public QObject
{
    Q_OBJECT
public:
    explicit CommandManager(QObject* parent = nullptr);

    void init() {}
    static QKeySequence sequenceFromKeyEvent(const QKeyEvent* event);
    // The plain key a one-key sequence without modifiers stands for, when
    // it is one of the keys panels handle themselves; else 0.
    static int keyFromSequence(const QKeySequence& sequence);
    Command* commandForSequence(const QKeySequence& sequence) const;
    void executeCommand(const QByteArray& id, const QHash<QString, QVariant>& arguments);
};

} // namespace krel
