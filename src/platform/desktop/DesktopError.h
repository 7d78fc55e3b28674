#pragma once

#include <QString>

#include <stdexcept>

// A desktop operation that could not be carried out. what() is the text the
// user (or a script) sees.
class DesktopError : public std::runtime_error
{
public:
    explicit DesktopError(const QString &message) : std::runtime_error(message.toStdString()) {}

    QString message() const { return QString::fromStdString(what()); }
};

// There is no X display to work with: a console, a Wayland session without
// XWayland, or a display that refused the connection.
class DesktopUnavailable : public DesktopError
{
public:
    using DesktopError::DesktopError;
};
