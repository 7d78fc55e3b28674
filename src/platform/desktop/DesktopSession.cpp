#include "DesktopSession.h"

#include "XcbDesktopSession.h"

#include "MessagePresenter.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// The real session lives as long as the application object: it watches its
// connection with a socket notifier, which must not outlive the event loop.
QPointer<DesktopSession> s_connected;
DesktopSession *s_replacement = nullptr;
std::optional<QString> s_unavailable;
bool s_reported = false;

} // namespace

DesktopSession::DesktopSession(QObject *parent) : QObject(parent) {}

DesktopSession::~DesktopSession() = default;

DesktopSession &DesktopSession::shared()
{
    if (s_replacement)
        return *s_replacement;
    if (s_connected)
        return *s_connected;
    if (s_unavailable)
        throw DesktopUnavailable(*s_unavailable);
    try {
        s_connected = XcbDesktopSession::connect(QCoreApplication::instance()).release();
    } catch (const DesktopUnavailable &error) {
        s_unavailable = error.message();
        throw;
    }
    return *s_connected;
}

void DesktopSession::setShared(DesktopSession *session)
{
    s_replacement = session;
}

void DesktopSession::reportUnavailable(const DesktopUnavailable &error, const QString &caption)
{
    if (s_reported)
        return;
    s_reported = true;
    showMessage(caption, error.message(), MessagePresenter::Icon::Warning);
}
