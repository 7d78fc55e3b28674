/*
 * Serialises an export run into a BIFF worksheet. A Stream collects records (a 16-bit type, a
 * 16-bit length, then the data), and Data builds each record's data field by field in
 * little-endian order. For BIFF3 and BIFF4, one worksheet substream goes straight to the device.
 * For BIFF5 and BIFF8, a workbook-globals substream comes first; its BOUNDSHEET offset is patched
 * once the sheet's start is known, and CompoundFile wraps the whole stream. Fonts, formats and XFs
 * are written before the sheet because every cell names an XF by index, and XF 15 to 17 must match
 * CellXf.
 */
#include "BiffWriter.h"

#include "CompoundFile.h"
#include "Cp1252.h"
#include "ExportRun.h"
#include "ExportValue.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>

namespace {

using Version = BiffWriter::Version;

// Cell texts longer than these are cut. BIFF8 counts UTF-16 units; older versions count
// Windows-1252 characters of one byte each.
constexpr int MaxBiff8Text = 4000;
constexpr int MaxOldText = 255;

// Cell formats, by XF index.
enum CellXf : quint16 { XfGeneral = 15, XfDateTime = 16, XfDuration = 17 };

// Accumulates the record bytes of one stream; the version decides which record layout each writer
// picks.
class Stream
{
public:
    explicit Stream(Version version) : m_version(version) {}

    Version version() const { return m_version; }

    // Each record is its type and data length, little-endian, followed by the data; readers walk
    // the stream record by record using that length.
    void record(quint16 type, const QByteArray &data)
    {
        append16(type);
        append16(quint16(data.size()));
        m_bytes.append(data);
    }
    qsizetype size() const { return m_bytes.size(); }
    // Overwrites four bytes already written; used to fill in the sheet offset in BOUNDSHEET after
    // the fact.
    void patch32(qsizetype at, quint32 value) { qToLittleEndian(value, m_bytes.data() + at); }
    QByteArray &bytes() { return m_bytes; }

private:
    void append16(quint16 value)
    {
        char le[2];
        qToLittleEndian(value, le);
        m_bytes.append(le, 2);
    }

    Version m_version;
    QByteArray m_bytes;
};

// Builds a record's data by chained appends, each value little-endian; it converts to QByteArray
// wherever a record takes one.
class Data
{
public:
    Data &u8(quint8 v) { m_bytes.append(char(v)); return *this; }
    Data &u16(quint16 v) { char le[2]; qToLittleEndian(v, le); m_bytes.append(le, 2); return *this; }
    Data &u32(quint32 v) { char le[4]; qToLittleEndian(v, le); m_bytes.append(le, 4); return *this; }
    Data &f64(double v) { char le[8]; qToLittleEndian(v, le); m_bytes.append(le, 8); return *this; }
    Data &raw(const QByteArray &bytes) { m_bytes.append(bytes); return *this; }
    Data &zeros(int count) { m_bytes.append(QByteArray(count, '\0')); return *this; }
    operator QByteArray() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// True when every UTF-16 unit is below 0x100, so the text can be stored one byte per character; an
// empty text counts as fitting.
bool fitsLatin1(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
}

// BIFF8 strings: compressed (one byte a character) when every character is
// Latin-1, else UTF-16.
QByteArray unicodeChars(QStringView text)
{
    if (fitsLatin1(text))
        return text.toLatin1();
    // Two bytes per UTF-16 unit, low byte first; a surrogate pair stays as two units.
    QByteArray bytes(text.size() * 2, '\0');
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian(text.at(i).unicode(), bytes.data() + 2 * i);
    return bytes;
}

// Cuts to `max` UTF-16 units without splitting a surrogate pair.
QString cut(const QString &text, int max)
{
    if (text.size() <= max)
        return text;
    // When the last kept unit would be the high half of a pair, one unit fewer is kept: with max
    // 4000 and a high surrogate at index 3999, the result has 3999 units.
    return text.left(text.at(max - 1).isHighSurrogate() ? max - 1 : max);
}

// A cell text: a 16-bit length, then the characters.
QByteArray cellString(Version version, const QString &text)
{
    if (version == Version::Biff8) {
        const QString value = cut(text, MaxBiff8Text);
        // The length counts characters, not bytes, and the option byte after it is 0 for one byte
        // each or 1 for UTF-16; a text of 5,000 units is cut to 4,000.
        return Data().u16(quint16(value.size())).u8(fitsLatin1(value) ? 0 : 1).raw(unicodeChars(value));
    }
    // Older versions have no option byte; the length is the byte count of the Windows-1252 text,
    // at most 255.
    const QByteArray value = Cp1252::encode(text, MaxOldText);
    return Data().u16(quint16(value.size())).raw(value);
}

// A name or format text: an 8-bit length, then the characters.
QByteArray shortString(Version version, const QString &text)
{
    // The 8-bit length takes the text size as it is; the callers here pass sheet names cut to 31
    // characters or short fixed texts, which fit.
    if (version == Version::Biff8)
        return Data().u8(quint8(text.size())).u8(fitsLatin1(text) ? 0 : 1).raw(unicodeChars(text));
    const QByteArray value = Cp1252::encode(text, 255);
    return Data().u8(quint8(value.size())).raw(value);
}

// BIFF3 and BIFF4 each have their own BOF record type, while BIFF5 and BIFF8 share one.
quint16 bofType(Version version)
{
    switch (version) {
    case Version::Biff3: return 0x0209;
    case Version::Biff4: return 0x0409;
    default: return 0x0809;
    }
}

// Opens a substream; substream is the type that write passes, one value for the workbook globals
// and another for the worksheet.
void writeBof(Stream &s, quint16 substream)
{
    switch (s.version()) {
    case Version::Biff3:
    case Version::Biff4:
        s.record(bofType(s.version()), Data().u16(0).u16(substream).u16(0));
        break;
    case Version::Biff5:
        // Excel 5.0's build and year, which readers take for BIFF5 rather
        // than the Excel 95 flavour.
        s.record(0x0809, Data().u16(0x0500).u16(substream).u16(3218).u16(1993));
        break;
    case Version::Biff8:
        s.record(0x0809, Data().u16(0x0600).u16(substream).u16(0x0DBB).u16(0x07CC).u32(0).u32(0x06));
        break;
    }
}

void writeFonts(Stream &s)
{
    // Font 4 does not exist in the index space; five records fill 0 to 5.
    const QString arial = QStringLiteral("Arial");
    const int count = s.version() >= Version::Biff5 ? 5 : 4;
    for (int i = 0; i < count; ++i) {
        // Every font is Arial with the same settings; BIFF5 and BIFF8 use a longer FONT record
        // than BIFF3 and BIFF4.
        if (s.version() >= Version::Biff5) {
            s.record(0x0031, Data().u16(200).u16(0).u16(0x7FFF).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0)
                                 .raw(shortString(s.version(), arial)));
        } else {
            s.record(0x0231, Data().u16(200).u16(0).u16(0x7FFF).raw(shortString(s.version(), arial)));
        }
    }
}

// General, the date/time and the duration format. BIFF3 and BIFF4 number
// formats by their order; later versions by index (164 on are custom).
void writeFormats(Stream &s, quint16 &dateTimeFormat, quint16 &durationFormat)
{
    const QString dateTime = QStringLiteral("yyyy-mm-dd hh:mm:ss");
    const QString duration = QStringLiteral("[h]:mm:ss");
    switch (s.version()) {
    case Version::Biff3:
        // Written in this order so that General is format 0, the date/time format 1 and the
        // duration format 2.
        for (const QString &f : {QStringLiteral("General"), dateTime, duration})
            s.record(0x001E, shortString(s.version(), f));
        dateTimeFormat = 1;
        durationFormat = 2;
        break;
    case Version::Biff4:
        // BIFF4 FORMAT records put a 16-bit field before the text; it is written as zero because
        // order alone numbers the formats.
        for (const QString &f : {QStringLiteral("General"), dateTime, duration})
            s.record(0x041E, Data().u16(0).raw(shortString(s.version(), f)));
        dateTimeFormat = 1;
        durationFormat = 2;
        break;
    case Version::Biff5:
    case Version::Biff8:
        // General is built in here, so only the two custom formats are written, each under its own
        // index.
        dateTimeFormat = 164;
        durationFormat = 165;
        // BIFF8 gives these texts a 16-bit length, as in cells.
        s.record(0x041E, Data().u16(dateTimeFormat).raw(s.version() == Version::Biff8
                                                            ? cellString(s.version(), dateTime)
                                                            : shortString(s.version(), dateTime)));
        s.record(0x041E, Data().u16(durationFormat).raw(s.version() == Version::Biff8
                                                            ? cellString(s.version(), duration)
                                                            : shortString(s.version(), duration)));
        break;
    }
}

// XF 0 to 14 are style records, 15 the default cell format; 16 and 17 the
// date/time and duration cells.
void writeXfs(Stream &s, quint16 dateTimeFormat, quint16 durationFormat)
{
    // Writes one XF: style XFs take format 0, cell XFs take the format passed in.
    auto xf = [&s](bool style, quint16 format) {
        // Locked; a style's parent field is all ones, a cell's is style 0.
        const quint16 typeAndParent = style ? 0xFFF5 : 0x0001;
        const quint8 used = style ? 0 : 0x04; // the cell sets its own number format
        switch (s.version()) {
        case Version::Biff3:
            s.record(0x0243, Data().u8(0).u8(quint8(format)).u8(style ? 0x05 : 0x01).u8(used)
                                 .u16(style ? 0xFFF0 : 0x0000).u16(0x0001).u32(0));
            break;
        case Version::Biff4:
            s.record(0x0443, Data().u8(0).u8(quint8(format)).u16(typeAndParent).u8(0x20).u8(used)
                                 .u16(0x0001).u32(0));
            break;
        case Version::Biff5:
            s.record(0x00E0, Data().u16(0).u16(format).u16(typeAndParent).u8(0x20).u8(used)
                                 .u32(0x000020C0).u32(0));
            break;
        case Version::Biff8:
            s.record(0x00E0, Data().u16(0).u16(format).u16(typeAndParent).u8(0x20).u8(0).u8(0).u8(used)
                                 .u32(0).u32(0).u16(0x20C0));
            break;
        }
    };
    // Call order fixes the indices: the fifteen style XFs take 0 to 14, then the General,
    // date/time and duration cells land on 15, 16 and 17, the values CellXf names. Reordering
    // these calls would give cells the wrong format.
    for (int i = 0; i < 15; ++i)
        xf(true, 0);
    xf(false, 0);
    xf(false, dateTimeFormat);
    xf(false, durationFormat);
    // The built-in "Normal" style on XF 0.
    s.record(0x0293, Data().u16(0x8000).u8(0).u8(0xFF));
}

// Bounds of the used area, from row 0 and column 0 up to, but not including, rows and columns.
// BIFF8 widens the row fields to 32 bits; older versions keep 16.
void writeDimensions(Stream &s, int rows, int columns)
{
    if (s.version() == Version::Biff8)
        s.record(0x0200, Data().u32(0).u32(quint32(rows)).u16(0).u16(quint16(columns)).u16(0));
    else
        s.record(0x0200, Data().u16(0).u16(quint16(rows)).u16(0).u16(quint16(columns)).u16(0));
}

void writeWindow2(Stream &s)
{
    // Grid lines, headings, zero values, automatic grid colour; first sheet
    // selected and shown.
    if (s.version() == Version::Biff8)
        s.record(0x023E, Data().u16(0x06B6).u16(0).u16(0).u32(64).u16(0).u16(0).u32(0));
    else
        s.record(0x023E, Data().u16(0x06B6).u16(0).u16(0).u32(0));
}

// Writes single cells; each record gives the row, the column and an XF index, and a cell that is
// never written stays empty.
class Cells
{
public:
    explicit Cells(Stream &s) : m_s(s) {}

    // Text cells always use the General XF; the text encoding follows the stream's version.
    void label(int row, int column, const QString &text)
    {
        m_s.record(0x0204, Data().u16(quint16(row)).u16(quint16(column)).u16(XfGeneral).raw(
                               cellString(m_s.version(), text)));
    }
    // Numbers are 64-bit floats; xf picks how a reader shows them, General unless a date/time or
    // duration XF is given.
    void number(int row, int column, double value, quint16 xf = XfGeneral)
    {
        m_s.record(0x0203, Data().u16(quint16(row)).u16(quint16(column)).u16(xf).f64(value));
    }
    void boolean(int row, int column, bool value)
    {
        m_s.record(0x0205, Data().u16(quint16(row)).u16(quint16(column)).u16(XfGeneral).u8(value).u8(0));
    }

private:
    Stream &m_s;
};

// Writes the dimensions, a header row of column names in row 0, then table rows from row 1. When
// the run fails to finish, it returns false and the sheet gets no WINDOW2 or EOF.
bool writeSheet(ExportRun &run, Stream &s)
{
    const QList<ExportColumn> &columns = run.columns();
    // The extent comes from run.total() before any row is read; with 10 rows and 3 columns, it
    // spans 11 rows and 3 columns.
    writeDimensions(s, int(run.total()) + 1, int(columns.size()));
    Cells cells(s);
    for (int c = 0; c < columns.size(); ++c)
        cells.label(0, c, columns.at(c).name);

    QVariantList row;
    int r = 0;
    while (run.next(row)) {
        ++r;
        for (int c = 0; c < columns.size(); ++c) {
            // Values pair with columns by position, so each row needs one value per column.
            const QVariant &value = row.at(c);
            // A null writes no record, which leaves the cell empty.
            if (value.isNull())
                continue;
            switch (columns.at(c).type) {
            case ExportColumn::Type::Integer:
                // Integers are stored as floating-point number cells.
                cells.number(r, c, value.toDouble());
                break;
            case ExportColumn::Type::DateTime: {
                const double days = ExportValue::serialDays(value.toDateTime());
                // A serial value below 1 lies on the day 1899-12-30, so it is shown as a duration:
                // 0.5 gets XF 17 and reads as 12:00:00, while any value of 1 or more gets XF 16.
                cells.number(r, c, days, days < 1 ? XfDuration : XfDateTime);
                break;
            }
            case ExportColumn::Type::Boolean:
                cells.boolean(r, c, value.toBool());
                break;
            case ExportColumn::Type::Text:
            case ExportColumn::Type::Memo:
                cells.label(r, c, value.toString());
                break;
            }
        }
    }
    // finish must follow the last next; only after that do the closing records go out.
    if (!run.finish())
        return false;
    writeWindow2(s);
    // EOF ends the worksheet substream.
    s.record(0x000A, {});
    return true;
}

// For example, In/Out:All becomes In_Out_All, and an empty table name gives Sheet1.
QString sheetName(const QString &tableName)
{
    // Sheet names hold 31 characters and none of : \ / ? * [ ].
    QString name = tableName.left(31);
    for (QChar &c : name) {
        if (QStringLiteral(":\\/?*[]").contains(c))
            c = QLatin1Char('_');
    }
    return name.isEmpty() ? QStringLiteral("Sheet1") : name;
}

} // namespace

bool BiffWriter::write(ExportRun &run, Version version, QIODevice &out)
{
    // The column limit is checked first, so nothing is written for a table that is too wide.
    if (run.columns().size() > 256)
        return run.fail(QStringLiteral("An Excel sheet holds at most 256 columns."));

    Stream s(version);
    quint16 dateTimeFormat = 0;
    quint16 durationFormat = 0;

    // BIFF3 and BIFF4 get one worksheet substream: code page 1252, the font, format and XF tables,
    // then the cells, written to out as they are with no container.
    if (version == Version::Biff3 || version == Version::Biff4) {
        writeBof(s, 0x0010);
        s.record(0x0042, Data().u16(1252));
        writeFonts(s);
        writeFormats(s, dateTimeFormat, durationFormat);
        writeXfs(s, dateTimeFormat, durationFormat);
        if (!writeSheet(run, s))
            return false;
        // Everything so far lives in s, so nothing reaches out unless writeSheet succeeds.
        return run.put(out, s.bytes());
    }

    // Workbook globals, then the sheet; BOUNDSHEET points at the sheet's BOF.
    writeBof(s, 0x0005);
    // Code page 1200 marks the UTF-16 texts of BIFF8; BIFF5 stays on 1252.
    s.record(0x0042, Data().u16(version == Version::Biff8 ? 1200 : 1252));
    // The workbook window settings, written as fixed values.
    s.record(0x003D, Data().u16(0).u16(0).u16(0x3000).u16(0x2000).u16(0x0038).u16(0).u16(0).u16(1).u16(0x0258));
    writeFonts(s);
    writeFormats(s, dateTimeFormat, durationFormat);
    writeXfs(s, dateTimeFormat, durationFormat);
    // BOUNDSHEET's first data field sits four bytes past its record header and holds the sheet's
    // stream offset; 0 is written now and patched once the offset is known.
    const qsizetype sheetOffset = s.size() + 4;
    s.record(0x0085, Data().u32(0).u8(0).u8(0).raw(shortString(version, sheetName(run.tableName()))));
    s.record(0x000A, {});
    // After the globals' EOF, the stream size is exactly where the sheet's BOF will start, so that
    // value is patched in.
    s.patch32(sheetOffset, quint32(s.size()));
    writeBof(s, 0x0010);
    if (!writeSheet(run, s))
        return false;

    // BIFF8 readers look for a stream named Workbook, BIFF5 readers for Book.
    const QString streamName = version == Version::Biff8 ? QStringLiteral("Workbook") : QStringLiteral("Book");
    // A device error goes to run.fail along with the device's message.
    if (!CompoundFile::write(out, streamName, s.bytes()))
        return run.fail(QStringLiteral("Cannot write the file: %1").arg(out.errorString()));
    return true;
}
