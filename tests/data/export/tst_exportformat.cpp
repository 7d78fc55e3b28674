/*
 * Checks the export format table and the writer's refusal, cancel and write-failure paths, using
 * in-memory sources and devices instead of real files. AnnouncedRows is a row source whose
 * announced count can differ from the rows it really yields, and it records how many times the
 * writer asked for a row. FullDevice accepts writes only until a byte budget runs out. Each writer
 * test wraps a source in an ExportTable, passes it with a device to ExportWriter::write, and then
 * checks the status, the message, and whether anything was written or fetched.
 */
#include "ExportFixture.h"
#include "ExportFormat.h"

#include <QBuffer>

namespace {

// Announces `count` rows of the call history and gives `given` of them.
class AnnouncedRows : public ExportRowSource
{
public:
    // count is only what rowCount reports, and given is how many calls to next yield a row, so
    // tests can make the two disagree.
    AnnouncedRows(qint64 count, qint64 given) : m_count(count), m_given(given) {}
    qint64 rowCount() override { return m_count; }
    bool next(QVariantList &row) override
    {
        // Post-decrement: with given 2, the first two calls return a row and the third returns
        // false. m_given keeps dropping on later calls, so it goes to -1, -2 and so on.
        if (m_given-- <= 0)
            return false;
        // Every row is a copy of the fixture's first row, because these tests care only about how
        // many rows there are.
        row = ExportFixture::rows().first();
        return true;
    }
    // This counts every call to next, refused ones included, while the source was built with count
    // equal to given. For example, with 100 and 100, three calls leave m_given at 97, so fetched
    // is 3.
    qint64 fetched() const { return m_count - m_given; }

private:
    qint64 m_count;
    qint64 m_given;
};

// A disk that fills up after `room` bytes.
class FullDevice : public QIODevice
{
public:
    explicit FullDevice(qint64 room) : m_room(room)
    {
        // Opening the device lets QIODevice::write reach writeData. The error string is set in
        // advance so that a writer which passes it on produces the message deviceFull looks for.
        open(QIODevice::ReadWrite);
        setErrorString(QStringLiteral("No space left on device"));
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 size) override
    {
        // A write bigger than the room left fails as a whole with -1 and never writes part of the
        // data. With 600 bytes of room, a 500-byte write leaves 100, and a following 200-byte
        // write fails.
        if (size > m_room)
            return -1;
        m_room -= size;
        return size;
    }

private:
    qint64 m_room;
};

} // namespace

class TestExportFormat : public QObject
{
    Q_OBJECT

private slots:
    // Joining every filterEntry pins both the order and the text of all 17 entries, including the
    // two SQLite database entries at the start. The text entry separates its patterns with ';' in
    // filterEntry but with spaces in nameFilter. Its extension is csv, which is not the first
    // pattern.
    void typeList()
    {
        const QList<ExportFormat> &formats = ExportFormat::all();
        QCOMPARE(formats.size(), 17);
        QStringList filter;
        for (const ExportFormat &format : formats)
            filter << format.filterEntry();
        QCOMPARE(filter.join(QLatin1Char('|')),
                 QStringLiteral("Database file (SQLite) (*.db)|Database file (SQLite) (*.db)|dBASE III (*.dbf)|dBASE IV (*.dbf)|"
                                "dBASE 5 (*.dbf)|Microsoft Excel 3 (*.xls)|Microsoft Excel 4 (*.xls)|"
                                "Microsoft Excel 5-7 (*.xls)|Microsoft Excel 97 (*.xls)|"
                                "Microsoft Excel 2000 (*.xls)|Lotus 1-2-3 WK1 (*.wk1)|Lotus 1-2-3 WK3 (*.wk3)|"
                                "Paradox 3 (*.db)|Paradox 4 (*.db)|Paradox 5 (*.db)|"
                                "Text Files (*.txt;*.csv;*.tab;*.asc)|XML (*.xml)"));
        QCOMPARE(ExportFormat::of(ExportFormat::Text).nameFilter(),
                 QStringLiteral("Text Files (*.txt *.csv *.tab *.asc)"));
        QCOMPARE(ExportFormat::of(ExportFormat::Text).extension(), QStringLiteral("csv"));
    }

    // find accepts a short name in any case, or an entry's 1-based number written as text. "18" is
    // one past the last entry, and "excel" on its own matches nothing, even though several names
    // start with it.
    void find_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("number");
        QTest::newRow("short name") << "dbase4" << int(ExportFormat::Dbase4);
        QTest::newRow("any case") << "Excel97" << int(ExportFormat::Excel97);
        QTest::newRow("entry number") << "11" << int(ExportFormat::LotusWk1);
        QTest::newRow("last entry") << "xml" << 17;
        QTest::newRow("number out of range") << "18" << 0;
        QTest::newRow("unknown") << "excel" << 0;
    }
    void find()
    {
        QFETCH(QString, name);
        QFETCH(int, number);
        const std::optional<ExportFormat> format = ExportFormat::find(name);
        // An empty optional is compared as 0. number() is checked against the enum value itself,
        // so the enum values are the 1-based entry numbers.
        QCOMPARE(format ? format->number() : 0, number);
    }

    // Only the last suffix of the file name is replaced, and dots in the folder or earlier in the
    // name stay. A path with no suffix has the companion suffix appended instead.
    void companionFile_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("companion");
        QTest::newRow("dbase") << int(ExportFormat::Dbase3) << "/tmp/calls.dbf" << "/tmp/calls.dbt";
        QTest::newRow("several dots") << int(ExportFormat::Dbase5) << "/tmp/a.b/calls.2026.dbf"
                                      << "/tmp/a.b/calls.2026.dbt";
        QTest::newRow("no extension") << int(ExportFormat::Paradox4) << "/tmp/a.b/calls" << "/tmp/a.b/calls.mb";
    }
    void companionFile()
    {
        QFETCH(int, type);
        QFETCH(QString, path);
        QFETCH(QString, companion);
        const ExportFormat &format = ExportFormat::of(ExportFormat::Type(type));
        QCOMPARE(format.companionPath(path), companion);
        // Whether a companion file is needed depends on the columns. The call history columns need
        // one for these formats, a single 16-wide text column does not, and the sheet format needs
        // none at all.
        QVERIFY(format.needsCompanion(ExportTable::callHistoryColumns()));
        QVERIFY(!format.needsCompanion({{QStringLiteral("Name"), ExportColumn::Type::Text, 16}}));
        QVERIFY(!ExportFormat::of(ExportFormat::Excel97).needsCompanion(ExportTable::callHistoryColumns()));
    }

    // A sheet's rows include the column names, so a full sheet is one
    // history row short of the limit.
    void rowLimit_data()
    {
        // Each row count is at least the sheet's limit. With the header line added it no longer
        // fits: for example, 16,384 history rows plus the names make 16,385 sheet rows against a
        // 16,384-row limit. The limit is expected in the message with a thousands separator.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("limit");
        QTest::newRow("excel3") << int(ExportFormat::Excel3) << 16384 << "16,384";
        QTest::newRow("excel4") << int(ExportFormat::Excel4) << 20000 << "16,384";
        QTest::newRow("excel5") << int(ExportFormat::Excel5) << 16384 << "16,384";
        QTest::newRow("excel97") << int(ExportFormat::Excel97) << 65536 << "65,536";
        QTest::newRow("excel2000") << int(ExportFormat::Excel2000) << 1000000 << "65,536";
        QTest::newRow("wk1") << int(ExportFormat::LotusWk1) << 8192 << "8,192";
        QTest::newRow("wk3") << int(ExportFormat::LotusWk3) << 8192 << "8,192";
    }
    void rowLimit()
    {
        QFETCH(int, type);
        QFETCH(int, rows);
        QFETCH(QString, limit);
        // Count and given are equal here, so fetched stays an exact count of calls to next.
        AnnouncedRows source(rows, rows);
        const ExportTable table(QStringLiteral("tblCallHist"), ExportTable::callHistoryColumns(), &source);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        const ExportResult result = ExportWriter::write(ExportFormat::Type(type), table, &out);
        QCOMPARE(result.status, ExportResult::Status::Failed);
        QVERIFY2(result.message.contains(limit), qPrintable(result.message));
        // The refusal must come from rowCount alone: no byte is written and next is never called.
        QCOMPARE(out.size(), 0);
        QCOMPARE(source.fetched(), 0);
    }

    void cancel()
    {
        AnnouncedRows source(100, 100);
        const ExportTable table(QStringLiteral("tblCallHist"), ExportTable::callHistoryColumns(), &source);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        qint64 lastTotal = 0;
        // The callback returns false once done reaches 3, which cancels the export. The writer
        // must stop without asking for a fourth row, and total must be the announced count of 100.
        const ExportResult result = ExportWriter::write(ExportFormat::Text, table, &out, nullptr,
                                                        [&](qint64 done, qint64 total) {
                                                            lastTotal = total;
                                                            return done < 3;
                                                        });
        QCOMPARE(result.status, ExportResult::Status::Canceled);
        QCOMPARE(lastTotal, 100);
        QCOMPARE(source.fetched(), 3);
    }

    void refusals_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<QString>("message");
        // Two rows are given against five announced, so the text writer must notice that the table
        // changed under it. The other two rows announce 2 and give 2, so only the format itself is
        // refused: dBASE IV because no memo device was passed, and the Access entry with a message
        // naming SQLite.
        QTest::newRow("fewer rows than announced") << int(ExportFormat::Text) << qint64(5) << "changed";
        QTest::newRow("memo without its file") << int(ExportFormat::Dbase4) << qint64(2) << "memo file";
        QTest::newRow("access") << int(ExportFormat::Access97) << qint64(2) << "SQLite";
    }
    void refusals()
    {
        QFETCH(int, type);
        QFETCH(qint64, announced);
        QFETCH(QString, message);
        AnnouncedRows source(announced, 2);
        const ExportTable table(QStringLiteral("tblCallHist"), ExportTable::callHistoryColumns(), &source);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        const ExportResult result = ExportWriter::write(ExportFormat::Type(type), table, &out);
        QCOMPARE(result.status, ExportResult::Status::Failed);
        QVERIFY2(result.message.contains(message), qPrintable(result.message));
    }

    void deviceFull_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("text") << int(ExportFormat::Text);
        QTest::newRow("xml") << int(ExportFormat::Xml);
        QTest::newRow("dbase4") << int(ExportFormat::Dbase4);
        QTest::newRow("wk1") << int(ExportFormat::LotusWk1);
        QTest::newRow("excel4") << int(ExportFormat::Excel4);
        QTest::newRow("excel97") << int(ExportFormat::Excel97);
    }
    // The main device has room for 600 bytes, and the memo buffer is unbounded, so only the main
    // device runs out. Every listed format must report Failed and carry the device's own error
    // string, rather than claiming success.
    void deviceFull()
    {
        QFETCH(int, type);
        ExportRowList source(ExportFixture::rows());
        const ExportTable table(QStringLiteral("tblCallHist"), ExportTable::callHistoryColumns(), &source);
        FullDevice main(600);
        QBuffer memo;
        memo.open(QIODevice::ReadWrite);
        const ExportResult result = ExportWriter::write(ExportFormat::Type(type), table, &main, &memo);
        QCOMPARE(result.status, ExportResult::Status::Failed);
        QVERIFY2(result.message.contains(QStringLiteral("No space left on device")), qPrintable(result.message));
    }
};

QTEST_GUILESS_MAIN(TestExportFormat)
#include "tst_exportformat.moc"
