#pragma once

#include <QJsonObject>
#include <QStringList>
#include <QTextStream>

#include <memory>

class SwitchClient;

// The halcyte-sim command line: one request to the switch, a scenario file
// played line by line, or a call storm. Every result goes to the output as
// one JSON object a line.
class SimTool
{
public:
    explicit SimTool(QTextStream &out);
    ~SimTool();

    // Runs the command (the arguments after the program name) and answers
    // the exit code: 0 when every request succeeded, 1 when the switch
    // refused one, 2 when the command could not be carried out.
    int run(const QStringList &arguments);

    static QString usage();

private:
    int runOne(const QStringList &words);
    int runScenario(const QStringList &words);
    int runStorm(const QStringList &words);
    QJsonObject send(const QJsonObject &request);
    void print(const QJsonObject &object);

    QTextStream &m_out;
    QString m_socketPath;
    std::unique_ptr<SwitchClient> m_client;
};
