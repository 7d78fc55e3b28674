/*
 * Lays out a compound document holding one stream. The stream takes sectors 0 onward, one
 * directory sector follows, then the FAT and any DIFAT sectors; a fixed-point loop sizes these
 * before any byte is built. The header, stream, directory, FAT and DIFAT are built as separate
 * buffers and written in file order, so sector n sits at byte 512 × (n + 1).
 */
#include "CompoundFile.h"

#include <QIODevice>
#include <QtEndian>

#include <cstring>

namespace {

constexpr int SectorSize = 512;
constexpr int MiniStreamCutoff = 4096;
// A FAT or DIFAT sector holds 128 four-byte sector numbers.
constexpr int EntriesPerSector = SectorSize / 4;
constexpr int HeaderDifatEntries = 109;
constexpr quint32 FreeSector = 0xFFFFFFFF;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FatSector = 0xFFFFFFFD;
constexpr quint32 DifatSector = 0xFFFFFFFC;
constexpr quint32 NoStream = 0xFFFFFFFF;

void put16(QByteArray &bytes, int at, quint16 value) { qToLittleEndian(value, bytes.data() + at); }
void put32(QByteArray &bytes, int at, quint32 value) { qToLittleEndian(value, bytes.data() + at); }

// Rounds up: 4,097 bytes need 9 sectors.
int sectorsFor(qint64 bytes) { return int((bytes + SectorSize - 1) / SectorSize); }

// The name is stored as UTF-16, at most 31 characters, with its byte length including the
// terminator at offset 64 (Workbook gives 18). The type, colour, sibling links, child, first
// sector and size follow at fixed offsets.
QByteArray directoryEntry(const QString &name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    QByteArray entry(128, '\0');
    for (qsizetype i = 0; i < name.size() && i < 31; ++i)
        put16(entry, int(2 * i), name.at(i).unicode());
    put16(entry, 64, quint16(2 * (name.size() + 1)));
    entry[66] = char(type);
    entry[67] = 1; // black
    put32(entry, 68, NoStream);
    put32(entry, 72, NoStream);
    put32(entry, 76, child);
    put32(entry, 116, start);
    put32(entry, 120, size);
    return entry;
}

QByteArray emptyEntry()
{
    QByteArray entry(128, '\0');
    put32(entry, 68, NoStream);
    put32(entry, 72, NoStream);
    put32(entry, 76, NoStream);
    return entry;
}

} // namespace

bool CompoundFile::write(QIODevice &out, const QString &streamName, QByteArray stream)
{
    // Padding to the cutoff keeps the stream in regular sectors: 3,000 bytes become 4,096, which
    // is eight sectors.
    if (stream.size() < MiniStreamCutoff)
        stream.append(QByteArray(MiniStreamCutoff - stream.size(), '\0'));
    const int streamSectors = sectorsFor(stream.size());
    const int directorySectors = 1;

    // The FAT covers every sector, its own and the DIFAT's included.
    int fatSectors = 1;
    int difatSectors = 0;
    // Repeats until the counts stop changing, because each added FAT or DIFAT sector is itself a
    // sector the FAT must map. Past the header's 109 FAT sector numbers, each DIFAT sector holds
    // 127 more plus a link. With an 8-sector stream, the total is 10 and one FAT sector suffices
    // on the first pass.
    for (;;) {
        const int total = streamSectors + directorySectors + fatSectors + difatSectors;
        const int neededFat = (total + EntriesPerSector - 1) / EntriesPerSector;
        const int neededDifat = neededFat > HeaderDifatEntries
            ? (neededFat - HeaderDifatEntries + EntriesPerSector - 2) / (EntriesPerSector - 1) : 0;
        if (neededFat == fatSectors && neededDifat == difatSectors)
            break;
        fatSectors = neededFat;
        difatSectors = neededDifat;
    }
    const quint32 directoryStart = quint32(streamSectors);
    const quint32 fatStart = directoryStart + directorySectors;
    const quint32 difatStart = fatStart + fatSectors;

    QByteArray header(SectorSize, '\0');
    const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    memcpy(header.data(), signature, 8);
    put16(header, 24, 0x003E);
    put16(header, 26, 0x0003);
    put16(header, 28, 0xFFFE);
    put16(header, 30, 9); // 512-byte sectors
    put16(header, 32, 6); // 64-byte mini sectors
    put32(header, 44, quint32(fatSectors));
    put32(header, 48, directoryStart);
    put32(header, 56, MiniStreamCutoff);
    put32(header, 60, EndOfChain);
    put32(header, 64, 0);
    put32(header, 68, difatSectors ? difatStart : EndOfChain);
    put32(header, 72, quint32(difatSectors));
    // The header lists the first 109 FAT sectors; unused slots stay free.
    for (int i = 0; i < HeaderDifatEntries; ++i)
        put32(header, 76 + 4 * i, i < fatSectors ? fatStart + quint32(i) : FreeSector);

    // The root's child is entry 1, the stream, which starts at sector 0 with a size of at least
    // 4,096. Two empty entries fill the rest of the 512-byte directory sector.
    QByteArray directory = directoryEntry(QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0)
        + directoryEntry(streamName, 2, NoStream, 0, quint32(stream.size())) + emptyEntry() + emptyEntry();

    // Filling with 0xFF leaves every unmapped entry as FreeSector.
    QByteArray fat(fatSectors * SectorSize, '\xFF');
    // The stream is one chain, each sector pointing to the next; with 8 sectors, entry 7 ends it.
    for (int i = 0; i < streamSectors; ++i)
        put32(fat, 4 * i, i + 1 < streamSectors ? quint32(i + 1) : EndOfChain);
    put32(fat, int(4 * directoryStart), EndOfChain);
    for (int i = 0; i < fatSectors; ++i)
        put32(fat, int(4 * (fatStart + i)), FatSector);
    for (int i = 0; i < difatSectors; ++i)
        put32(fat, int(4 * (difatStart + i)), DifatSector);

    QByteArray difat(difatSectors * SectorSize, '\xFF');
    // FAT sector numbers past the header's 109 go into DIFAT sectors, 127 to each.
    for (int i = HeaderDifatEntries; i < fatSectors; ++i) {
        const int slot = i - HeaderDifatEntries;
        const int sector = slot / (EntriesPerSector - 1);
        put32(difat, sector * SectorSize + 4 * (slot % (EntriesPerSector - 1)), fatStart + quint32(i));
    }
    // The last four bytes of each DIFAT sector link to the next DIFAT sector; the last one ends
    // the chain.
    for (int i = 0; i < difatSectors; ++i)
        put32(difat, i * SectorSize + SectorSize - 4,
              i + 1 < difatSectors ? difatStart + quint32(i + 1) : EndOfChain);

    // Pads the stream to whole sectors; its size already went into the directory entry, so the
    // recorded size excludes this padding.
    stream.append(QByteArray(streamSectors * SectorSize - stream.size(), '\0'));
    for (const QByteArray &part : {header, stream, directory, fat, difat}) {
        // Stops at the first short write.
        if (out.write(part) != part.size())
            return false;
    }
    return true;
}
