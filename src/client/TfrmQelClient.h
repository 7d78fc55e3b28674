#pragma once

#include "LayoutInterfaces.h"

#include <QMainWindow>

#include <memory>

class QListWidget;
class QTreeWidget;
class TdmLxXpTapi;
class TdmQelConfigCnt;
class TdmQelHelpRouter;
class TLxTapiCalls;
class TLxTapiDevice;

// The client's main window. It owns the list of live calls, monitors one
// device of the telephony module and shows its lines and what happens on
// them; closing it ends the application. Its position, size and state are
// loaded from the settings store when it is built and saved when it goes.
class TfrmQelClient : public QMainWindow, public ILxClientLayout
{
    Q_OBJECT

public:
    TfrmQelClient(TdmLxXpTapi *telephony, TdmQelConfigCnt *settings, TdmQelHelpRouter *helpRouter,
                  QWidget *parent = nullptr);
    ~TfrmQelClient() override;

    // Monitors the device the settings name ("Devices\CurrentID"): registers
    // for its call notifications and attaches the wrapper's events. Without
    // such a device the window runs without calls.
    void StartClient();

    // The device being monitored, or nullptr when the telephony service
    // offers none.
    TLxTapiDevice *CurrentDevice() const { return m_device; }
    TLxTapiCalls *Calls() const { return m_calls.get(); }

    // Shows, restores and raises the window, as a refused second start asks.
    void BringToFront();

    // ILxClientLayout
    int GetTop() const override { return normalGeometry().top(); }
    void SetTop(int top) override;
    int GetLeft() const override { return normalGeometry().left(); }
    void SetLeft(int left) override;
    int GetWidth() const override { return normalGeometry().width(); }
    void SetWidth(int width) override;
    int GetHeight() const override { return normalGeometry().height(); }
    void SetHeight(int height) override;
    int GetWindowState() const override;
    void SetWindowState(int state) override;
    bool GetCallLogging() const override { return m_callLogging; }
    void SetCallLogging(bool on) override { m_callLogging = on; }
    // The call history's columns are not shown yet: no width is kept.
    int GetColumnWidth(const QString &) const override { return 0; }
    void SetColumnWidth(const QString &, int) override {}

Q_SIGNALS:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createMenus();
    void attachTelephonyEvents();
    void showLines();
    void logEvent(const QString &text);

    TdmLxXpTapi *m_telephony;
    TdmQelConfigCnt *m_settings;
    TdmQelHelpRouter *m_helpRouter;
    std::unique_ptr<TLxTapiCalls> m_calls;
    TLxTapiDevice *m_device = nullptr;
    QTreeWidget *m_lines;
    QListWidget *m_eventLog;
    bool m_callLogging = true;
};
