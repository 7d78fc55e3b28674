/*
 * Writes a table as an XML rowset: one s:AttributeType per column with its data type, then one
 * empty z:row element per table row carrying the non-null values as attributes named after the
 * columns. QXmlStreamWriter streams straight to the device, so its error state is checked after
 * each row and again at the end.
 */
#include "XmlRowsetWriter.h"

#include "ExportRun.h"

#include <QIODevice>
#include <QDateTime>
#include <QXmlStreamWriter>

namespace {

// Type attributes go in a nested s:datatype element; every column is marked as possibly null.
void writeDataType(QXmlStreamWriter &xml, const ExportColumn &column)
{
    xml.writeStartElement(QStringLiteral("s:datatype"));
    switch (column.type) {
    case ExportColumn::Type::Integer:
        xml.writeAttribute(QStringLiteral("dt:type"), QStringLiteral("int"));
        xml.writeAttribute(QStringLiteral("dt:maxLength"), QStringLiteral("4"));
        xml.writeAttribute(QStringLiteral("rs:precision"), QStringLiteral("10"));
        xml.writeAttribute(QStringLiteral("rs:fixedlength"), QStringLiteral("true"));
        break;
    case ExportColumn::Type::DateTime:
        xml.writeAttribute(QStringLiteral("dt:type"), QStringLiteral("dateTime"));
        xml.writeAttribute(QStringLiteral("rs:dbtype"), QStringLiteral("variantdate"));
        xml.writeAttribute(QStringLiteral("dt:maxLength"), QStringLiteral("16"));
        xml.writeAttribute(QStringLiteral("rs:fixedlength"), QStringLiteral("true"));
        break;
    case ExportColumn::Type::Text:
        xml.writeAttribute(QStringLiteral("dt:type"), QStringLiteral("string"));
        // Text columns announce their width in characters, for example 16 for CallerName.
        xml.writeAttribute(QStringLiteral("dt:maxLength"), QString::number(column.width));
        break;
    case ExportColumn::Type::Memo:
        xml.writeAttribute(QStringLiteral("dt:type"), QStringLiteral("string"));
        xml.writeAttribute(QStringLiteral("dt:maxLength"), QStringLiteral("536870910"));
        xml.writeAttribute(QStringLiteral("rs:long"), QStringLiteral("true"));
        break;
    case ExportColumn::Type::Boolean:
        xml.writeAttribute(QStringLiteral("dt:type"), QStringLiteral("boolean"));
        xml.writeAttribute(QStringLiteral("dt:maxLength"), QStringLiteral("2"));
        xml.writeAttribute(QStringLiteral("rs:fixedlength"), QStringLiteral("true"));
        break;
    }
    xml.writeAttribute(QStringLiteral("rs:maybenull"), QStringLiteral("true"));
    xml.writeEndElement();
}

// Integers go through toLongLong, date/times use the format below, and booleans become "True" or
// "False". Texts and memos fall through to toString().
QString attributeValue(const ExportColumn &column, const QVariant &value)
{
    switch (column.type) {
    case ExportColumn::Type::Integer:
        return QString::number(value.toLongLong());
    case ExportColumn::Type::DateTime:
        // Date and time are joined by a literal T.
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    case ExportColumn::Type::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ExportColumn::Type::Text:
    case ExportColumn::Type::Memo:
        break;
    }
    return value.toString();
}

} // namespace

bool XmlRowsetWriter::write(ExportRun &run, QIODevice &out)
{
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartElement(QStringLiteral("xml"));
    xml.writeAttribute(QStringLiteral("xmlns:s"), QStringLiteral("uuid:BDC6E3F0-6DA3-11d1-A2A3-00805F9B34FB"));
    xml.writeAttribute(QStringLiteral("xmlns:dt"), QStringLiteral("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882"));
    xml.writeAttribute(QStringLiteral("xmlns:rs"), QStringLiteral("urn:schemas-microsoft-com:rowset"));
    xml.writeAttribute(QStringLiteral("xmlns:z"), QStringLiteral("#RowsetSchema"));

    xml.writeStartElement(QStringLiteral("s:Schema"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("RowsetSchema"));
    xml.writeStartElement(QStringLiteral("s:ElementType"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("row"));
    xml.writeAttribute(QStringLiteral("content"), QStringLiteral("eltOnly"));
    // Columns are numbered from 1 in the schema.
    int number = 0;
    for (const ExportColumn &column : run.columns()) {
        xml.writeStartElement(QStringLiteral("s:AttributeType"));
        xml.writeAttribute(QStringLiteral("name"), column.name);
        xml.writeAttribute(QStringLiteral("rs:number"), QString::number(++number));
        xml.writeAttribute(QStringLiteral("rs:nullable"), QStringLiteral("true"));
        writeDataType(xml, column);
        xml.writeEndElement();
    }
    xml.writeEmptyElement(QStringLiteral("s:extends"));
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("rs:rowbase"));
    xml.writeEndElement(); // s:ElementType
    xml.writeEndElement(); // s:Schema

    xml.writeStartElement(QStringLiteral("rs:data"));
    QVariantList row;
    while (run.next(row)) {
        // Attributes written next attach to this empty element until the next element starts.
        xml.writeEmptyElement(QStringLiteral("z:row"));
        for (qsizetype i = 0; i < row.size(); ++i) {
            // A null value writes no attribute, and its absence stands for the empty cell.
            if (!row.at(i).isNull())
                xml.writeAttribute(run.columns().at(i).name, attributeValue(run.columns().at(i), row.at(i)));
        }
        // Checked per row so a failing device stops the loop early instead of after the whole
        // table.
        if (xml.hasError())
            return run.fail(QStringLiteral("Cannot write the file: %1").arg(out.errorString()));
    }
    // On a count mismatch or cancel, rs:data and xml stay unclosed; the caller discards such
    // partial output.
    if (!run.finish())
        return false;
    xml.writeEndElement(); // rs:data
    xml.writeEndElement(); // xml
    // Closes any elements still open; the error check after it covers the closing writes.
    xml.writeEndDocument();
    if (xml.hasError())
        return run.fail(QStringLiteral("Cannot write the file: %1").arg(out.errorString()));
    return true;
}
