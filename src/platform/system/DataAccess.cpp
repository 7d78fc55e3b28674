/*
 * Probes SQLite through the Qt SQL driver by opening a private in-memory database and asking it
 * for its version.
 */
#include "DataAccess.h"

#include <QSqlDatabase>
#include <QSqlQuery>

QString installedDataAccessVersion()
{
    static const QString connectionName = QStringLiteral("halcyte-data-access-probe");
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return {};
    QString version;
    {
        // A named connection keeps the probe apart from any default connection the program uses.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("select sqlite_version()")) && query.next())
                version = query.value(0).toString();
        }
    }
    // Called after the block has ended, when db and query no longer exist, as removeDatabase()
    // requires.
    QSqlDatabase::removeDatabase(connectionName);
    return version;
}
