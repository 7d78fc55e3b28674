/*
 * Writes the fixture rows as a CSV file and as an XML rowset file, reads each back with Python's
 * csv module or ElementTree, and compares every cell with expectedText. expectedText gives the
 * text a value should take in these formats: empty for null, a date/time in the pattern passed in,
 * True or False for booleans, and QVariant::toString for everything else.
 */
#include "ExportFixture.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace ExportFixture;

namespace {

// How the value reads in the text formats; `dateFormat` for date/times.
QString expectedText(const ExportColumn &column, const QVariant &value, const QString &dateFormat)
{
    // A null gives an empty string. The CSV check compares it with an empty field, and the XML
    // check pairs it with a missing attribute.
    if (value.isNull())
        return {};
    switch (column.type) {
    case ExportColumn::Type::DateTime:
        return value.toDateTime().toString(dateFormat);
    case ExportColumn::Type::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

} // namespace

class TestTextExport : public QObject
{
    Q_OBJECT

private slots:
    void csv()
    {
        QTemporaryDir dir;
        // The file name has two dots, so the writer must keep the name as given.
        const QString path = dir.filePath(QStringLiteral("calls.v2.csv"));
        const ExportResult result = writeFile(ExportFormat::Text, path);
        QVERIFY2(result.ok(), qPrintable(result.message));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Three CRLFs and three '\n' in total mean that each of the three lines, the names and two
        // rows, ends in CRLF and none in a bare '\n'. The names are quoted.
        QCOMPARE(bytes.count("\r\n"), 3);
        QCOMPARE(bytes.count('\n'), 3);
        QVERIFY(bytes.startsWith("\"CallHistID\",\"EventTime\","));

        // newline='' leaves line endings to the csv module, so CRLF and quoted line breaks parse
        // as CSV defines them.
        const QJsonDocument read = readJson(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import csv, json, sys\n"
                            "with open(sys.argv[1], encoding='utf-8', newline='') as f:\n"
                            "    print(json.dumps(list(csv.reader(f))))\n"),
             path});
        const QJsonArray lines = read.array();
        QCOMPARE(lines.size(), 3);
        const QList<ExportColumn> columns = ExportTable::callHistoryColumns();
        for (qsizetype c = 0; c < columns.size(); ++c)
            QCOMPARE(lines.at(0).toArray().at(c).toString(), columns.at(c).name);
        const QList<QVariantList> expected = rows();
        for (qsizetype r = 0; r < expected.size(); ++r) {
            const QJsonArray line = lines.at(r + 1).toArray();
            // Each row must have exactly one field per column, nulls included.
            QCOMPARE(line.size(), columns.size());
            for (qsizetype c = 0; c < columns.size(); ++c)
                QCOMPARE(line.at(c).toString(),
                         expectedText(columns.at(c), expected.at(r).at(c), QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        }
    }

    void xml()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("calls.xml"));
        const ExportResult result = writeFile(ExportFormat::Xml, path);
        QVERIFY2(result.ok(), qPrintable(result.message));

        // The script collects each AttributeType's name and datatype from the schema namespace,
        // and each data row's attributes as a dict. The namespace strings are matched exactly as
        // the file writes them.
        const QJsonDocument read = readJson(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import json, sys, xml.etree.ElementTree as ET\n"
                            "S = '{uuid:BDC6E3F0-6DA3-11d1-A2A3-00805F9B34FB}'\n"
                            "DT = '{uuid:C2F41010-65B3-11d1-A29F-00AA00C14882}'\n"
                            "RS = '{urn:schemas-microsoft-com:rowset}'\n"
                            "root = ET.parse(sys.argv[1]).getroot()\n"
                            "types = [[a.get('name'), a.find(S + 'datatype').get(DT + 'type')]\n"
                            "         for a in root.iter(S + 'AttributeType')]\n"
                            "rows = [dict(r.attrib) for r in root.find(RS + 'data').findall('{#RowsetSchema}row')]\n"
                            "print(json.dumps({'types': types, 'rows': rows}))\n"),
             path});
        const QJsonObject document = read.object();
        const QList<ExportColumn> columns = ExportTable::callHistoryColumns();
        const QJsonArray types = document.value(QStringLiteral("types")).toArray();
        QCOMPARE(types.size(), columns.size());
        // Column types are spot-checked by position: the first column is int, EventTime is
        // dateTime, and DestAddress carries its own name.
        QCOMPARE(types.at(0).toArray().at(1).toString(), QStringLiteral("int"));
        QCOMPARE(types.at(EventTime).toArray().at(1).toString(), QStringLiteral("dateTime"));
        QCOMPARE(types.at(DestAddress).toArray().at(0).toString(), QStringLiteral("DestAddress"));

        const QJsonArray readRows = document.value(QStringLiteral("rows")).toArray();
        const QList<QVariantList> expected = rows();
        QCOMPARE(readRows.size(), expected.size());
        for (qsizetype r = 0; r < expected.size(); ++r) {
            const QJsonObject row = readRows.at(r).toObject();
            for (qsizetype c = 0; c < columns.size(); ++c) {
                const QVariant &value = expected.at(r).at(c);
                // A null value must leave its attribute out entirely, not write it empty.
                QCOMPARE(row.contains(columns.at(c).name), !value.isNull());
                QCOMPARE(row.value(columns.at(c).name).toString(),
                         expectedText(columns.at(c), value, QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestTextExport)
#include "tst_textexport.moc"
