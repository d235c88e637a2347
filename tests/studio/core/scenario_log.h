#pragma once
// What the child-process scenarios share: the log they collect and the
// checker that counts failed conditions (a child reports through its exit
// code, not through GoogleTest).

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>

namespace krel::test {

inline QStringList& messages()
{
    static QStringList list;
    return list;
}

inline void collectMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    messages().append(text);
    std::fprintf(stderr, "log: %s\n", qPrintable(text));
}

inline bool logged(const QString& text)
{
    return messages().contains(text);
}

inline bool loggedContaining(const QString& part)
{
    for (const QString& message : messages()) {
        if (message.contains(part))
            return true;
    }
    return false;
}

struct Checker {
    int failures = 0;
    void check(bool ok, const char* what, int line)
    {
        if (!ok) {
            std::fprintf(stderr, "FAIL (line %d): %s\n", line, what);
            ++failures;
        }
    }
};

} // namespace krel::test

#define CHECK(condition) checker.check(bool(condition), #condition, __LINE__)
