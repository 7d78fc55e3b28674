#pragma once

#include <QList>
#include <QString>

// The running processes and their executables, from /proc. Needs no
// display, so it works on a console too.
class ProcessList
{
public:
    struct Process
    {
        qint64 pid = 0;
        QString executable; // full path
    };

    // Every process whose executable can be read, by ascending id; those of
    // other users are usually hidden and simply missing.
    static QList<Process> running();

    // The id of the first process whose executable matches the name,
    // without regard to case: with fullPath the whole path, otherwise its
    // file-name part only. 0 if none.
    static qint64 IsExeRunning(const QString &fileName, bool fullPath);
};
