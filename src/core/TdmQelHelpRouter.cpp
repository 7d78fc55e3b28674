/*
 * Opens a local HTML help file in the desktop's browser, optionally at an anchor inside it. The
 * router holds the file path given to setHelpFile. showContext turns a window's context number
 * into an anchor name and passes it to showTopic. installHelpKey binds the platform's help key in
 * a window to showContext for one fixed number.
 */
#include "TdmQelHelpRouter.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QShortcut>
#include <QWidget>
#include <QUrl>

TdmQelHelpRouter::TdmQelHelpRouter(QObject *parent)
    : QObject(parent)
{
}

QString TdmQelHelpRouter::defaultHelpFile(const QString &executablePath)
{
    // completeBaseName drops only the last suffix, so "dir/halcyte.exe" gives "dir/halcyte.html"
    // and "dir/a.b.exe" gives "dir/a.b.html".
    const QFileInfo info(executablePath);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1String(".html");
}

bool TdmQelHelpRouter::showTopic(const QString &topic) const
{
    // The check comes first, so a missing file answers false instead of handing the browser a link
    // to nothing.
    if (!QFileInfo::exists(m_helpFile))
        return false;
    QUrl url = QUrl::fromLocalFile(m_helpFile);
    if (!topic.isEmpty())
        url.setFragment(topic);
    return QDesktopServices::openUrl(url);
}

QString TdmQelHelpRouter::contextTopic(int helpContext)
{
    return QStringLiteral("context-%1").arg(helpContext);
}

bool TdmQelHelpRouter::showContext(int helpContext) const
{
    return showTopic(contextTopic(helpContext));
}

void TdmQelHelpRouter::installHelpKey(QWidget *window, const TdmQelHelpRouter *router, int helpContext)
{
    auto *key = new QShortcut(QKeySequence::HelpContents, window);
    QObject::connect(key, &QShortcut::activated, window,
                     [router = QPointer<const TdmQelHelpRouter>(router), helpContext] {
                         if (router)
                             router->showContext(helpContext);
                     });
}
