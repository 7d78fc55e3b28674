#include "ProcessList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

QList<ProcessList::Process> ProcessList::running()
{
    QList<Process> processes;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QString executable = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(entry));
        if (executable.isEmpty())
            continue;
        // A program replaced on disk while it runs is still that program.
        const QLatin1StringView deleted(" (deleted)");
        if (executable.endsWith(deleted))
            executable.chop(deleted.size());
        processes.append({pid, executable});
    }
    std::sort(processes.begin(), processes.end(), [](const Process &a, const Process &b) { return a.pid < b.pid; });
    return processes;
}

qint64 ProcessList::IsExeRunning(const QString &fileName, bool fullPath)
{
    for (const Process &process : running()) {
        const QString candidate = fullPath ? process.executable : QFileInfo(process.executable).fileName();
        if (candidate.compare(fileName, Qt::CaseInsensitive) == 0)
            return process.pid;
    }
    return 0;
}
