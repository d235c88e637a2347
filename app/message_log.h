#pragma once
// The program's file log: with the argument "debug" every message is
// appended to "app.log" in the user's home folder.

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The level name written for a message type ("Debug", "Warning", ...;
// empty for unknown types).
QString messageLevelName(QtMsgType type);
// The line written for a message: "[level] text".
QString messageLogLine(QtMsgType type, const QString& message);
// Whether the arguments ask for the file log: an argument equal to
// "debug" in any letter case.
bool argumentsRequestLog(const QStringList& arguments);
// The log file's path.
QString messageLogPath();

// The message handler installed with qInstallMessageHandler.
void messageHander(QtMsgType type, const QMessageLogContext& context, const QString& message);
