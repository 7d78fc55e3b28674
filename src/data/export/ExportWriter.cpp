/*
 * Checks an export request and runs the writer for its type. It refuses unwritten types, closed
 * devices, a missing memo device and tables too tall for the sheet before any writer starts. It
 * then maps the shared ExportRun's outcome to Written, Canceled or Failed.
 */
#include "ExportWriter.h"

#include "BiffWriter.h"
#include "CsvWriter.h"
#include "DbaseWriter.h"
#include "ExportRun.h"
#include "LotusWriter.h"
#include "XmlRowsetWriter.h"

#include <QIODevice>
#include <QLocale>

namespace {

ExportResult failed(const QString &message)
{
    return {ExportResult::Status::Failed, message};
}

// Returns the writer's own result. Excel 97 and Excel 2000 both produce BIFF8.
bool writeType(ExportFormat::Type type, ExportRun &run, QIODevice &main, QIODevice *companion)
{
    switch (type) {
    case ExportFormat::Dbase3:
        return DbaseWriter::write(run, DbaseWriter::Level::Dbase3, main, companion);
    case ExportFormat::Dbase4:
        return DbaseWriter::write(run, DbaseWriter::Level::Dbase4, main, companion);
    case ExportFormat::Dbase5:
        return DbaseWriter::write(run, DbaseWriter::Level::Dbase5, main, companion);
    case ExportFormat::Excel3:
        return BiffWriter::write(run, BiffWriter::Version::Biff3, main);
    case ExportFormat::Excel4:
        return BiffWriter::write(run, BiffWriter::Version::Biff4, main);
    case ExportFormat::Excel5:
        return BiffWriter::write(run, BiffWriter::Version::Biff5, main);
    case ExportFormat::Excel97:
    case ExportFormat::Excel2000:
        return BiffWriter::write(run, BiffWriter::Version::Biff8, main);
    case ExportFormat::LotusWk1:
        return LotusWriter::write(run, LotusWriter::Release::Wk1, main);
    case ExportFormat::LotusWk3:
        return LotusWriter::write(run, LotusWriter::Release::Wk3, main);
    case ExportFormat::Text:
        return CsvWriter::write(run, main);
    case ExportFormat::Xml:
        return XmlRowsetWriter::write(run, main);
    // Reached by the Access entries, which ExportWriter::write refuses before calling this.
    default:
        break;
    }
    return run.fail(QStringLiteral("Export as %1 is not available.").arg(ExportFormat::of(type).filterEntry()));
}

} // namespace

ExportResult ExportWriter::write(ExportFormat::Type type, const ExportTable &table, QIODevice *main,
                                 QIODevice *companion, const ExportProgress &progress)
{
    const ExportFormat &format = ExportFormat::of(type);
    // Caught here, before the run is built, so no rows are read.
    if (!format.isWritten())
        return failed(QStringLiteral("%1 files are not written here.").arg(format.filterEntry()));
    if (!main || !main->isWritable())
        return failed(QStringLiteral("The export file is not open for writing."));
    // Only a table with a Memo column needs the memo device; without one, a null companion is
    // fine.
    if (format.needsCompanion(table.columns()) && (!companion || !companion->isWritable()))
        return failed(QStringLiteral("The memo file is not open for writing."));

    ExportRun run(table, progress);
    // The header row takes one row of the sheet.
    if (format.maxSheetRows() > 0 && run.total() + 1 > format.maxSheetRows()) {
        // English grouping gives "16,384", and section() cuts "Microsoft Excel 3 (*.xls)" to
        // "Microsoft Excel 3".
        const QLocale english(QLocale::English);
        return failed(QStringLiteral("A %1 sheet holds at most %2 rows, the column names included; "
                                     "the table has %3 rows.")
                          .arg(format.filterEntry().section(QLatin1String(" ("), 0, 0),
                               english.toString(format.maxSheetRows()), english.toString(run.total())));
    }

    // The writer receives the companion only when the table needs it; otherwise it gets null even
    // if the caller passed one.
    if (writeType(type, run, *main, format.needsCompanion(table.columns()) ? companion : nullptr))
        return {};
    if (run.canceled())
        return {ExportResult::Status::Canceled, {}};
    // Anything that is neither success nor cancel reports the first error the run noted.
    return failed(run.error());
}
