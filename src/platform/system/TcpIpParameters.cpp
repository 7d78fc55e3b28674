/*
 * Reads and writes two IPv4 sysctl files, the local port range and the FIN timeout, under
 * /proc/sys/net/ipv4 or under the root named by HALCYTE_SYSCTL_ROOT. Reads parse
 * whitespace-separated unsigned numbers and give nothing when a file is unreadable or holds the
 * wrong count. Writes open each file plainly and throw WriteError carrying the path and the system
 * error text.
 */
#include "TcpIpParameters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace {

const QString PortRangeFile = QStringLiteral("ip_local_port_range");
const QString FinTimeoutFile = QStringLiteral("tcp_fin_timeout");

// The whitespace-separated numbers of a sysctl file; nothing when the file
// cannot be read or holds anything else.
std::optional<QList<quint32>> readNumbers(const QString &name)
{
    QFile file(TcpIpParameters::folder() + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QList<quint32> numbers;
    // simplified() collapses tabs and newlines into single spaces; an empty file leaves one empty
    // field, which fails toUInt() and so gives nothing.
    for (const QByteArray &field : file.readAll().simplified().split(' ')) {
        bool ok = false;
        numbers.append(field.toUInt(&ok));
        if (!ok)
            return std::nullopt;
    }
    return numbers;
}

void writeText(const QString &name, const QByteArray &text)
{
    // A plain open and write: sysctl files refuse the rename a QSaveFile does,
    // and the kernel applies the value when the file is closed.
    const QByteArray path = QFile::encodeName(TcpIpParameters::folder() + QLatin1Char('/') + name);
    int error = 0;
    if (FILE *file = std::fopen(path.constData(), "w")) {
        // The first errno is kept. fclose() can still fail after a successful fwrite(), because
        // the buffered text is handed to the kernel then.
        if (std::fwrite(text.constData(), 1, std::size_t(text.size()), file) != std::size_t(text.size()))
            error = errno;
        if (std::fclose(file) != 0 && error == 0)
            error = errno;
    } else {
        error = errno;
    }
    if (error != 0)
        throw TcpIpParameters::WriteError(
            QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(path), QString::fromLocal8Bit(std::strerror(error)))
                .toStdString());
}

} // namespace

QString TcpIpParameters::folder()
{
    QString root = qEnvironmentVariable("HALCYTE_SYSCTL_ROOT");
    if (root.isEmpty())
        root = QStringLiteral("/proc/sys");
    return QDir::cleanPath(root + QLatin1String("/net/ipv4"));
}

bool TcpIpParameters::available()
{
    return QFileInfo(folder()).isDir();
}

std::optional<quint32> TcpIpParameters::maxUserPort()
{
    const auto range = readNumbers(PortRangeFile);
    if (!range || range->size() != 2)
        return std::nullopt;
    // The range file holds two numbers, and the second is the upper bound returned here.
    return range->at(1);
}

std::optional<quint32> TcpIpParameters::tcpTimedWaitDelay()
{
    const auto value = readNumbers(FinTimeoutFile);
    if (!value || value->size() != 1)
        return std::nullopt;
    return value->at(0);
}

void TcpIpParameters::write(quint32 maxUserPort, quint32 tcpTimedWaitDelay)
{
    const auto range = readNumbers(PortRangeFile);
    // Keeps the lower bound no higher than the new upper one. With "32768 60999" and maxUserPort
    // 20000 it writes "20000\t20000", and an unreadable range falls back to 32768.
    const quint32 lower = range && range->size() == 2 ? std::min(range->at(0), maxUserPort) : 32768;
    writeText(PortRangeFile, QByteArray::number(lower) + '\t' + QByteArray::number(maxUserPort) + '\n');
    writeText(FinTimeoutFile, QByteArray::number(tcpTimedWaitDelay) + '\n');
}
