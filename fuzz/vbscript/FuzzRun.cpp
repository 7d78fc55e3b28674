// Runs arbitrary scripts under a short time limit, with a host object to
// call: whatever the script does, the engine must end the run (normally or
// with an error) without crashing, leaking into undefined behaviour, or
// hanging.

#include "Engine.h"

#include <cstdint>

using namespace VBScript;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString source = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    auto host = makeRef<HostObject>(QStringLiteral("Host"));
    host->addMethod(QStringLiteral("Echo"), [](Arguments &a) {
        for (int i = 0; i < a.count(); ++i)
            (void)a[i].typeName();
        return Variant();
    });
    host->addMethod(QStringLiteral("SetArg"), [](Arguments &a) {
        a.assign(0, Variant(int32_t(42)));
        return Variant();
    });
    host->addProperty(QStringLiteral("Value"), [](Arguments &) { return Variant(QStringLiteral("v")); },
                      [](Arguments &) {});
    host->setDefaultMember(QStringLiteral("Value"));
    host->setEnumerator([] { return QList<Variant>{Variant(int16_t(1)), Variant(QStringLiteral("x"))}; });
    {
        Engine engine;
        engine.setTimeLimit(std::chrono::milliseconds(100));
        engine.addNamedItem(QStringLiteral("H"), host);
        if (engine.execute(source)) {
            // Procedures the script defined are called the way the client
            // calls call-event procedures.
            for (const char *name : {"OnConnect", "OnOffering", "Main"})
                if (engine.hasProcedure(QString::fromLatin1(name)))
                    engine.call(QString::fromLatin1(name), {Variant(host)});
        }
    }
    return 0;
}
