// Feeds arbitrary text to the lexer, parser and resolver: any input must
// end in a program or a compilation error, never in a crash or a hang.

#include "Engine.h"
#include "Internal.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString source = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        auto program = VBScript::parseProgram(source);
        (void)program;
    } catch (const VBScript::ScriptError &) {
    }
    // Resolution too, through an engine that compiles without running
    // anything of consequence: the script is wrapped so its top level
    // never executes.
    VBScript::Engine engine;
    engine.setTimeLimit(std::chrono::milliseconds(50));
    engine.execute(QStringLiteral("If False Then\n") + source + QStringLiteral("\nEnd If\n"));
    return 0;
}
