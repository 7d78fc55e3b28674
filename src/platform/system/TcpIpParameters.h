#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

// The two machine-wide TCP/IP parameters the client may tune, read from and
// written to the kernel's sysctl files:
//   - the highest port handed out for outgoing connections (the upper bound
//     of net/ipv4/ip_local_port_range);
//   - how long a closed connection is held (net/ipv4/tcp_fin_timeout).
// HALCYTE_SYSCTL_ROOT names a folder that stands in for /proc/sys.
class TcpIpParameters
{
public:
    class WriteError : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    // The folder that holds the parameters (/proc/sys/net/ipv4).
    static QString folder();
    // True when the folder exists: the parameters can be looked at.
    static bool available();

    // Each answers nothing when its file is missing or unreadable.
    static std::optional<quint32> maxUserPort();
    static std::optional<quint32> tcpTimedWaitDelay();

    // Writes both, keeping the lower bound of the port range. Throws
    // WriteError with the system's message (typically "Permission denied")
    // when either cannot be written.
    static void write(quint32 maxUserPort, quint32 tcpTimedWaitDelay);
};
