/*
 * Builds a 1-2-3 WK1 or WK3 worksheet in memory as a stream of records, each a 16-bit opcode and
 * length followed by data. Sheet turns cells into records in the layout of the chosen release.
 * write() adds the header records, the name row, one row per table row and a closing record, then
 * hands the whole buffer to the device in one put().
 */
#include "LotusWriter.h"

#include "Cp1252.h"
#include "ExportRun.h"
#include "ExportValue.h"

#include <QIODevice>
#include <QtEndian>

#include <cmath>

namespace {

// WK1 format bytes: unprotected, "special" formats.
constexpr quint8 FormatGeneral = 0x71;
constexpr quint8 FormatDate = 0x79;  // D4, long international date
constexpr quint8 FormatTime = 0x7B;  // D8, long international time

// Collects records in memory; nothing reaches the device until write() ends.
class Records
{
public:
    void add(quint16 opcode, const QByteArray &data)
    {
        char head[4];
        qToLittleEndian(opcode, head);
        // The length field is 16 bits, so each record's data must stay under 65,536 bytes.
        qToLittleEndian(quint16(data.size()), head + 2);
        m_bytes.append(head, 4);
        m_bytes.append(data);
    }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

QByteArray le16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// An 80-bit x87 extended float, the number format of WK3.
QByteArray extended(double value)
{
    // Zero stays all zero bytes, since frexp gives no usable exponent for it.
    QByteArray bytes(10, '\0');
    if (value == 0)
        return bytes;
    int exponent = 0;
    // value = mantissa * 2^exponent with the mantissa in [0.5, 1). Shifting by 64 puts its leading
    // 1 in bit 63, the x87 explicit integer bit.
    const double mantissa = std::frexp(std::fabs(value), &exponent); // [0.5, 1)
    const quint64 significand = quint64(std::ldexp(mantissa, 64));
    // The explicit integer bit shifts the power down by one, and 16383 is the bias. For 1.0, frexp
    // gives 0.5 and exponent 1, so the significand is 2^63 and the field is 0x3FFF.
    const quint16 signExponent = quint16((value < 0 ? 0x8000 : 0) | (exponent - 1 + 16383));
    qToLittleEndian(significand, bytes.data());
    qToLittleEndian(signExponent, bytes.data() + 8);
    return bytes;
}

class Sheet
{
public:
    explicit Sheet(LotusWriter::Release release) : m_release(release) {}

    // The limit the header comment gives per label, passed to the encoder.
    int maxLabel() const { return m_release == LotusWriter::Release::Wk1 ? 240 : 511; }

    void label(int column, int row, const QString &text)
    {
        // The label text begins with an apostrophe and ends with a NUL byte.
        add(m_release == LotusWriter::Release::Wk1 ? 0x0F : 0x16, column, row, FormatGeneral,
            '\'' + Cp1252::encode(text, maxLabel()) + '\0');
    }

    void number(int column, int row, double value, quint8 format = FormatGeneral)
    {
        QByteArray data;
        if (m_release == LotusWriter::Release::Wk1) {
            data.resize(8);
            // WK1 stores the plain 8-byte little-endian double.
            qToLittleEndian(value, data.data());
        } else {
            data = extended(value);
        }
        add(m_release == LotusWriter::Release::Wk1 ? 0x0E : 0x17, column, row, format, data);
    }

    Records records;

private:
    void add(quint16 opcode, int column, int row, quint8 format, const QByteArray &value)
    {
        QByteArray data;
        if (m_release == LotusWriter::Release::Wk1) {
            // WK1 cell address: format byte, then column and row as 16-bit values.
            data = char(format) + le16(quint16(column)) + le16(quint16(row));
        } else {
            // WK3 has no format byte here, so the format argument is dropped and date/times stay
            // bare numbers.
            data = le16(quint16(row)) + char(0) + char(column); // row, sheet, column
        }
        records.add(opcode, data + value);
    }

    LotusWriter::Release m_release;
};

} // namespace

bool LotusWriter::write(ExportRun &run, Release release, QIODevice &out)
{
    const QList<ExportColumn> &columns = run.columns();
    // WK3 stores the column in one byte, so 256 columns (0 to 255) is the most that fits.
    if (columns.size() > 256)
        return run.fail(QStringLiteral("A 1-2-3 sheet holds at most 256 columns."));
    const int lastColumn = int(columns.size()) - 1;
    // Row 0 holds the names, so with 3 table rows the data rows are 1 to 3 and the last row is 3.
    const int lastRow = int(run.total());

    Sheet sheet(release);
    if (release == Release::Wk1) {
        sheet.records.add(0x00, le16(0x0406));
        sheet.records.add(0x06, le16(0) + le16(0) + le16(quint16(lastColumn)) + le16(quint16(lastRow)));
    } else {
        QByteArray bof = le16(0x1000) + le16(0x0004) + le16(0x0001) + le16(quint16(lastRow))
            + char(0) + char(0) + char(lastColumn) + char(0) + char(0) + char(0);
        // The WK3 header is zero-padded to 26 bytes.
        bof += QByteArray(26 - bof.size(), '\0');
        sheet.records.add(0x00, bof);
    }

    for (int c = 0; c <= lastColumn; ++c)
        sheet.label(c, 0, columns.at(c).name);

    QVariantList row;
    int r = 0;
    while (run.next(row)) {
        // Incremented before writing, so the first table row lands in row 1, below the names.
        ++r;
        for (int c = 0; c <= lastColumn; ++c) {
            const QVariant &value = row.at(c);
            // A null writes no record, leaving the cell empty.
            if (value.isNull())
                continue;
            switch (columns.at(c).type) {
            case ExportColumn::Type::Integer:
                sheet.number(c, r, value.toDouble());
                break;
            case ExportColumn::Type::DateTime: {
                const double days = ExportValue::serialDays(value.toDateTime());
                // A duration on 1899-12-30 gives days below 1; for example 00:01:05 is 65/86400,
                // about 0.00075, and gets the time format.
                sheet.number(c, r, days, days < 1 ? FormatTime : FormatDate);
                break;
            }
            case ExportColumn::Type::Boolean:
                sheet.number(c, r, value.toBool() ? 1 : 0);
                break;
            case ExportColumn::Type::Text:
            case ExportColumn::Type::Memo:
                sheet.label(c, r, value.toString());
                break;
            }
        }
    }
    // A count mismatch or cancel returns before anything reaches the device.
    if (!run.finish())
        return false;
    // The empty 0x01 record is always the last one added.
    sheet.records.add(0x01, {});
    return run.put(out, sheet.records.bytes());
}
