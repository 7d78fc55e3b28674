/*
 * Keeps the live call collection, the table model over it and the selection whose current row
 * names the call to act on, and changes all three together. Additions and removals are bracketed
 * by the model's begin/end notifications so views stay in step with the collection.
 */
#include "TLxCallList.h"

#include "TLxCallListModel.h"
#include "TLxTapiCalls.h"

#include <QItemSelectionModel>

TLxCallList::TLxCallList(QObject *parent)
    : QObject(parent)
    , m_calls(std::make_unique<TLxTapiCalls>())
    , m_model(new TLxCallListModel(m_calls.get(), this))
    , m_selection(new QItemSelectionModel(m_model, this))
{
}

// Members are destroyed before the QObject base deletes its children, so without these deletes the
// model and selection would outlive the collection they read; the selection goes first because it
// refers to the model.
TLxCallList::~TLxCallList()
{
    // The model and the selection read the collection while they go.
    delete m_selection;
    delete m_model;
}

TLxTapiCall *TLxCallList::AddCall(const std::shared_ptr<ITCallInfo> &callInfo,
                                  const std::shared_ptr<ITBasicCallControl> &callControl,
                                  const QString &dialedNumber)
{
    // A call already held is answered as it is: its dial control and number are not replaced.
    if (const int index = m_calls->IndexOf(callInfo); index >= 0)
        return m_calls->Items(index);

    m_model->beginAppend();
    TLxTapiCall *call = m_calls->Add();
    call->SetCallInfo(callInfo);
    call->SetCallControl(callControl);
    call->DialedNumber = dialedNumber;
    m_model->endAppend();
    // Only the first call after an empty list becomes current; later additions leave the selection
    // alone.
    if (m_calls->Count() == 1)
        m_selection->setCurrentIndex(m_model->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return call;
}

void TLxCallList::RemoveCall(const std::shared_ptr<ITCallInfo> &callInfo)
{
    const int index = m_calls->IndexOf(callInfo);
    if (index < 0)
        return;
    m_model->beginRemove(index);
    m_calls->Delete(index);
    m_model->endRemove();
}

int TLxCallList::SelectedCallIndex() const
{
    const QModelIndex current = m_selection->currentIndex();
    // A current row at or past the collection's count answers -1, as an empty list does.
    return current.isValid() && current.row() < m_calls->Count() ? current.row() : -1;
}

TLxTapiCall *TLxCallList::SelectedCall() const
{
    const int index = SelectedCallIndex();
    return index >= 0 ? m_calls->Items(index) : nullptr;
}

bool TLxCallList::SelectCallId(int callId)
{
    const TLxTapiCall *call = m_calls->FindItemID(callId);
    if (!call)
        return false;
    m_selection->setCurrentIndex(m_model->index(call->Index(), 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

void TLxCallList::CallChanged(const TLxTapiCall *call)
{
    if (call)
        m_model->rowChanged(call->Index());
}
