/*
 * Passes the arguments after the program name to SimTool and returns its exit code.
 */
#include "SimTool.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    SimTool tool(out);
    return tool.run(app.arguments().mid(1));
}
