#pragma once

#include <QObject>

#include <memory>

class ITBasicCallControl;
class ITCallInfo;
class QItemSelectionModel;
class TLxCallListModel;
class TLxTapiCall;
class TLxTapiCalls;

// The main window's live calls: the call collection, its table model and
// the one selection model whose current row is the current call that every
// call action works on. Row 0 becomes current whenever the list stops
// being empty.
//
// Items are looked up by call id after anything that can run the event
// loop: a telephony event may delete an item at any time.
class TLxCallList : public QObject
{
    Q_OBJECT

public:
    explicit TLxCallList(QObject *parent = nullptr);
    ~TLxCallList() override;

    TLxTapiCalls *Calls() const { return m_calls.get(); }
    TLxCallListModel *Model() const { return m_model; }
    QItemSelectionModel *Selection() const { return m_selection; }

    // Adds the call unless the collection already holds it (see
    // TLxTapiCalls::IndexOf); answers the call's item either way.
    TLxTapiCall *AddCall(const std::shared_ptr<ITCallInfo> &callInfo,
                         const std::shared_ptr<ITBasicCallControl> &callControl, const QString &dialedNumber);
    // Deletes the call's item, if there is one.
    void RemoveCall(const std::shared_ptr<ITCallInfo> &callInfo);

    // The current row, or -1 when the list is empty.
    int SelectedCallIndex() const;
    TLxTapiCall *SelectedCall() const;
    // Makes the call with that id current; false when no row has it.
    bool SelectCallId(int callId);

    // Tells the views that the call's values changed.
    void CallChanged(const TLxTapiCall *call);

private:
    std::unique_ptr<TLxTapiCalls> m_calls;
    TLxCallListModel *m_model;
    QItemSelectionModel *m_selection;
};
