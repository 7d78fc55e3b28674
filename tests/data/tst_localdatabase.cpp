// The local database and the call history on real files in the test's own
// data folder.

#include "FakeTapi.h"
#include "RecordingPresenter.h"
#include "TLxCallHistoryModel.h"
#include "TLxTapiCall.h"
#include "TLxHistoryExport.h"
#include "TdmLxAccCallHist.h"
#include "TdmLxAccess.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A folder of its own for each test.
struct Folder
{
    // QTemporaryDir removes its folder when the Folder is destroyed, so no two tests share a
    // database file.
    QTemporaryDir dir;
    QString path() const { return dir.path(); }
    // This is the file TdmLxAccess opens in the folder. refusesFilesItCannotUse edits it directly
    // and expects the next open to refuse it.
    QString database() const { return dir.filePath(QStringLiteral("QelHC.db")); }
};

// Runs SQL on a file directly, as another program would.
void sql(const QString &file, const QString &statement)
{
    {
        // A named connection keeps these statements apart from the program's own connection. The
        // inner block destroys db and query before removeDatabase, because Qt warns when a
        // connection it removes is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("direct"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY2(query.exec(statement), qPrintable(statement));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("direct"));
}

// An ended call as call tracking hands it over.
std::unique_ptr<TLxTapiCall> endedCall(bool inbound, bool connected, const QString &callerName = QStringLiteral("ACME Corp"))
{
    auto address = std::make_shared<Fake::Address>(1, 0, QStringLiteral("Line 201"));
    // The dialable digits are what an outbound call records as its remote number, as
    // writeCallRecordsTheCall expects.
    address->dialable = QStringLiteral("201");
    auto info = std::make_shared<Fake::Call>();
    info->address = address;
    info->strings[CIS_CALLERIDNAME] = callerName;
    info->strings[CIS_CALLERIDNUMBER] = QStringLiteral("4165550123");
    info->strings[CIS_CALLEDIDNAME] = QStringLiteral("Line 201");
    info->strings[CIS_CALLEDIDNUMBER] = QStringLiteral("201");
    info->longs[CIL_TRUNK] = 3;
    auto call = std::make_unique<TLxTapiCall>();
    call->SetCallInfo(info);
    call->Inbound = inbound;
    // State times are offsets from creation in fractions of a day. 5.0 / 86400 is 5 seconds to
    // connect, and 65.0 / 86400 is 65 seconds to the end, which the history shows as 00:01:05
    // whether or not the call was connected.
    const double created = call->CallTime;   // the creation time until the call ends
    // An inbound call starts offering, and an outbound call starts in progress.
    call->SetState(inbound ? CS_OFFERING : CS_INPROGRESS, created);
    if (connected)
        call->SetState(CS_CONNECTED, created + 5.0 / 86400);
    call->SetState(CS_DISCONNECTED, created + 65.0 / 86400);
    return call;
}

// Only the user may read and write the file.
bool ownerOnly(const QString &file)
{
    // Any group or other permission bit fails the check, and the owner must have both read and
    // write.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions permissions = QFile::permissions(file);
    return !(permissions & others) && (permissions & QFileDevice::ReadOwner) && (permissions & QFileDevice::WriteOwner);
}

} // namespace

class LocalDatabaseTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A folder with no database gets one installed from the template. It opens without any message
    // box, only its owner can read or write it, and none of its macro slots is enabled.
    void installsTheTemplateWhenAbsent()
    {
        Folder folder;
        RecordingPresenter boxes;
        TdmLxAccess access(folder.path());
        QVERIFY(access.IsOpen());
        QVERIFY(boxes.boxes.isEmpty());
        QVERIFY(ownerOnly(folder.database()));
        TLxMacroSlots macroSlots;
        QVERIFY(access.LoadMacroSlots(macroSlots, true));
        QVERIFY(std::none_of(macroSlots.begin(), macroSlots.end(), [](const TLxMacroSlot &slot) { return slot.enabled; }));
    }

    void refusesFilesItCannotUse_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::newRow("another program's database") << "CREATE TABLE notes (text TEXT)";
        QTest::newRow("a newer client's database") << "PRAGMA user_version = 99";
    }

    // The file is reported and left byte for byte as it was.
    void refusesFilesItCannotUse()
    {
        QFETCH(QString, statement);
        Folder folder;
        { TdmLxAccess first(folder.path()); }
        if (statement.startsWith(QLatin1String("CREATE"))) {
            QFile::remove(folder.database());
            QFile::remove(folder.database() + QStringLiteral("-wal"));
            QFile::remove(folder.database() + QStringLiteral("-shm"));
        }
        sql(folder.database(), statement);
        QFile before(folder.database());
        QVERIFY(before.open(QIODevice::ReadOnly));
        // The bytes are kept to prove later that the refused open changed nothing.
        const QByteArray bytes = before.readAll();
        before.close();

        RecordingPresenter boxes;
        TdmLxAccess access(folder.path());
        QVERIFY(!access.IsOpen());
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Error"));
        QVERIFY(before.open(QIODevice::ReadOnly));
        QCOMPARE(before.readAll(), bytes);
    }

    void translateIgnoresCaseAndMatchesBeginnings()
    {
        Folder folder;
        TdmLxAccess access(folder.path());
        // A whole-name match ignores case, non-ASCII letters included, as Ü against ü shows. A
        // beginning of a name matches only when the second argument is true. ExecSQL with false
        // reports an error by returning false, and with true it throws.
        QVERIFY(access.ExecSQL(QStringLiteral("INSERT INTO tblTranslate VALUES ('Müller GmbH', 'Customer 17')"), false));
        QCOMPARE(access.Translate(QStringLiteral("MÜLLER GMBH"), false), QStringLiteral("Customer 17"));
        QCOMPARE(access.Translate(QStringLiteral("müller"), false), QString());
        QCOMPARE(access.Translate(QStringLiteral("müller"), true), QStringLiteral("Customer 17"));
        QVERIFY(!access.ExecSQL(QStringLiteral("SELECT * FROM nothing"), false));
        QVERIFY_THROWS_EXCEPTION(std::exception, access.ExecSQL(QStringLiteral("SELECT * FROM nothing"), true));
    }

    void macroSlotsWithMissingRows()
    {
        Folder folder;
        TdmLxAccess access(folder.path());
        // Only ids 1 to 3 remain, so LoadMacroSlots returns false but still fills the slots it
        // finds. Slot 1 holds fldID 2, and its caption is cut to 16 characters, "A caption
        // longer". Slot 3, for the deleted fldID 4, stays empty.
        access.ExecSQL(QStringLiteral("DELETE FROM tblDestOut WHERE fldID > 3"), true);
        access.ExecSQL(QStringLiteral("UPDATE tblDestOut SET fldEnabled = 1, fldMenuCaption = 'A caption longer than sixteen', "
                                      "fldMacro = 'MsgBox 1' WHERE fldID = 2"), true);
        TLxMacroSlots macroSlots;
        QVERIFY(!access.LoadMacroSlots(macroSlots, false));
        QVERIFY(macroSlots[1].enabled);
        QCOMPARE(macroSlots[1].menuCaption, QStringLiteral("A caption longer"));
        QCOMPARE(macroSlots[1].script, QStringLiteral("MsgBox 1"));
        QCOMPARE(macroSlots[3].menuCaption, QString());
    }

    void compactionChecksFirstAndKeepsTheFile()
    {
        Folder folder;
        TdmLxAccess access(folder.path());
        TdmLxAccCallHist history(&access);
        // 300 calls, each with a 16-character name, give the file content to clear. Clear then
        // gets a Yes, and after compaction the file must still be in place and owner-only.
        for (int i = 0; i < 300; ++i)
            history.WriteCall(*endedCall(true, true, QString(16, QLatin1Char('x'))));
        history.SetLogging(true);
        RecordingPresenter boxes(MessagePresenter::Answer::Yes);
        history.Clear();
        QVERIFY(access.CompactAndRepair());
        QCOMPARE(boxes.boxes.last().caption, QStringLiteral("Congratulations"));
        QCOMPARE(boxes.boxes.last().text, QStringLiteral("Your database has been successfully compacted and repaired."));
        QVERIFY(QFile::exists(folder.database()));
        QVERIFY(ownerOnly(folder.database()));
    }

    void writeCallRecordsTheCall_data()
    {
        QTest::addColumn<bool>("inbound");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("remote");
        // The call type follows from the direction and whether the call connected. The remote
        // number is the caller's number for an inbound call and the line's dialable digits for an
        // outbound one.
        QTest::newRow("answered") << true << true << "Inbound" << "4165550123";
        QTest::newRow("missed") << true << false << "Missed" << "4165550123";
        QTest::newRow("outbound") << false << true << "Outbound" << "201";
        QTest::newRow("unanswered") << false << false << "Unanswered" << "201";
    }

    void writeCallRecordsTheCall()
    {
        QFETCH(bool, inbound);
        QFETCH(bool, connected);
        QFETCH(QString, type);
        QFETCH(QString, remote);
        Folder folder;
        TdmLxAccess access(folder.path());
        TdmLxAccCallHist history(&access);
        history.WriteCall(*endedCall(inbound, connected));
        const TLxCallHistoryModel *model = history.Model();
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->data(model->index(0, TLxCallHistoryModel::CallType), Qt::DisplayRole).toString(), type);
        QCOMPARE(model->data(model->index(0, TLxCallHistoryModel::RemoteNumber), Qt::DisplayRole).toString(), remote);
        QCOMPARE(model->data(model->index(0, TLxCallHistoryModel::TimeCall), Qt::DisplayRole).toString(),
                 QStringLiteral("00:01:05"));
        QCOMPARE(model->Value(0, TLxCallHistoryModel::Appearance).toString(), QStringLiteral("201"));
        QCOMPARE(model->Value(0, TLxCallHistoryModel::CallID).toString(), QStringLiteral("FFFFFFFF"));
        // The trunk comes from the CIL_TRUNK value set in endedCall.
        QCOMPARE(model->Value(0, TLxCallHistoryModel::Trunk).toInt(), 3);
    }

    // A name longer than its column is cut, not the row lost; a cut never
    // splits a character made of two UTF-16 units.
    void longTextsAreCutToTheirColumns()
    {
        // CutToWidth counts UTF-16 units. Fifteen 'a's plus an emoji of two units would need 17,
        // and the emoji would straddle the 16th unit, so it is dropped whole and 15 units remain.
        QCOMPARE(TdmLxAccCallHist::CutToWidth(QStringLiteral("abc"), 16), QStringLiteral("abc"));
        const QString emoji = QString(15, QLatin1Char('a')) + QStringLiteral("😀b");
        QCOMPARE(TdmLxAccCallHist::CutToWidth(emoji, 16), QString(15, QLatin1Char('a')));
        Folder folder;
        TdmLxAccess access(folder.path());
        TdmLxAccCallHist history(&access);
        RecordingPresenter boxes;
        // The long caller name is cut to its 16-character column, "Königlich Bayeri", without a
        // message box and without losing the row.
        history.WriteCall(*endedCall(true, true, QStringLiteral("Königlich Bayerische Staatsbibliothek")));
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(history.Model()->Value(0, TLxCallHistoryModel::CallerName).toString(), QStringLiteral("Königlich Bayeri"));
    }

    void loggingOffWritesNothingAndClearAsksFirst()
    {
        Folder folder;
        TdmLxAccess access(folder.path());
        TdmLxAccCallHist history(&access);
        RecordingPresenter boxes(MessagePresenter::Answer::No);
        // With an empty history, Clear shows no question, so the No answer is never used here.
        history.Clear();   // nothing to clear: no question
        QVERIFY(boxes.boxes.isEmpty());
        history.SetLogging(false);
        history.WriteCall(*endedCall(true, true));
        QCOMPARE(history.Model()->rowCount(), 0);
        history.SetLogging(true);
        history.WriteCall(*endedCall(true, true));
        // The spy is attached after the first logged call, so it sees only the second write, which
        // must insert at the top without a model reset.
        QSignalSpy reset(history.Model(), &QAbstractItemModel::modelReset);
        history.WriteCall(*endedCall(false, true));   // inserted at the top, no reset
        QCOMPARE(reset.count(), 0);
        QCOMPARE(history.Model()->data(history.Model()->index(0, TLxCallHistoryModel::CallType), Qt::DisplayRole).toString(),
                 QStringLiteral("Outbound"));
        // The No answer leaves both rows in place after the one question.
        history.Clear();
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Clear Call History?"));
        QCOMPARE(history.Model()->rowCount(), 2);
        // The answers are replaced so the next question gets Yes and the history empties.
        boxes.answers = {MessagePresenter::Answer::Yes};
        history.Clear();
        QCOMPARE(history.Model()->rowCount(), 0);
    }

    // An export is renamed into place only when it is complete: a failed
    // one leaves the earlier file as it was. The name is taken as given.
    void exportReplacesTheFileOnlyWhenDone()
    {
        Folder folder;
        TdmLxAccess access(folder.path());
        TdmLxAccCallHist history(&access);
        history.WriteCall(*endedCall(true, true, QStringLiteral("Zoë Ångström")));
        const QString target = folder.dir.filePath(QStringLiteral("calls.2026.csv"));
        QFile earlier(target);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier export\n");
        earlier.close();

        // More rows than a Lotus WK1 sheet holds: refused, nothing replaced.
        const QString wk1 = folder.dir.filePath(QStringLiteral("calls.wk1"));
        // The WK1 target starts out holding the earlier content, so a refused export can be shown
        // to keep it.
        QFile::copy(target, wk1);
        // 8,200 inserted rows plus the logged call make 8,201, beyond the 8,192 sheet rows of WK1,
        // which include the names line. With true, a failed insert throws.
        for (int i = 0; i < 8200; ++i)
            access.ExecSQL(QStringLiteral("INSERT INTO tblCallHist (EventTime, Inbound) VALUES ('2026-01-01T00:00:00', 1)"), true);
        const ExportResult refused = TLxHistoryExport::Run(access.filePath(), ExportFormat::LotusWk1, wk1);
        QCOMPARE(refused.status, ExportResult::Status::Failed);
        QVERIFY(refused.message.contains(QLatin1String("8,192")));
        QFile kept(wk1);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("earlier export\n"));
        // No side file named with .part is left after the refusal.
        QVERIFY(!QFile::exists(wk1 + QStringLiteral(".part")));

        const ExportResult written = TLxHistoryExport::Run(access.filePath(), ExportFormat::Text, target);
        QVERIFY2(written.ok(), qPrintable(written.message));
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(earlier.readAll());
        QVERIFY(text.startsWith(QLatin1String("\"CallHistID\"")) || text.startsWith(QLatin1String("CallHistID")));
        QVERIFY(text.contains(QStringLiteral("Zoë Ångström")));
        // Only the target itself matches the name stem, so no temporary file is left beside it.
        QCOMPARE(QDir(folder.path()).entryList({QStringLiteral("calls.2026*")}), QStringList{QStringLiteral("calls.2026.csv")});

        // The two database entries write a one-table SQLite file.
        const QString copy = folder.dir.filePath(QStringLiteral("copy.db"));
        QVERIFY(TLxHistoryExport::Run(access.filePath(), ExportFormat::Access2000, copy).ok());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("copy"));
            db.setDatabaseName(copy);
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("SELECT COUNT(*), MAX(CallerName) FROM tblCallHist")) && query.next());
            // All 8,201 rows are copied. MAX ignores the NULL names of the inserted rows, so it
            // returns the one named call.
            QCOMPARE(query.value(0).toInt(), 8201);
            QCOMPARE(query.value(1).toString(), QStringLiteral("Zoë Ångström"));
        }
        // The connection is removed only after the block has destroyed db and query.
        QSqlDatabase::removeDatabase(QStringLiteral("copy"));
    }

    // Call ids start again every run: an account code reaches only the row
    // this run wrote for the call.
    void accountCodeReachesThisRunsRow()
    {
        Folder folder;
        TdmLxAccess access(folder.path());
        {
            // The earlier run's history object lives in its own scope and is gone before the new
            // one is made. Because endedCall gives the same id every time, the earlier row carries
            // the id the new call will have.
            TdmLxAccCallHist earlierRun(&access);
            earlierRun.WriteCall(*endedCall(true, true));
        }
        TdmLxAccCallHist history(&access);
        const auto call = endedCall(true, true);
        QVERIFY(!history.SetAccountCode(call->ID(), QStringLiteral("ACC1")));   // the earlier run's row
        history.WriteCall(*call);
        QVERIFY(history.SetAccountCode(call->ID(), QStringLiteral("ACC1")));
        QCOMPARE(history.Model()->Value(0, TLxCallHistoryModel::Account).toString(), QStringLiteral("ACC1"));
        // The newest row is at index 0 and got the code. The earlier run's row at index 1 stays
        // without one.
        QCOMPARE(history.Model()->Value(1, TLxCallHistoryModel::Account).toString(), QString());
    }
};

QTEST_MAIN(LocalDatabaseTest)
#include "tst_localdatabase.moc"
