/*
 * Runs RegTool on the arguments after the program name, over stdin, stdout and stderr.
 */
#include "RegTool.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream in(stdin);
    QTextStream out(stdout);
    QTextStream err(stderr);
    RegTool tool(in, out, err);
    return tool.run(app.arguments().mid(1));
}
