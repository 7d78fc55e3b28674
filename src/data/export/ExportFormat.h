#pragma once

#include "ExportTable.h"

#include <QList>
#include <QString>

#include <optional>

// The file types a table can be exported to, in the order of the save
// dialog's type list (the numbers are the entries' positions, from 1).
class ExportFormat
{
public:
    enum Type {
        Access97 = 1, Access2000,
        Dbase3, Dbase4, Dbase5,
        Excel3, Excel4, Excel5, Excel97, Excel2000,
        LotusWk1, LotusWk3,
        Paradox3, Paradox4, Paradox5,
        Text, Xml,
    };

    static const QList<ExportFormat> &all();
    static const ExportFormat &of(Type type);
    // By short name ("dbase4", case-insensitive) or entry number ("4").
    static std::optional<ExportFormat> find(const QString &nameOrNumber);

    Type type() const { return m_type; }
    int number() const { return m_type; }
    // The dialog's filter entry, e.g. "dBASE IV (*.dbf)".
    QString filterEntry() const { return m_filterEntry; }
    // The same entry as QFileDialog wants it (patterns separated by blanks).
    QString nameFilter() const;
    // The default extension, without the dot.
    QString extension() const { return m_extension; }
    QString shortName() const { return m_shortName; }
    // Rows a sheet of this type holds, the header row included; 0 for no
    // limit. A table with more rows than fit is refused.
    int maxSheetRows() const { return m_maxSheetRows; }
    // Whether ExportWriter writes this type (the Access entries are the
    // caller's).
    bool isWritten() const { return m_type != Access97 && m_type != Access2000; }

    // The memo file's extension ("dbt", "mb"), empty when the type keeps
    // long texts in its main file.
    QString companionExtension() const { return m_companionExtension; }
    // Whether a table with these columns needs the memo file.
    bool needsCompanion(const QList<ExportColumn> &columns) const;
    // The memo file beside `mainPath`: the same name with the extension
    // replaced ("calls.v2.dbf" -> "calls.v2.dbt"), or added when the name
    // has none.
    QString companionPath(const QString &mainPath) const;

private:
    ExportFormat(Type type, const char *filterEntry, const char *extension, const char *shortName,
                 int maxSheetRows = 0, const char *companionExtension = "");

    Type m_type;
    QString m_filterEntry;
    QString m_extension;
    QString m_shortName;
    int m_maxSheetRows;
    QString m_companionExtension;
};
