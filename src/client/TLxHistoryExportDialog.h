#pragma once

#include "ExportFormat.h"

#include <QString>

class QWidget;

// "Export Log": asks for a file and a type (the seventeen export types,
// the second preselected, the extension following the chosen type,
// starting in the documents folder), then writes the call history there on
// a worker thread behind a progress box with Cancel. The client keeps
// handling calls meanwhile. A failure is shown in an "Error" box; the
// previous file at that path is left as it was.
class TLxHistoryExportDialog
{
public:
    // Asks and exports; false when nothing was written (cancelled or failed).
    static bool Run(QWidget *parent, const QString &databasePath);
    // Exports without asking, with the progress box: for callers that know
    // the file and type.
    static bool Export(QWidget *parent, const QString &databasePath, ExportFormat::Type type, const QString &target);
};
