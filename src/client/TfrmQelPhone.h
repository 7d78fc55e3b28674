#pragma once

#include "LayoutInterfaces.h"
#include "TLxDockableForm.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;
class TLxTelephone;

// "Telephone": the soft phone. A number box that remembers the last ten
// numbers dialed, a twelve-key pad that sends touch tones on a connected
// call, Dial, Unpark, Clear and Disconnect, the line to call from and the
// four dial options. It does nothing with the telephony service itself:
// every operation goes through the main window's telephone. Docked in the
// main window's Telephone tab or floating; closing it when it floats docks
// it.
class TfrmQelPhone : public TLxDockableForm, public ILxPhoneLayout
{
    Q_OBJECT

public:
    static constexpr int HelpContext = 275;
    static constexpr int MostRecentNumbers = 10;

    // owner receives WM_DOCK_PHONE when the phone wants to dock.
    TfrmQelPhone(TLxTelephone *telephone, QObject *owner);

    QComboBox *NumberBox() const { return m_number; }
    QComboBox *AddressBox() const { return m_addresses; }
    QTabWidget *Pages() const { return m_pages; }
    QCheckBox *CancelCallWaitingBox() const { return m_cancelCallWaiting; }
    QCheckBox *ForceLocalBox() const { return m_forceLocal; }
    QCheckBox *ForceLongDistanceBox() const { return m_forceLongDistance; }
    QCheckBox *ForceExternalBox() const { return m_forceExternal; }
    QPushButton *DialButton() const { return m_dial; }
    QPushButton *UnparkButton() const { return m_unpark; }
    QPushButton *ClearButton() const { return m_clear; }

    // The text the "Call Dial" hot key dials.
    QString NumberText() const;

    // The buttons' work.
    void DialClicked();
    void UnparkClicked();
    void ClearClicked();
    void KeyPressed(QChar key);

    // ILxPhoneLayout
    QString GetAppearance() const override;
    void SetAppearance(const QString &appearance) override;
    bool GetDocked() const override { return Docked(); }
    void SetDocked(bool docked) override { TLxDockableForm::SetDocked(docked); }
    int GetUndockTop() const override { return UndockBounds().top(); }
    void SetUndockTop(int top) override { SetUndockBound(Bound::Top, top); }
    int GetUndockLeft() const override { return UndockBounds().left(); }
    void SetUndockLeft(int left) override { SetUndockBound(Bound::Left, left); }
    int GetUndockWidth() const override { return UndockBounds().width(); }
    void SetUndockWidth(int width) override { SetUndockBound(Bound::Width, width); }
    int GetUndockHeight() const override { return UndockBounds().height(); }
    void SetUndockHeight(int height) override { SetUndockBound(Bound::Height, height); }

private:
    QWidget *CreateGeneralPage();
    QWidget *CreateAdvancedPage();
    void AddressChanged();
    // Shows the four dial options the next dial will use.
    void ShowDialOptions();
    void FilterNumberBox();
    void RememberNumber(const QString &number);

    TLxTelephone *m_telephone;
    QTabWidget *m_pages;
    QComboBox *m_number;
    QPushButton *m_dial;
    QPushButton *m_unpark;
    QPushButton *m_clear;
    QPushButton *m_disconnect;
    QComboBox *m_addresses;
    QCheckBox *m_cancelCallWaiting;
    QCheckBox *m_forceLocal;
    QCheckBox *m_forceLongDistance;
    QCheckBox *m_forceExternal;
};
