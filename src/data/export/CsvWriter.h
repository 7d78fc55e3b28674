#pragma once

class ExportRun;
class QIODevice;

// Comma-separated text in UTF-8 with CRLF line ends: a header row of column
// names, then one line per row. Names, texts and memos are quoted (quotes
// doubled); numbers, yes/no and date/times are bare; a null is an empty
// field.
class CsvWriter
{
public:
    static bool write(ExportRun &run, QIODevice &out);
};
