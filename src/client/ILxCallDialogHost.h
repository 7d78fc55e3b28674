#pragma once

#include <QString>

#include <memory>

class ITBasicCallControl;
class ITCallInfo;
class QWidget;
class TdmLxXpTapi;
class TdmQelHelpRouter;
class TLxCallList;

// What the transfer, conference and account-code dialogs need of the main
// window. The dialogs look their call up by id in CallList() whenever they
// need it, since a telephony event may end it while a dialog is open.
class ILxCallDialogHost
{
public:
    virtual ~ILxCallDialogHost() = default;

    // The live calls and the current one.
    virtual TLxCallList *CallList() const = 0;
    // The telephony module (its phone-state pictures, the device model).
    virtual TdmLxXpTapi *Telephony() const = 0;
    virtual TdmQelHelpRouter *HelpRouter() const = 0;
    // The window the dialogs are centred on and owned by.
    virtual QWidget *DialogParent() = 0;

    // Hands a call a dialog placed and no longer looks after to the main
    // call list, so it is shown, can be hung up and is logged.
    virtual void AdoptCall(const std::shared_ptr<ITCallInfo> &callInfo,
                           const std::shared_ptr<ITBasicCallControl> &callControl, const QString &dialedNumber) = 0;

    // The account-code dialog's OK: stores the code on the live call with
    // that id, or else on its history row. Never throws.
    virtual void CompleteAccountCode(int callId, const QString &accountCode) = 0;
};
