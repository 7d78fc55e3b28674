/*
 * Writes the sample call history as dBASE III, IV and 5 files with a memo file, then reads them
 * back with python3's dbfread. It checks the header version byte, language driver and encoding,
 * the ten-character field names, and every value by column type. The test is skipped when dbfread
 * is missing.
 */
#include "ExportFixture.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace ExportFixture;

class TestDbaseExport : public QObject
{
    Q_OBJECT

private slots:
    void readBack_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("version");
        // Expected header version byte as dbfread reports it for each format. All three write a
        // memo file.
        QTest::newRow("dbase3") << int(ExportFormat::Dbase3) << 0x83;
        QTest::newRow("dbase4") << int(ExportFormat::Dbase4) << 0x8B;
        QTest::newRow("dbase5") << int(ExportFormat::Dbase5) << 0x8B;
    }
    void readBack()
    {
        if (!hasPythonModule(QStringLiteral("dbfread")))
            QSKIP("python3-dbfread is not installed");
        QFETCH(int, type);
        QFETCH(int, version);

        QList<QVariantList> table = rows();
        // Longer than its 16 characters, and with characters Windows-1252
        // lacks: cut to the width, the missing ones as "?".
        table[1][CalledName] = QStringLiteral("Łukasz Żółć € Desk 7");

        QTemporaryDir dir;
        // The name has two dots, and the memo file replaces only the last extension, giving
        // calls.2026.dbt.
        const QString path = dir.filePath(QStringLiteral("calls.2026.dbf"));
        const ExportResult result = writeFile(ExportFormat::Type(type), path, table);
        QVERIFY2(result.ok(), qPrintable(result.message));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("calls.2026.dbt"))));

        const QJsonDocument read = readJson(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import json, sys, dbfread\n"
                            "t = dbfread.DBF(sys.argv[1], load=True)\n"
                            "print(json.dumps({'version': t.header.dbversion,\n"
                            "                  'language': t.header.language_driver,\n"
                            "                  'encoding': t.encoding,\n"
                            "                  'fields': [[f.name, f.type, f.length] for f in t.fields],\n"
                            "                  'rows': [list(r.values()) for r in t.records]}))\n"),
             path});
        const QJsonObject document = read.object();
        QCOMPARE(document.value(QStringLiteral("version")).toInt(), version);
        // The language driver and the encoding dbfread chooses must both agree on Windows-1252.
        QCOMPARE(document.value(QStringLiteral("language")).toInt(), 0x03);
        QCOMPARE(document.value(QStringLiteral("encoding")).toString(), QStringLiteral("cp1252"));

        const QJsonArray fields = document.value(QStringLiteral("fields")).toArray();
        const QList<ExportColumn> columns = ExportTable::callHistoryColumns();
        QCOMPARE(fields.size(), columns.size());
        // Field names are upper-cased and cut to ten characters: CancelCallWaiting becomes
        // CANCELCALL and ForceLongDist becomes FORCELONGD.
        QCOMPARE(fields.at(CancelCallWaiting).toArray().at(0).toString(), QStringLiteral("CANCELCALL"));
        QCOMPARE(fields.at(ForceLongDist).toArray().at(0).toString(), QStringLiteral("FORCELONGD"));
        // The 300-character comment is stored as a memo field, type M, so it reads back whole.
        QCOMPARE(fields.at(Comment).toArray().at(1).toString(), QStringLiteral("M"));

        const QJsonArray readRows = document.value(QStringLiteral("rows")).toArray();
        QCOMPARE(readRows.size(), table.size());
        for (qsizetype r = 0; r < table.size(); ++r) {
            const QJsonArray row = readRows.at(r).toArray();
            for (qsizetype c = 0; c < columns.size(); ++c) {
                const QVariant &value = table.at(r).at(c);
                const QJsonValue got = row.at(c);
                const QByteArray where = columns.at(c).name.toUtf8() + " of row " + QByteArray::number(r + 1);
                switch (columns.at(c).type) {
                case ExportColumn::Type::Integer:
                    QVERIFY2(value.isNull() ? got.isNull() : got.toInt() == value.toInt(), where);
                    break;
                case ExportColumn::Type::Boolean:
                    QVERIFY2(value.isNull() ? got.isNull() : got.toBool() == value.toBool(), where);
                    break;
                case ExportColumn::Type::DateTime:
                    // Durations come back on 1899-12-30 too, so 65 seconds compares as "1899-12-30
                    // 00:01:05".
                    QCOMPARE(got.toString(), value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
                    break;
                case ExportColumn::Type::Memo:
                    QVERIFY2(value.isNull() ? got.isNull() : got.toString() == value.toString(), where);
                    break;
                case ExportColumn::Type::Text:
                    // The replaced called name of the second row is checked on its own below.
                    if (c != CalledName || r != 1)
                        QCOMPARE(got.toString(), value.toString());
                    break;
                }
            }
        }
        // Cut to 16 characters, "Łukasz Żółć € Desk 7" becomes "Łukasz Żółć € De". Ł, Ż, ł and ć
        // have no Windows-1252 code and become "?", while ó and € exist and are kept.
        QCOMPARE(readRows.at(1).toArray().at(CalledName).toString(), QStringLiteral("?ukasz ?ó?? € De"));
    }
};

QTEST_GUILESS_MAIN(TestDbaseExport)
#include "tst_dbaseexport.moc"
