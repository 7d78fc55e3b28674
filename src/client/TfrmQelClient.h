#pragma once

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
// them; closing it ends the application.
class TfrmQelClient : public QMainWindow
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
};
