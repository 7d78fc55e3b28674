#pragma once

#include "KeyPath.h"
#include "RegValue.h"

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
    // code: 0 on success, 1 on error or when the user declined (or could not
    // be asked) and nothing was written.
    int run(const QStringList &arguments);

    static QString usage();

private:
    struct Arguments;

    // Each command answers whether it did its work, false when the user
    // declined it.
    bool query(const Arguments &arguments);
    bool add(const Arguments &arguments);
    bool remove(const Arguments &arguments);
    bool importFile(const Arguments &arguments);
    bool exportKey(const Arguments &arguments);

    void printValues(const Registry::RegistryKey &key, const QStringList &names);
    void printValue(const QString &name, const RegValue &value);
    // Asks on the terminal; end of input is No.
    bool confirm(const QString &question);
    bool succeeded();
    bool canceled();

    QTextStream &m_in;
    QTextStream &m_out;
    QTextStream &m_err;
};
