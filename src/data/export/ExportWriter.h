#pragma once

#include "ExportFormat.h"
#include "ExportTable.h"

#include <QString>

class QIODevice;

struct ExportResult
{
    enum class Status { Written, Canceled, Failed };

    Status status = Status::Written;
    QString message; // why it failed, for the user

    bool ok() const { return status == Status::Written; }
};

// Writes a table in one of the export types. Pure: rows in, bytes out; the
// caller opens the devices, owns the files and renames them into place on
// success.
//
// `main` receives the file itself. `companion` receives the memo file
// (ExportFormat::companionPath) and must be given, open and seekable,
// when ExportFormat::needsCompanion is true for the table; it is ignored
// otherwise.
//
// A table with more rows than the type's sheet holds fails before a byte is
// written. After a failure or a cancel the devices hold partial output the
// caller should discard.
class ExportWriter
{
public:
    static ExportResult write(ExportFormat::Type type, const ExportTable &table, QIODevice *main,
                              QIODevice *companion = nullptr, const ExportProgress &progress = {});
};
