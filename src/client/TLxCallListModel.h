#pragma once

#include <QAbstractTableModel>

class TLxTapiCalls;
class TLxTapiCall;

// The live calls as a table: row i is item i of the call collection, and
// the 23 fields of the call record are its columns. Every value is read
// from the call's telephony objects when it is asked for; a value that
// cannot be read (the call is gone, the service refuses) is empty. The
// collection is changed only through the notifications below, so views
// update the rows that changed and nothing else.
class TLxCallListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Field {
        fldAppearance,
        fldRemoteNumber,
        fldRemoteName,
        fldCisCallerIdName,
        fldCisCallerIdNumber,
        fldCisCalledIdName,
        fldCisCalledIdNumber,
        fldCisConnectedIdName,
        fldCisConnectedIdNumber,
        fldCisRedirectionIdName,
        fldCisRedirectionIdNumber,
        fldCisRedirectingIdName,
        fldCisRedirectingIdNumber,
        fldCisCalledPartyFriendlyName,
        fldCisComment,
        fldCisDisplayableAddress,
        fldCisCallingPartyId,
        fldCilOrigin,
        fldCilDirection,
        fldCilTrunk,
        fldCallState,
        fldCallStateDesc,
        fldCallId,
        FieldCount
    };
    Q_ENUM(Field)

    explicit TLxCallListModel(const TLxTapiCalls *calls, QObject *parent = nullptr);

    // The field's value for a call: a string, a 64-bit integer (origin,
    // state) or an integer (trunk, call id). Invalid when it cannot be read.
    static QVariant FieldValue(const TLxTapiCall &call, Field field);
    static QString FieldLabel(Field field);
    // The name the field has in the call record ("fldRemoteName").
    static QString FieldName(Field field);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    // DisplayRole: the value as text; EditRole: the value itself.
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Called by the owner of the collection around its changes.
    void beginAppend();
    void endAppend();
    void beginRemove(int row);
    void endRemove();
    void rowChanged(int row);

private:
    const TLxTapiCalls *m_calls;
};
