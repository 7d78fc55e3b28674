/*
 * Writes the sample call history in five Excel formats and reads each file back with python3's
 * xlrd. It checks the BIFF version, the date mode, the sheet name, the header row, each cell's
 * type and value, and the text limits of each format. A second test fills a whole BIFF8 sheet to
 * produce a file large enough to need an extended FAT. The whole class is skipped when xlrd is
 * missing.
 */
#include "ExportFixture.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace ExportFixture;

namespace {

// xlrd's cell types.
enum CellType { Empty = 0, TextCell = 1, NumberCell = 2, DateCell = 3, BooleanCell = 4 };

QString readerScript()
{
    // With a third argument the script prints only the last row's cells; "rows" is always the full
    // count, header included.
    return QStringLiteral(
        "import json, sys, xlrd\n"
        "book = xlrd.open_workbook(sys.argv[1])\n"
        "sheet = book.sheet_by_index(0)\n"
        "cells = [[[c.ctype, c.value] for c in sheet.row(r)] for r in range(sheet.nrows)]\n"
        "print(json.dumps({'biff': book.biff_version, 'sheet': sheet.name, 'datemode': book.datemode,\n"
        "                  'cells': cells if len(sys.argv) < 3 else cells[-1:], 'rows': sheet.nrows}))\n");
}

double serialDays(const QDateTime &when)
{
    // Serial day number counted from 1899-12-30 plus the fraction of the day. For example,
    // 2026-12-12 14:05:09 is that date's day count plus 50709/86400, and duration(65) is
    // 65000/86400000.
    return QDate(1899, 12, 30).daysTo(when.date()) + when.time().msecsSinceStartOfDay() / 86400000.0;
}

} // namespace

class TestExcelExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // QSKIP in initTestCase skips every test function of the class.
        if (!hasPythonModule(QStringLiteral("xlrd")))
            QSKIP("python3-xlrd is not installed");
    }

    void readBack_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("biff");
        QTest::addColumn<int>("longestText");
        QTest::addColumn<QString>("polishName");
        // Formats before BIFF8 cut text to 255 characters and write it in a single-byte code page,
        // so letters outside it become "?" while ó is kept. BIFF8 keeps the Polish name whole and
        // cuts text only at 4000 characters.
        QTest::newRow("excel3") << int(ExportFormat::Excel3) << 30 << 255 << "?ukasz ?ó??";
        QTest::newRow("excel4") << int(ExportFormat::Excel4) << 40 << 255 << "?ukasz ?ó??";
        QTest::newRow("excel5") << int(ExportFormat::Excel5) << 50 << 255 << "?ukasz ?ó??";
        QTest::newRow("excel97") << int(ExportFormat::Excel97) << 80 << 4000 << "Łukasz Żółć";
        QTest::newRow("excel2000") << int(ExportFormat::Excel2000) << 80 << 4000 << "Łukasz Żółć";
    }
    void readBack()
    {
        QFETCH(int, type);
        QFETCH(int, biff);
        QFETCH(int, longestText);
        QFETCH(QString, polishName);

        QList<QVariantList> table = rows();
        table[1][CalledName] = QStringLiteral("Łukasz Żółć");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("calls.2026.xls"));
        const ExportResult result = writeFile(ExportFormat::Type(type), path, table);
        QVERIFY2(result.ok(), qPrintable(result.message));

        const QJsonObject read = readJson(QStringLiteral("/usr/bin/python3"),
                                          {QStringLiteral("-c"), readerScript(), path}).object();
        QCOMPARE(read.value(QStringLiteral("biff")).toInt(), biff);
        QCOMPARE(read.value(QStringLiteral("datemode")).toInt(), 0);
        // The sheet name is compared only for BIFF5 and later.
        if (biff >= 50)
            QCOMPARE(read.value(QStringLiteral("sheet")).toString(), QStringLiteral("tblCallHist"));
        const QJsonArray cells = read.value(QStringLiteral("cells")).toArray();
        // One header row of column names, then one row per table row.
        QCOMPARE(cells.size(), 1 + table.size());

        const QList<ExportColumn> columns = ExportTable::callHistoryColumns();
        for (qsizetype c = 0; c < columns.size(); ++c)
            QCOMPARE(cells.at(0).toArray().at(c).toArray().at(1).toString(), columns.at(c).name);
        for (qsizetype r = 0; r < table.size(); ++r) {
            const QJsonArray line = cells.at(r + 1).toArray();
            for (qsizetype c = 0; c < columns.size(); ++c) {
                const QVariant &value = table.at(r).at(c);
                // A row shorter than the column list is read as empty cells past its end, which
                // the null check below accepts.
                const QJsonArray cell = c < line.size() ? line.at(c).toArray() : QJsonArray{Empty, QString()};
                const int cellType = cell.at(0).toInt();
                const QJsonValue got = cell.at(1);
                const QByteArray where = columns.at(c).name.toUtf8() + " of row " + QByteArray::number(r + 1);
                if (value.isNull()) {
                    QVERIFY2(cellType == Empty, where);
                    continue;
                }
                switch (columns.at(c).type) {
                case ExportColumn::Type::Integer:
                    // Integers are number cells compared as doubles, so CallHistID 1 must read as
                    // 1.0.
                    QVERIFY2(cellType == NumberCell && got.toDouble() == value.toDouble(), where);
                    break;
                case ExportColumn::Type::DateTime:
                    QVERIFY2(cellType == DateCell, where);
                    // The exact comparison requires the writer to produce the same double, whole
                    // days plus the day fraction, that serialDays computes.
                    QCOMPARE(got.toDouble(), serialDays(value.toDateTime()));
                    break;
                case ExportColumn::Type::Boolean:
                    QVERIFY2(cellType == BooleanCell && got.toInt() == int(value.toBool()), where);
                    break;
                case ExportColumn::Type::Text:
                case ExportColumn::Type::Memo:
                    QVERIFY2(cellType == TextCell, where);
                    if (c == CalledName && r == 1)
                        QCOMPARE(got.toString(), polishName);
                    else
                        QCOMPARE(got.toString(), value.toString().left(longestText));
                    break;
                }
            }
        }
    }

    // 65,535 rows and the names fill a BIFF8 sheet; the file is large
    // enough to need more FAT sectors than the compound file's header lists.
    void fullSheet()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("full.xls"));
        // 65,535 copies of the first row plus the header make 65,536 rows, the most a BIFF8 sheet
        // holds; the last copy gets id 65535 so it can be told apart.
        QList<QVariantList> table(65535, rows().at(0));
        table.last()[CallHistID] = 65535;
        const ExportResult result = writeFile(ExportFormat::Excel97, path, table);
        QVERIFY2(result.ok(), qPrintable(result.message));
        // The header lists 109 FAT sectors. Each 512-byte sector holds 128 entries, so 109 × 128 ×
        // 512 = 7,143,424 bytes is the most those sectors can map. A larger file needs more.
        QVERIFY(QFileInfo(path).size() > 109 * 128 * 512);

        const QJsonObject read = readJson(QStringLiteral("/usr/bin/python3"),
                                          {QStringLiteral("-c"), readerScript(), path, QStringLiteral("last")})
                                     .object();
        // Reading the last row proves the reader can follow the FAT chain to the end of the file.
        QCOMPARE(read.value(QStringLiteral("rows")).toInt(), 65536);
        const QJsonArray last = read.value(QStringLiteral("cells")).toArray().at(0).toArray();
        QCOMPARE(last.at(CallHistID).toArray().at(1).toDouble(), 65535.0);
        // The full 300-character comment survives in the last row, so BIFF8 did not cut it.
        QCOMPARE(last.at(Comment).toArray().at(1).toString(), longComment());
    }
};

QTEST_GUILESS_MAIN(TestExcelExport)
#include "tst_excelexport.moc"
