/*
 * Registers the four call hot keys with the shared engine and runs their actions against the call
 * list, the telephone and the dial selection. Register first releases the ids this object
 * recorded, then builds one entry per key from the settings and records each id the engine answers
 * above zero. The destructor releases those same ids. Answer and Disconnect act only when exactly
 * one call qualifies.
 */
#include "TLxCallHotkeys.h"

#include "CallFeatures.h"
#include "ITCallInfo.h"
#include "TapiError.h"
#include "MessagePresenter.h"
#include "TLxCallList.h"
#include "TLxDialSelection.h"
#include "TLxHotkeyEngine.h"
#include "TLxTapiCalls.h"
#include "TLxTelephone.h"
#include "TdmQelConfigCnt.h"

namespace {

// The only call on the list that allows an action, or nullptr when none
// or several do.
TLxTapiCall *onlyCallAllowing(const TLxCallList &list, std::initializer_list<quint32> masks,
                              std::initializer_list<int> states)
{
    // Stops at the second match: with two ringing calls, Answer gets nullptr and does nothing.
    TLxTapiCall *found = nullptr;
    for (const auto &call : *list.Calls()) {
        if (!CallFeatures::allows(*call, masks, states))
            continue;
        if (found)
            return nullptr;
        found = call.get();
    }
    return found;
}

} // namespace

TLxCallHotkeys::TLxCallHotkeys(TLxHotkeyEngine *engine, TdmQelConfigCnt *settings, TLxCallList *calls,
                               TLxTelephone *telephone, TLxDialSelection *dialSelection,
                               std::function<QString()> phoneNumber, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_settings(settings)
    , m_calls(calls)
    , m_telephone(telephone)
    , m_dialSelection(dialSelection)
    , m_phoneNumber(std::move(phoneNumber))
{
}

TLxCallHotkeys::~TLxCallHotkeys()
{
    Release();
}

void TLxCallHotkeys::Release()
{
    // Walks down from the last item, so deleting item i leaves the indices still to be visited
    // unchanged; items that other objects registered are kept.
    for (int i = m_engine ? m_engine->count() - 1 : -1; i >= 0; --i)
        if (m_registered.contains(m_engine->item(i)->hotkeyId()))
            m_engine->deleteItem(i);
    m_registered.clear();
}

void TLxCallHotkeys::Register()
{
    if (!m_engine)
        return;
    Release();
    const struct
    {
        QString text;
        const char *name;
        void (TLxCallHotkeys::*handler)();
    } hotkeys[] = {
        {m_settings->GetHotkeyAnswer(), "Call Answer", &TLxCallHotkeys::Answer},
        {m_settings->GetHotkeyDial(), "Call Dial", &TLxCallHotkeys::Dial},
        {m_settings->GetHotkeyDialSelected(), "Call Dial Selected Text", &TLxCallHotkeys::DialSelected},
        {m_settings->GetHotkeyDisconnect(), "Call Disconnect", &TLxCallHotkeys::Disconnect},
    };
    for (const auto &hotkey : hotkeys) {
        // The member pointer is captured by value so each key's lambda calls its own action; the
        // engine's int argument is ignored.
        const int id = m_engine->RegisterHotkey(hotkey.text, QString::fromLatin1(hotkey.name),
                                                [this, handler = hotkey.handler](int) { (this->*handler)(); }, this);
        // Ids of zero or below are not recorded, so Release never deletes an item for a key that
        // failed to register.
        if (id > 0)
            m_registered.append(id);
    }
}

void TLxCallHotkeys::Answer()
{
    const TLxTapiCall *call = onlyCallAllowing(*m_calls, {LINECALLFEATURE_ACCEPT, LINECALLFEATURE_ANSWER}, {CS_OFFERING});
    if (!call)
        return;
    // A service failure while answering is shown to the user instead of leaving the handler.
    try {
        if (const auto control = call->GetBasicCallControl())
            control->Answer();
    } catch (const TapiError &error) {
        showError(error.message());
    }
}

void TLxCallHotkeys::Dial()
{
    m_telephone->DialText(m_phoneNumber());
}

void TLxCallHotkeys::DialSelected()
{
    m_dialSelection->Request();
}

void TLxCallHotkeys::Disconnect()
{
    if (const TLxTapiCall *call = onlyCallAllowing(*m_calls, {LINECALLFEATURE_DROP}, {CS_INPROGRESS, CS_CONNECTED}))
        TLxTelephone::Disconnect(*call);
}
