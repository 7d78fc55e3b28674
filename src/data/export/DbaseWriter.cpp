/*
 * Writes the run as a dBASE table, plus a memo file when any column is a memo. The field list
 * comes from the columns, and the header, carrying the record count from run.total(), goes out
 * first, followed by one fixed-length record per row. MemoFile stores memo texts and returns the
 * block number each record keeps; it must begin before the first row and end after run.finish,
 * when it rewrites its header. The table ends with one 0x1A byte.
 */
#include "DbaseWriter.h"

#include "Cp1252.h"
#include "ExportRun.h"
#include "ExportValue.h"

#include <QDate>
#include <QIODevice>
#include <QSet>
#include <QtEndian>

#include <cstring>
#include <optional>

namespace {

constexpr int BlockSize = 512;
constexpr char LanguageDriverWindows1252 = 0x03;

struct Field
{
    QByteArray name;
    char type;
    int length;
};

// Fixed widths per type: 11 for integers, 19 for the date/time text, 10 for a memo block number
// and 1 for a logical. A text's width is bounded to 1 through 254, so 0 gives 1 and 300 gives 254.
Field fieldFor(const ExportColumn &column)
{
    switch (column.type) {
    case ExportColumn::Type::Integer:
        return {{}, 'N', 11};
    case ExportColumn::Type::DateTime:
        return {{}, 'C', 19};
    case ExportColumn::Type::Text:
        return {{}, 'C', qBound(1, column.width, 254)};
    case ExportColumn::Type::Memo:
        return {{}, 'M', 10};
    case ExportColumn::Type::Boolean:
        return {{}, 'L', 1};
    }
    return {};
}

// Cut to 10 characters; a name already taken ends in a number instead.
QList<QByteArray> fieldNames(const QList<ExportColumn> &columns)
{
    QList<QByteArray> names;
    QSet<QByteArray> taken;
    for (const ExportColumn &column : columns) {
        // Names are Windows-1252 and upper-cased; two columns named callername both give
        // CALLERNAME, and the second becomes CALLERNAM1.
        QByteArray name = Cp1252::encode(column.name, 10).toUpper();
        for (int n = 1; taken.contains(name); ++n) {
            const QByteArray suffix = QByteArray::number(n);
            name = name.left(10 - suffix.size()) + suffix;
        }
        taken.insert(name);
        names.append(name);
    }
    return names;
}

void putLe16(QByteArray &bytes, int at, quint16 value) { qToLittleEndian(value, bytes.data() + at); }
void putLe32(QByteArray &bytes, int at, quint32 value) { qToLittleEndian(value, bytes.data() + at); }

// Cuts to length, then pads with spaces on the right, or on the left when right-aligned: 42 in a
// width of 11 becomes nine spaces followed by 42.
QByteArray padded(const QByteArray &value, int length, bool rightAlign = false)
{
    const QByteArray cut = value.left(length);
    return rightAlign ? cut.rightJustified(length, ' ') : cut.leftJustified(length, ' ');
}

// Writes the memo file in 512-byte blocks, block 0 being the header; m_nextBlock is the first
// block not yet used.
class MemoFile
{
public:
    MemoFile(ExportRun &run, DbaseWriter::Level level, QIODevice &device)
        : m_run(run), m_level(level), m_device(device) {}

    bool begin()
    {
        // end seeks back to rewrite the header, which a sequential device cannot do.
        if (m_device.isSequential())
            return m_run.fail(QStringLiteral("The memo file must be a random-access file."));
        return m_run.put(m_device, header());
    }

    // Writes one memo; its first block number, or 0 for an empty memo.
    quint32 add(const QString &text)
    {
        if (text.isEmpty())
            return 0;
        const QByteArray data = Cp1252::encode(text);
        QByteArray block;
        // Level Dbase3 ends a memo with two 0x1A bytes. The other level puts an 8-byte prefix
        // first, whose length field counts the text plus 8 (100 bytes give 108), and ends with two
        // 0x1F bytes.
        if (m_level == DbaseWriter::Level::Dbase3) {
            block = data + "\x1a\x1a";
        } else {
            block = QByteArray("\xff\xff\x08\x00", 4) + QByteArray(4, '\0') + data + "\x1f\x1f";
            putLe32(block, 4, quint32(data.size() + 8));
        }
        // Pads to whole blocks: a 102-byte block becomes 512 bytes and a 600-byte one 1,024,
        // advancing m_nextBlock by 1 or 2.
        block.append(QByteArray((BlockSize - block.size() % BlockSize) % BlockSize, '\0'));
        const quint32 first = m_nextBlock;
        m_nextBlock += block.size() / BlockSize;
        // A failed write also answers 0, which leaves the record's field blank.
        return m_run.put(m_device, block) ? first : 0;
    }

    bool end()
    {
        // Rewrites block 0 with the final next free block, then returns to the end of the file.
        if (!m_device.seek(0))
            return m_run.fail(QStringLiteral("Cannot write the memo file: %1").arg(m_device.errorString()));
        return m_run.put(m_device, header()) && m_device.seek(m_device.size());
    }

private:
    QByteArray header() const
    {
        QByteArray bytes(BlockSize, '\0');
        putLe32(bytes, 0, m_nextBlock);
        if (m_level == DbaseWriter::Level::Dbase3)
            bytes[16] = 0x03;
        else
            putLe16(bytes, 20, BlockSize);
        return bytes;
    }

    ExportRun &m_run;
    DbaseWriter::Level m_level;
    QIODevice &m_device;
    quint32 m_nextBlock = 1;
};

} // namespace

bool DbaseWriter::write(ExportRun &run, Level level, QIODevice &out, QIODevice *memo)
{
    const QList<ExportColumn> &columns = run.columns();
    if (columns.size() > 255)
        return run.fail(QStringLiteral("A dBASE table holds at most 255 fields."));

    QList<Field> fields;
    const QList<QByteArray> names = fieldNames(columns);
    bool hasMemo = false;
    int recordLength = 1; // the deletion flag
    for (qsizetype i = 0; i < columns.size(); ++i) {
        Field field = fieldFor(columns.at(i));
        field.name = names.at(i);
        hasMemo |= field.type == 'M';
        recordLength += field.length;
        fields.append(field);
    }
    if (hasMemo && !memo)
        return run.fail(QStringLiteral("The table has memo fields but no memo file was given."));

    // 32 bytes of header, 32 per field descriptor and one terminator byte: three fields give 129.
    const int headerLength = 32 + 32 * int(fields.size()) + 1;
    QByteArray header(headerLength, '\0');
    char version = 0x03;
    // With a memo file, the version byte depends on the level.
    if (hasMemo)
        version = level == Level::Dbase3 ? char(0x83) : char(0x8B);
    header[0] = version;
    const QDate today = QDate::currentDate();
    // The year is stored in one byte, as years since 1900.
    header[1] = char(today.year() - 1900);
    header[2] = char(today.month());
    header[3] = char(today.day());
    // The record count is written before any row is read, so it comes from run.total().
    putLe32(header, 4, quint32(run.total()));
    putLe16(header, 8, quint16(headerLength));
    putLe16(header, 10, quint16(recordLength));
    header[29] = LanguageDriverWindows1252;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        char *descriptor = header.data() + 32 + 32 * i;
        // Names take at most 10 bytes; the rest of the name area before the type byte stays zero.
        memcpy(descriptor, fields.at(i).name.constData(), fields.at(i).name.size());
        descriptor[11] = fields.at(i).type;
        descriptor[16] = char(fields.at(i).length);
    }
    header[headerLength - 1] = 0x0D;
    if (!run.put(out, header))
        return false;

    std::optional<MemoFile> memoFile;
    if (hasMemo) {
        memoFile.emplace(run, level, *memo);
        if (!memoFile->begin())
            return false;
    }

    QVariantList row;
    QByteArray record;
    while (run.next(row)) {
        // Each record opens with a space, the flag of a record that is not deleted.
        record = " ";
        for (qsizetype i = 0; i < row.size(); ++i) {
            const QVariant &value = row.at(i);
            const Field &field = fields.at(i);
            if (value.isNull()) {
                // A null fills the field with spaces, or with '?' for a logical.
                record += QByteArray(field.length, field.type == 'L' ? '?' : ' ');
                continue;
            }
            switch (columns.at(i).type) {
            case ExportColumn::Type::Integer:
                record += padded(QByteArray::number(value.toLongLong()), field.length, true);
                break;
            case ExportColumn::Type::DateTime:
                record += padded(ExportValue::dateTimeText(value.toDateTime()).toLatin1(), field.length);
                break;
            case ExportColumn::Type::Text:
                record += padded(Cp1252::encode(value.toString(), field.length), field.length);
                break;
            case ExportColumn::Type::Memo: {
                const quint32 block = memoFile->add(value.toString());
                // The memo field holds the block number right-aligned, or blanks for an empty
                // memo.
                record += block ? padded(QByteArray::number(block), field.length, true)
                                : QByteArray(field.length, ' ');
                break;
            }
            case ExportColumn::Type::Boolean:
                record += value.toBool() ? 'T' : 'F';
                break;
            }
        }
        if (!run.put(out, record))
            return false;
    }
    // finish comes before the memo header rewrite and the end-of-file byte; if it fails, neither
    // is written.
    if (!run.finish())
        return false;
    if (memoFile && !memoFile->end())
        return false;
    return run.put(out, QByteArray(1, 0x1A));
}
