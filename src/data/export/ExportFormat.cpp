/*
 * Describes each export type: its save-dialog filter entry, default extension, short name, sheet
 * row limit and memo-file extension. It also finds a type by number or name and derives the memo
 * file's path. The static list returned by all() is the single table that of(), find() and
 * ExportWriter read, so its order and the Type enum must stay in step.
 */
#include "ExportFormat.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// Worksheet sizes: BIFF2 to BIFF5 address rows with 14 bits in practice
// (16,384 rows), BIFF8 with 16 bits (65,536); 1-2-3 release 2 and 3
// sheets have 8,192 rows.
constexpr int ExcelOldRows = 16384;
// BIFF8, written for both Excel 97 and Excel 2000.
constexpr int ExcelRows = 65536;
constexpr int LotusRows = 8192;

} // namespace

// Private: only the static list below builds formats, and entries without a memo file leave the
// companion extension at its empty default.
ExportFormat::ExportFormat(Type type, const char *filterEntry, const char *extension,
                           const char *shortName, int maxSheetRows, const char *companionExtension)
    : m_type(type)
    , m_filterEntry(QString::fromLatin1(filterEntry))
    , m_extension(QString::fromLatin1(extension))
    , m_shortName(QString::fromLatin1(shortName))
    , m_maxSheetRows(maxSheetRows)
    , m_companionExtension(QString::fromLatin1(companionExtension))
{
}

const QList<ExportFormat> &ExportFormat::all()
{
    // Entry order must match the Type enum, because of() indexes this list by type minus one;
    // inserting an entry out of place shifts every later type onto the wrong format.
    static const QList<ExportFormat> formats = {
        {Access97, "Database file (SQLite) (*.db)", "db", "access97"},
        {Access2000, "Database file (SQLite) (*.db)", "db", "access2000"},
        {Dbase3, "dBASE III (*.dbf)", "dbf", "dbase3", 0, "dbt"},
        {Dbase4, "dBASE IV (*.dbf)", "dbf", "dbase4", 0, "dbt"},
        {Dbase5, "dBASE 5 (*.dbf)", "dbf", "dbase5", 0, "dbt"},
        {Excel3, "Microsoft Excel 3 (*.xls)", "xls", "excel3", ExcelOldRows},
        {Excel4, "Microsoft Excel 4 (*.xls)", "xls", "excel4", ExcelOldRows},
        {Excel5, "Microsoft Excel 5-7 (*.xls)", "xls", "excel5", ExcelOldRows},
        {Excel97, "Microsoft Excel 97 (*.xls)", "xls", "excel97", ExcelRows},
        {Excel2000, "Microsoft Excel 2000 (*.xls)", "xls", "excel2000", ExcelRows},
        {LotusWk1, "Lotus 1-2-3 WK1 (*.wk1)", "wk1", "wk1", LotusRows},
        {LotusWk3, "Lotus 1-2-3 WK3 (*.wk3)", "wk3", "wk3", LotusRows},
        {Paradox3, "Paradox 3 (*.db)", "db", "paradox3", 0, "mb"},
        {Paradox4, "Paradox 4 (*.db)", "db", "paradox4", 0, "mb"},
        {Paradox5, "Paradox 5 (*.db)", "db", "paradox5", 0, "mb"},
        {Text, "Text Files (*.txt;*.csv;*.tab;*.asc)", "csv", "text"},
        {Xml, "XML (*.xml)", "xml", "xml"},
    };
    return formats;
}

const ExportFormat &ExportFormat::of(Type type)
{
    // Access97 (1) maps to index 0; a value outside the enum would fall outside the list.
    return all().at(type - 1);
}

std::optional<ExportFormat> ExportFormat::find(const QString &nameOrNumber)
{
    bool isNumber = false;
    // "4" parses as a number and is matched against entry numbers only; "dbase4" does not parse
    // and is matched by short name. "04" also parses as 4.
    const int number = nameOrNumber.toInt(&isNumber);
    for (const ExportFormat &format : all()) {
        if (isNumber ? format.number() == number
                     : format.shortName().compare(nameOrNumber, Qt::CaseInsensitive) == 0)
            return format;
    }
    // An unknown name or a number outside 1 to 17 matches nothing.
    return std::nullopt;
}

QString ExportFormat::nameFilter() const
{
    QString filter = m_filterEntry;
    // "Text Files (*.txt;*.csv;*.tab;*.asc)" becomes "Text Files (*.txt *.csv *.tab *.asc)".
    return filter.replace(QLatin1Char(';'), QLatin1Char(' '));
}

bool ExportFormat::needsCompanion(const QList<ExportColumn> &columns) const
{
    // Types that keep long texts in their main file never need a memo file, whatever the columns.
    if (m_companionExtension.isEmpty())
        return false;
    return std::any_of(columns.begin(), columns.end(), [](const ExportColumn &c) {
        return c.type == ExportColumn::Type::Memo;
    });
}

QString ExportFormat::companionPath(const QString &mainPath) const
{
    // Only the file name is searched for a dot, so "/a.b/calls" gives "/a.b/calls.dbt" rather than
    // cutting at the directory's dot.
    const QString fileName = QFileInfo(mainPath).fileName();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // "calls.v2.dbf": dot is 8 and the name has 12 characters, so 4 characters are cut, giving
    // "calls.v2". With dot > 0 required, ".dbf" keeps its whole name and becomes ".dbf.dbt".
    const QString base = dot > 0 ? mainPath.left(mainPath.size() - (fileName.size() - dot)) : mainPath;
    return base + QLatin1Char('.') + m_companionExtension;
}
