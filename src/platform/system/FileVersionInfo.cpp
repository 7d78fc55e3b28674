/*
 * Reads a file's version strings from an ELF section named .halcyte_version or, when that section
 * is absent or empty, from the file's Qt plugin metadata. The file is memory-mapped and wrapped
 * without copying. findSection() picks the 32- or 64-bit header layout from the class byte, walks
 * the section header table and returns the matching section's bytes. parseSection() then reads its
 * NUL-separated KEY=value entries. A malformed header or an out-of-range offset gives an empty
 * result, not an error.
 */
#include "FileVersionInfo.h"

#include <QFile>
#include <QJsonObject>
#include <QPluginLoader>

#include <elf.h>

#include <cstring>

namespace {

constexpr char SectionName[] = ".halcyte_version";

template<typename Ehdr, typename Shdr>
QByteArray findSection(const QByteArray &image)
{
    if (image.size() < qsizetype(sizeof(Ehdr)))
        return {};
    Ehdr header;
    std::memcpy(&header, image.constData(), sizeof header);
    // Computed in 64 bits so a large offset plus entry count cannot wrap before it is compared
    // with the file size.
    const quint64 tableEnd = quint64(header.e_shoff) + quint64(header.e_shnum) * sizeof(Shdr);
    // A header whose entry size differs from this layout, whose name table index is out of range,
    // or whose table runs past the file end gives nothing.
    if (header.e_shentsize != sizeof(Shdr) || header.e_shstrndx >= header.e_shnum
        || tableEnd > quint64(image.size()))
        return {};

    auto sectionAt = [&](int index) {
        Shdr section;
        std::memcpy(&section, image.constData() + header.e_shoff + index * sizeof(Shdr), sizeof section);
        return section;
    };
    const Shdr names = sectionAt(header.e_shstrndx);
    if (quint64(names.sh_offset) + names.sh_size > quint64(image.size()))
        return {};
    const QByteArray nameTable = image.mid(qsizetype(names.sh_offset), qsizetype(names.sh_size));

    for (int i = 0; i < header.e_shnum; ++i) {
        const Shdr section = sectionAt(i);
        // Sections without file data (SHT_NOBITS) and names that point past the name table are
        // skipped.
        if (section.sh_name >= quint64(nameTable.size()) || section.sh_type == SHT_NOBITS)
            continue;
        if (std::strcmp(nameTable.constData() + section.sh_name, SectionName) != 0)
            continue;
        // A matching section that runs past the file end ends the search with nothing; later
        // sections are not tried.
        if (quint64(section.sh_offset) + section.sh_size > quint64(image.size()))
            return {};
        return image.mid(qsizetype(section.sh_offset), qsizetype(section.sh_size));
    }
    return {};
}

FileVersionStrings parseSection(const QByteArray &section)
{
    FileVersionStrings strings;
    for (const QByteArray &entry : section.split('\0')) {
        const qsizetype eq = entry.indexOf('=');
        // Skips entries without '=' and entries with an empty key such as "=x". Unknown keys are
        // ignored, and a repeated key keeps its last value.
        if (eq <= 0)
            continue;
        const QByteArray key = entry.left(eq);
        const QString value = QString::fromUtf8(entry.mid(eq + 1));
        if (key == "FileDescription")
            strings.description = value;
        else if (key == "InternalName")
            strings.internalName = value;
        else if (key == "ProductVersion")
            strings.productVersion = value;
    }
    return strings;
}

FileVersionStrings fromPluginMetaData(const QString &filePath)
{
    const QJsonObject meta = QPluginLoader(filePath).metaData().value(QLatin1String("MetaData")).toObject();
    return {meta.value(QLatin1String("FileDescription")).toString(),
            meta.value(QLatin1String("InternalName")).toString(),
            meta.value(QLatin1String("ProductVersion")).toString()};
}

} // namespace

FileVersionStrings ReadFileVersionStrings(const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Mapping keeps this cheap for large executables: only the section
    // headers and one section are touched.
    const qint64 size = file.size();
    // An empty file is not mapped; it and a failed mapping both give empty strings.
    uchar *mapped = size > 0 ? file.map(0, size) : nullptr;
    if (!mapped)
        return {};
    const QByteArray image = QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), size);
    // A file that does not start with the ELF magic gets empty strings, without the plugin
    // metadata fallback.
    if (!image.startsWith(ELFMAG))
        return {};

    // The class byte is read only when present; anything other than ELFCLASS64 uses the 32-bit
    // layout.
    const QByteArray section = image.size() > EI_CLASS && image.at(EI_CLASS) == ELFCLASS64
        ? findSection<Elf64_Ehdr, Elf64_Shdr>(image)
        : findSection<Elf32_Ehdr, Elf32_Shdr>(image);
    if (!section.isEmpty())
        return parseSection(section);
    return fromPluginMetaData(filePath);
}
