#pragma once

#include <QObject>
#include <QString>

class QWidget;

// Routes help requests to the client's help file: an HTML file beside the
// executable, named after it ("halcyte" → "halcyte.html"). Topics are
// anchors inside that file.
class TdmQelHelpRouter : public QObject
{
    Q_OBJECT

public:
    explicit TdmQelHelpRouter(QObject *parent = nullptr);

    QString helpFile() const { return m_helpFile; }
    void setHelpFile(const QString &path) { m_helpFile = path; }

    // The executable's path with its extension replaced by ".html".
    static QString defaultHelpFile(const QString &executablePath);

    // Opens the help file in the desktop's browser, at the topic's anchor
    // when one is given. Answers false when the file is missing or nothing
    // could open it.
    bool showTopic(const QString &topic = {}) const;
    // A window's help context number: the topic "context-<number>".
    bool showContext(int helpContext) const;
    static QString contextTopic(int helpContext);
    // F1 in window opens the help at helpContext (nothing without a router).
    static void installHelpKey(QWidget *window, const TdmQelHelpRouter *router, int helpContext);

private:
    QString m_helpFile;
};
