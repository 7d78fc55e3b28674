// Feeds arbitrary bytes to the .reg reader that halcyte-reg IMPORT uses: any
// input must end in entries or a refusal naming its fault, never in a crash,
// a hang or undefined behaviour. Every value read must also survive being
// written by the .reg writer and read again.

#include "RegFileReader.h"
#include "RegFileWriter.h"
#include "ToolError.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool sameValue(const RegValue &a, const RegValue &b)
{
    if (a.type != b.type)
        return false;
    switch (a.type) {
    case Registry::ValueType::String: return a.string == b.string;
    case Registry::ValueType::DWord: return a.dword == b.dword;
    case Registry::ValueType::MultiString: return a.strings == b.strings;
    case Registry::ValueType::Binary: return a.binary == b.binary;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QList<RegFileEntry> entries;
    try {
        entries = RegFileReader::parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const ToolError &) {
        return 0;
    }
    for (const auto format : {RegFileWriter::Format::Version5, RegFileWriter::Format::Regedit4}) {
        RegFileWriter writer(format);
        writer.addKey(QStringLiteral("HKEY_CURRENT_USER\\Fuzz"));
        QList<const RegFileEntry *> written;
        for (const RegFileEntry &entry : entries) {
            if (entry.action != RegFileEntry::Action::SetValue)
                continue;
            writer.addValue(entry.name, entry.value);
            written.append(&entry);
        }
        const QList<RegFileEntry> reread = RegFileReader::parse(writer.bytes());
        if (reread.size() != written.size() + 1)
            std::abort();
        for (qsizetype i = 0; i < written.size(); ++i) {
            if (reread.at(i + 1).name != written.at(i)->name || !sameValue(reread.at(i + 1).value, written.at(i)->value))
                std::abort();
        }
    }
    return 0;
}
