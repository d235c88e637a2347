/*
 * Turns a Qt message into one line of text and appends it to a log file in the home folder. The
 * handler builds the line and the path with the helper functions, and one mutex makes threads
 * write in turn. Whether the handler is installed is up to the caller, which can ask the argument
 * check first.
 */
#include "app/message_log.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QTextStream>

QString messageLevelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral("Debug");
    case QtWarningMsg:
        return QStringLiteral("Warning");
    case QtCriticalMsg:
        return QStringLiteral("Critical");
    case QtFatalMsg:
        return QStringLiteral("Fatal");
    case QtInfoMsg:
        return QStringLiteral("Info");
    }
    return QString();
}

QString messageLogLine(QtMsgType type, const QString& message)
{
    return QStringLiteral("[%1] %2").arg(messageLevelName(type), message);
}

bool argumentsRequestLog(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        if (argument.compare(QLatin1String("debug"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString messageLogPath()
{
    return QDir::homePath() + QStringLiteral("/app.log");
}

void messageHander(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    Q_UNUSED(context)
    // Messages come from any thread; one writer at a time keeps lines whole.
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    // Opened in append mode and closed again for each message, so earlier lines stay; if opening
    // fails, the message is dropped.
    QFile file(messageLogPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QTextStream stream(&file);
    stream << messageLogLine(type, message) << Qt::endl;
    file.close();
}
