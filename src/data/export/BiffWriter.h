#pragma once

class ExportRun;
class QIODevice;

// Excel worksheets in the binary interchange file format: the column names
// in the first row, then one row per table row, on one sheet named after
// the table.
//
// BIFF3 and BIFF4 files are a bare worksheet stream; BIFF5 and BIFF8 are a
// workbook stream ("Book", "Workbook") in a compound document. Texts are
// Windows-1252 up to BIFF5 and UTF-16 in BIFF8. Integers are numbers,
// yes/no booleans; date/times are serial days formatted
// "yyyy-mm-dd hh:mm:ss", or "[h]:mm:ss" for a duration (a value on the day
// 1899-12-30). A null leaves its cell empty. Texts longer than a cell
// record holds are cut: 255 characters up to BIFF5, 4,000 in BIFF8.
class BiffWriter
{
public:
    enum class Version { Biff3, Biff4, Biff5, Biff8 };

    static bool write(ExportRun &run, Version version, QIODevice &out);
};
