#pragma once

#include <QString>

#include <stdexcept>

// A failure of a halcyte-reg command; what() is the text printed after
// "ERROR: ".
class ToolError : public std::runtime_error
{
public:
    explicit ToolError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};
