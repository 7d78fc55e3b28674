/*
 * Creates the application, sets its organization, name and version, then returns what
 * ClientStartup::run answers.
 */
#include "ClientStartup.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Qelmark Systems"));
    QCoreApplication::setApplicationName(QStringLiteral("halcyte"));
    QCoreApplication::setApplicationVersion(QStringLiteral(HALCYTE_VERSION));
    return ClientStartup::run(app);
}
