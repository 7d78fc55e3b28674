#pragma once

#include <QString>

#include <stdexcept>

// A command halcyte-sim cannot carry out: a wrong command line or scenario
// line, or no switch to talk to. what() is the text it reports.
class SimError : public std::runtime_error
{
public:
    explicit SimError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};
