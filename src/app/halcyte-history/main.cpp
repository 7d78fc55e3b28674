// halcyte-history: the call history from the command line.
//
//   halcyte-history list                 the history as text, newest first
//   halcyte-history export TYPE FILE     writes it as the Export Log button does;
//                                        TYPE is the type's number (1-17) or
//                                        short name (dbase4, excel97, wk1, text, xml, ...)
//   halcyte-history types                the types
//
// Exit codes: 0 done, 1 the export failed, 2 wrong arguments or no database.

#include "ExportFormat.h"
#include "TLxCallHistoryModel.h"
#include "TLxHistoryExport.h"
#include "TdmLxAccess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>
#include <QUrl>

namespace {

// Printed for any argument list that matches no command; 2 is the exit code for wrong arguments.
int usage(QTextStream &err)
{
    err << "usage: halcyte-history list | types | export TYPE FILE\n";
    return 2;
}

// The database file is in the access layer's default folder. list and export both rebuild the path
// from it each time they need it.
QString databasePath()
{
    return QDir(TdmLxAccess::defaultFolder()).filePath(QStringLiteral("QelHC.db"));
}

// Prints every history row as a tab-separated line: time, call type, the other party's number and
// name, duration and appearance.
int list(QTextStream &out, QTextStream &err)
{
    // A named connection keeps this one apart from the default connection. The URI with mode=ro,
    // together with the read-only option, opens the file without writing to it.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("list"));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY"));
    db.setDatabaseName(QUrl::fromLocalFile(databasePath()).toString() + QStringLiteral("?mode=ro"));
    // The existence check runs first, so a missing file is reported as no history without any
    // attempt to open it.
    if (!QFile::exists(databasePath()) || !db.open()) {
        err << "No call history at " << databasePath() << "\n";
        return 2;
    }
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Rows with the same EventTime come out by CallHistID, highest first, so the order is stable.
    query.exec(QStringLiteral("SELECT EventTime, Inbound, Connected, CallerNbr, CallerName, CalledNbr, CalledName, "
                              "TimeCall, Appearance FROM tblCallHist ORDER BY EventTime DESC, CallHistID DESC"));
    while (query.next()) {
        // For an inbound call the caller columns (3 and 4) are shown; otherwise the called columns
        // (5 and 6).
        const bool inbound = query.value(1).toBool();
        // The stored time is cut to its first 19 characters, and each T in it becomes a space.
        out << query.value(0).toString().left(19).replace(QLatin1Char('T'), QLatin1Char(' ')) << '\t'
            << TLxCallHistoryModel::CallTypeText(inbound, query.value(2).toBool()) << '\t'
            << query.value(inbound ? 3 : 5).toString() << '\t' << query.value(inbound ? 4 : 6).toString() << '\t'
            << TLxCallHistoryModel::DurationText(query.value(7).toDouble()) << '\t' << query.value(8).toString()
            << '\n';
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // These are the arguments after the program name. list and types take no further argument, and
    // export takes exactly two.
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.value(0) == QLatin1String("list") && arguments.size() == 1)
        return list(out, err);
    if (arguments.value(0) == QLatin1String("types") && arguments.size() == 1) {
        // Types are numbered from 1 in the order ExportFormat::all returns them.
        int number = 1;
        for (const ExportFormat &format : ExportFormat::all())
            out << number++ << '\t' << format.shortName() << '\t' << format.filterEntry() << '\n';
        return 0;
    }
    if (arguments.value(0) != QLatin1String("export") || arguments.size() != 3)
        return usage(err);
    const std::optional<ExportFormat> format = ExportFormat::find(arguments.at(1));
    if (!format) {
        err << "Unknown export type: " << arguments.at(1) << "\n";
        return usage(err);
    }
    // Checked here so that a missing database gives exit code 2 instead of a failed export with
    // code 1.
    if (!QFile::exists(databasePath())) {
        err << "No call history at " << databasePath() << "\n";
        return 2;
    }
    const ExportResult result = TLxHistoryExport::Run(databasePath(), format->type(), arguments.at(2));
    if (!result.ok()) {
        err << "Error: " << result.message << "\n";
        return 1;
    }
    return 0;
}
