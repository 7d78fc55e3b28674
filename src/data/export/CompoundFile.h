#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// A compound document (structured storage, version 3, 512-byte sectors)
// holding one stream under the root storage. Streams shorter than the
// 4,096-byte mini-stream cutoff are padded to it with zero bytes, so every
// stream lives in regular sectors and no mini stream is needed.
class CompoundFile
{
public:
    // Writes the whole file; false when the device refuses bytes.
    static bool write(QIODevice &out, const QString &streamName, QByteArray stream);
};
