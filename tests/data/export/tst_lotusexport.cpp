/*
 * Writes the fixture rows as WK1 and WK3 sheets and reads them back through the external wks2csv
 * tool. A Python one-liner turns the tool's CSV output into JSON so that each cell can be compared
 * according to its column's type. Both tests skip when wks2csv is not on the search path. readBack
 * checks values, blanks, label cutting and date forms, and fullSheet checks that a sheet filled to
 * its exact row limit loses no row.
 */
#include "ExportFixture.h"

#include <QJsonArray>
#include <QStandardPaths>

using namespace ExportFixture;

class TestLotusExport : public QObject
{
    Q_OBJECT

private slots:
    void readBack_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("longestLabel");
        // longestLabel is how many characters of a memo survive, because memo text is expected cut
        // to 240 in WK1 and 511 in WK3.
        QTest::newRow("wk1") << int(ExportFormat::LotusWk1) << "calls.wk1" << 240;
        QTest::newRow("wk3") << int(ExportFormat::LotusWk3) << "calls.wk3" << 511;
    }
    void readBack()
    {
        const QString wks2csv = QStandardPaths::findExecutable(QStringLiteral("wks2csv"));
        if (wks2csv.isEmpty())
            QSKIP("wks2csv (libwps-tools) is not installed");
        QFETCH(int, type);
        QFETCH(QString, fileName);
        QFETCH(int, longestLabel);

        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        const ExportResult result = writeFile(ExportFormat::Type(type), path);
        QVERIFY2(result.ok(), qPrintable(result.message));

        const QString csvPath = dir.filePath(QStringLiteral("read.csv"));
        QProcess reader;
        // -e reads label text as CP1252, -D makes the tool print dates as yyyy-MM-dd to match the
        // comparison below, and -o writes the CSV to csvPath instead of standard output.
        reader.start(wks2csv, {QStringLiteral("-e"), QStringLiteral("CP1252"), QStringLiteral("-D"),
                               QStringLiteral("%Y-%m-%d"), QStringLiteral("-o"), csvPath, path});
        QVERIFY(reader.waitForFinished(60000));
        QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError());
        // Python's csv module parses quoted fields and embedded line breaks, and json.dumps
        // returns a list of rows of strings.
        const QJsonDocument read = readJson(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import csv, json, sys\n"
                            "with open(sys.argv[1], encoding='utf-8', newline='') as f:\n"
                            "    print(json.dumps(list(csv.reader(f))))\n"),
             csvPath});
        // wks2csv's own header line, the column names, the rows.
        const QJsonArray lines = read.array();
        // Four lines at least: the tool's header, the names and the fixture's two rows.
        QVERIFY(lines.size() >= 4);
        const QList<ExportColumn> columns = ExportTable::callHistoryColumns();
        for (qsizetype c = 0; c < columns.size(); ++c)
            QCOMPARE(lines.at(1).toArray().at(c).toString(), columns.at(c).name);
        const QList<QVariantList> expected = rows();
        for (qsizetype r = 0; r < expected.size(); ++r) {
            // r + 2 skips the tool's header line and the names line.
            const QJsonArray line = lines.at(r + 2).toArray();
            for (qsizetype c = 0; c < columns.size(); ++c) {
                const QVariant &value = expected.at(r).at(c);
                const QString got = line.at(c).toString();
                const QByteArray where = columns.at(c).name.toUtf8() + " of row " + QByteArray::number(r + 1);
                // A null value is expected as an empty cell.
                if (value.isNull()) {
                    QVERIFY2(got.isEmpty(), where);
                    continue;
                }
                switch (columns.at(c).type) {
                case ExportColumn::Type::Integer:
                    QCOMPARE(got.toInt(), value.toInt());
                    break;
                case ExportColumn::Type::Boolean:
                    // Booleans are stored as numbers, so they read back as 1 or 0.
                    QCOMPARE(got, value.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
                    break;
                case ExportColumn::Type::Text:
                    QCOMPARE(got, value.toString());
                    break;
                case ExportColumn::Type::Memo:
                    QCOMPARE(got, value.toString().left(longestLabel));
                    break;
                case ExportColumn::Type::DateTime: {
                    const QDateTime when = value.toDateTime();
                    // WK3 stores date/times as bare serial days counted from day zero, 1899-12-30.
                    // For example, 12:00 on the day two days later gives 2 + 0.5 = 2.5. The
                    // tolerance is relative, days times 1e-5, to match the six digits the tool
                    // prints.
                    if (type == ExportFormat::LotusWk3) {
                        // Bare serial days, which wks2csv prints to 6 digits.
                        const double days = QDate(1899, 12, 30).daysTo(when.date())
                            + when.time().msecsSinceStartOfDay() / 86400000.0;
                        QVERIFY2(qAbs(got.toDouble() - days) <= days * 1e-5, where + " reads " + got.toUtf8());
                    } else if (when.date() == QDate(1899, 12, 30)) {
                        QCOMPARE(got, when.time().toString(QStringLiteral("HH:mm:ss")));
                    } else {
                        QCOMPARE(got, when.date().toString(QStringLiteral("yyyy-MM-dd")));
                    }
                    break;
                }
                }
            }
        }
    }

    // 8,191 rows and the names fill the sheet's 8,192 rows exactly.
    void fullSheet()
    {
        const QString wks2csv = QStandardPaths::findExecutable(QStringLiteral("wks2csv"));
        if (wks2csv.isEmpty())
            QSKIP("wks2csv (libwps-tools) is not installed");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("full.wk1"));
        // 8,191 copies of the second fixture row, with the last one's id set to 8191, so the final
        // line of output can be recognised.
        QList<QVariantList> table(8191, rows().at(1));
        table.last()[CallHistID] = 8191;
        const ExportResult result = writeFile(ExportFormat::LotusWk1, path, table);
        QVERIFY2(result.ok(), qPrintable(result.message));

        QProcess reader;
        // Without -o the CSV goes to standard output. That gives one header line from the tool
        // plus the 8,192 sheet rows, and the last line must be the row with id 8191.
        reader.start(wks2csv, {path});
        QVERIFY(reader.waitForFinished(60000));
        const QList<QByteArray> lines = reader.readAllStandardOutput().trimmed().split('\n');
        QCOMPARE(lines.size(), 1 + 8192);
        QVERIFY2(lines.last().startsWith("\"8191\","), lines.last());
    }
};

QTEST_GUILESS_MAIN(TestLotusExport)
#include "tst_lotusexport.moc"
