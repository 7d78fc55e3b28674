#pragma once

class ExportRun;
class QIODevice;

// dBASE tables (.dbf) with their memo file (.dbt), in Windows-1252 (language
// driver byte 0x03).
//
// Field names are cut to 10 characters (and made unique). Columns map to
// N(11,0) for integers, C(width) for texts (longer values are cut),
// L for yes/no ("?" when null) and M for memos. dBASE has no date/time
// type (D keeps the date only), so date/times are C(19) texts
// "2026-12-12 14:05:09", durations "1899-12-30 00:01:05".
//
// dBASE III memo files use 512-byte blocks ending at 0x1A 0x1A; dBASE IV
// and 5 memo blocks start with FF FF 08 00 and the memo's length.
class DbaseWriter
{
public:
    enum class Level { Dbase3, Dbase4, Dbase5 };

    static bool write(ExportRun &run, Level level, QIODevice &out, QIODevice *memo);
};
