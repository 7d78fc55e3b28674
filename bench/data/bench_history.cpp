// The call history against the bare SQLite work it rests on, as ratios in
// one run:
//   - logging a finished call (WriteCall) vs a bare insert with the same
//     durability (WAL, synchronous FULL, one commit per row);
//   - opening the history view and reading its oldest row with 1,000,000
//     rows vs 1,000;
//   - exporting 100,000 rows as CSV vs a bare SELECT written out as text.
//
//   bench_history [FOLDER]     (a temporary folder by default)

#include "FakeTapi.h"
#include "TLxCallHistoryModel.h"
#include "TLxHistoryExport.h"
#include "TLxTapiCall.h"
#include "TdmLxAccCallHist.h"
#include "TdmLxAccess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

// Builds an inbound call that passes through offering, connected and disconnected, with caller and
// called names and numbers and a trunk set, so WriteCall has a finished call to log. The same call
// object is logged on every pass.
std::unique_ptr<TLxTapiCall> endedCall()
{
    auto info = std::make_shared<Fake::Call>();
    info->address = std::make_shared<Fake::Address>(1, 0, QStringLiteral("Line 201"));
    info->strings[CIS_CALLERIDNAME] = QStringLiteral("ACME Corp");
    info->strings[CIS_CALLERIDNUMBER] = QStringLiteral("4165550123");
    info->strings[CIS_CALLEDIDNAME] = QStringLiteral("Line 201");
    info->strings[CIS_CALLEDIDNUMBER] = QStringLiteral("201");
    info->longs[CIL_TRUNK] = 3;
    auto call = std::make_unique<TLxTapiCall>();
    call->SetCallInfo(info);
    call->Inbound = true;
    call->SetState(CS_OFFERING);
    call->SetState(CS_CONNECTED);
    call->SetState(CS_DISCONNECTED);
    return call;
}

// Fills the history with count rows in one transaction.
void fill(TdmLxAccess &access, int count)
{
    QSqlDatabase db = access.Database();
    // All inserts share one transaction, so filling costs a single commit instead of one per row.
    // No caller times this fill.
    db.transaction();
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT INTO tblCallHist (EventTime, CallID, CallerName, CallerNbr, Inbound, Connected, "
                                 "TimeCall) VALUES (?, ?, 'ACME Corp', '4165550123', 1, 1, 0.001)"));
    for (int i = 0; i < count; ++i) {
        // EventTime cycles through seconds 00 to 59 by i % 60, padded to two digits, so many rows
        // share an EventTime. CallID is i in hexadecimal, so i = 255 gives "ff".
        query.addBindValue(QStringLiteral("2026-01-01T00:00:%1.000").arg(i % 60, 2, 10, QLatin1Char('0')));
        query.addBindValue(QString::number(i, 16));
        query.exec();
    }
    db.commit();
}

// Opening the access object happens before the timer starts, so only building the model, Open and
// reading CallerName from the last row (rowCount() - 1) are counted.
double openAndReadOldest(const QString &folder)
{
    TdmLxAccess access(folder);
    QElapsedTimer timer;
    timer.start();
    TLxCallHistoryModel model;
    model.Open(access.Database());
    model.data(model.index(model.rowCount() - 1, TLxCallHistoryModel::CallerName), Qt::DisplayRole);
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temporary;
    // With a FOLDER argument the databases stay there after the run. Otherwise they go under the
    // temporary folder, which QTemporaryDir deletes when main returns.
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();

    // Logging vs a bare durable insert.
    {
        const QString folder = root + QStringLiteral("/log");
        TdmLxAccess access(folder);
        TdmLxAccCallHist history(&access);
        const auto call = endedCall();
        constexpr int Calls = 300;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < Calls; ++i)
            history.WriteCall(*call);
        // Average milliseconds per call: total nanoseconds / 1e6 / Calls, so 600 ms over 300 calls
        // gives 2.000.
        const double logged = timer.nsecsElapsed() / 1e6 / Calls;
        // The bare insert uses the same connection and table right after the logging, so both run
        // with the journal and sync settings the access object applied. With no open transaction,
        // SQLite commits each exec on its own.
        QSqlQuery bare(access.Database());
        bare.prepare(QStringLiteral("INSERT INTO tblCallHist (EventTime, CallerName) VALUES (?, ?)"));
        timer.restart();
        for (int i = 0; i < Calls; ++i) {
            bare.addBindValue(QStringLiteral("2026-01-01T00:00:00.000"));
            bare.addBindValue(QStringLiteral("ACME Corp"));
            bare.exec();
        }
        const double inserted = timer.nsecsElapsed() / 1e6 / Calls;
        std::printf("log a finished call      %8.3f ms   bare durable insert %8.3f ms   ratio %.2f\n", logged, inserted,
                    logged / inserted);
    }

    // Opening 1,000,000 rows vs 1,000.
    {
        const QString small = root + QStringLiteral("/small");
        const QString large = root + QStringLiteral("/large");
        { TdmLxAccess access(small); fill(access, 1000); }
        { TdmLxAccess access(large); fill(access, 1000000); }
        const double smallMs = openAndReadOldest(small);
        const double largeMs = openAndReadOldest(large);
        std::printf("open + oldest row, 1k   %8.1f ms   1M %8.1f ms   ratio %.1f\n", smallMs, largeMs, largeMs / smallMs);
    }

    // Exporting 100,000 rows as CSV vs a bare SELECT written as text.
    {
        const QString folder = root + QStringLiteral("/export");
        QString path;
        {
            TdmLxAccess access(folder);
            fill(access, 100000);
            // The file path is read before the access object closes. Both the export and the bare
            // reader then open the database by path alone.
            path = access.filePath();
        }
        QElapsedTimer timer;
        timer.start();
        TLxHistoryExport::Run(path, ExportFormat::Text, folder + QStringLiteral("/calls.csv"));
        const double exported = timer.nsecsElapsed() / 1e6;
        timer.restart();
        {
            // A named connection keeps this reader apart from the default one. The inner block
            // ends db and query before removeDatabase, which should find no handles still using
            // it.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
            db.setDatabaseName(path);
            db.open();
            QFile out(folder + QStringLiteral("/bare.csv"));
            out.open(QIODevice::WriteOnly);
            QTextStream text(&out);
            QSqlQuery query(db);
            query.setForwardOnly(true);
            query.exec(QStringLiteral("SELECT * FROM tblCallHist ORDER BY EventTime DESC"));
            // Every row is written as 23 unquoted values joined by commas and ended with CRLF.
            const int columns = 23;
            while (query.next()) {
                for (int i = 0; i < columns; ++i)
                    text << query.value(i).toString() << (i + 1 < columns ? "," : "\r\n");
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bare"));
        // The bare time also covers opening the connection and the output file, as the export's
        // own time does.
        const double bare = timer.nsecsElapsed() / 1e6;
        std::printf("export 100k rows as CSV %8.1f ms   bare SELECT to text %8.1f ms   ratio %.2f\n", exported, bare,
                    exported / bare);
    }
    return 0;
}
