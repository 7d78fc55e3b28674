#pragma once

class ExportRun;
class QIODevice;

// The XML persistence format of ADO recordsets: an inline XDR schema of the
// columns (namespace s, data types in namespace dt) followed by rs:data with
// one z:row element per row, its values as attributes. A null value is a
// missing attribute. Date/times are written as "2026-12-12T14:05:09".
class XmlRowsetWriter
{
public:
    static bool write(ExportRun &run, QIODevice &out);
};
