#pragma once

#include "KeyPath.h"

#include <QStringList>
#include <QTextStream>

// The commands of halcyte-reg, after the subcommands and switches of the
// Windows reg tool: QUERY, ADD, DELETE, IMPORT and EXPORT. Output and
// questions go to out, answers come from in, errors go to err as
// "ERROR: ...".
class RegTool
{
public:
    RegTool(QTextStream &in, QTextStream &out, QTextStream &err);

    // Runs the command line without the program name; answers the exit
    // code, 0 on success, 1 on error.
    int run(const QStringList &arguments);

    static QString usage();

private:
    struct Arguments;

    void query(const Arguments &arguments);
    void add(const Arguments &arguments);
    void remove(const Arguments &arguments);
    void importFile(const Arguments &arguments);
    void exportKey(const Arguments &arguments);

    void printValues(const Registry::RegistryKey &key, const QStringList &names);
    // Asks on the terminal; end of input is No.
    bool confirm(const QString &question);
    void succeeded();
    void canceled();

    QTextStream &m_in;
    QTextStream &m_out;
    QTextStream &m_err;
};
