#pragma once

#include "ExportFormat.h"
#include "ExportWriter.h"

#include <QString>

// Exports the call history of a database file in one of the export types.
// Safe to run on a worker thread: it opens a read-only connection of its
// own and reads the history in one snapshot.
//
// The file (and its memo file) are written beside the target under
// temporary names and renamed over the target only when everything was
// written, so a failure or a cancel leaves an earlier file as it was. The
// target's name is taken exactly as given.
class TLxHistoryExport
{
public:
    static ExportResult Run(const QString &databasePath, ExportFormat::Type type, const QString &target,
                            const ExportProgress &progress = {});
};
