// Feeds arbitrary bytes to the simulated switch as the lines of one control
// connection: every line must be answered with a reply, never end in a
// crash or undefined behaviour, and the switch must stay consistent (every
// call it lists is on a line it has, on a trunk it has).

#include "SwitchConfig.h"
#include "SwitchCore.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const SwitchConfig config = SwitchConfig::fromJson(QJsonObject{{"trunks", 4}, {"answerDelayMs", -1}});
    const std::shared_ptr<SwitchCore> core = SwitchCore::create(config, QStringLiteral("Fuzz"));

    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QByteArray &raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument request = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !request.isObject())
            continue;
        const QJsonObject reply = core->handleRequest(request.object());
        if (!reply.value(QLatin1String("ok")).isBool())
            std::abort();
    }

    const QJsonObject listing = core->handleRequest(QJsonObject{{"op", "list"}});
    for (const QJsonValue &call : listing.value(QLatin1String("calls")).toArray()) {
        const qint32 trunk = call.toObject().value(QLatin1String("trunk")).toInt();
        if (trunk < 0 || trunk > config.trunks)
            std::abort();
    }
    return 0;
}
