#pragma once

class ExportRun;
class QIODevice;

// 1-2-3 worksheets: the column names in the first row, then one row per
// table row. Texts and memos are left-aligned labels in Windows-1252 (at
// most 240 characters in a WK1 label, 511 in WK3), integers and
// date/times numbers, yes/no 1 or 0; a null leaves its cell empty.
// Date/times are serial days; WK1 formats them as dates, or as times for a
// duration (a value on the day 1899-12-30). WK3 keeps formats in a
// separate file, so its date/times are bare numbers.
class LotusWriter
{
public:
    enum class Release { Wk1, Wk3 };

    static bool write(ExportRun &run, Release release, QIODevice &out);
};
