#pragma once

#include <QWidget>

class QAction;
class QMenu;
class QToolButton;
class TdmLxAccCallHist;
class TLxCallHistoryGrid;
class TLxTelephone;

// The "Call History" tab: its tool bar (Clear Call History, Export Log,
// the logging switch) above the history grid, and Dial Remote from the
// grid's menu or a double-click, which calls a row's number back on the
// line the call was on.
class TLxCallHistoryPage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int HelpContext = 295;

    // history may be null (no database): the grid then stays empty and
    // the tool bar does nothing.
    TLxCallHistoryPage(TdmLxAccCallHist *history, TLxTelephone *telephone, QWidget *parent = nullptr);

    TLxCallHistoryGrid *Grid() const { return m_grid; }
    QAction *LoggingOn() const { return m_loggingOn; }
    QAction *LoggingOff() const { return m_loggingOff; }
    QToolButton *LoggingButton() const { return m_loggingButton; }

    // Calls the number of the history row with that id back: on the line
    // of the row's appearance when it is monitored, with the row's dial
    // options; the telephone's line and options are restored afterwards.
    // Failures are silent.
    void DialRemote(qint64 rowId);

Q_SIGNALS:
    void exportRequested();

private:
    void ShowLogging(bool on);

    TdmLxAccCallHist *m_history;
    TLxTelephone *m_telephone;
    TLxCallHistoryGrid *m_grid;
    QAction *m_loggingOn;
    QAction *m_loggingOff;
    QToolButton *m_loggingButton;
    QMenu *m_rowMenu;
    qint64 m_menuRow = -1;
};
