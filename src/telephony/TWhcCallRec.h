#pragma once

#include <QString>

// A snapshot of one call as call-event procedures receive it. Filled from
// the telephony call by TLxTapiCall::FillCallRec; the members are in the
// order scripts enumerate them.
struct TWhcCallRec
{
    QString Appearance;
    QString RemoteName;
    QString RemoteNumber;
    qint32 CallID = 0;
    QString CalledIdName;
    QString CalledIdNumber;
    QString CallerIdName;
    QString CallerIdNumber;
    QString CalledPartyFriendlyName;
    QString CallingPartyId;
    qint32 CallState = 0;
    QString CallStateDesc;
    QString Comment;
    QString ConnectedIdName;
    QString ConnectedIdNumber;
    QString DisplayableAddress;
    qint32 Origin = 0;
    QString OriginDesc;
    QString RedirectingIdName;
    QString RedirectingIdNumber;
    QString RedirectionIdName;
    QString RedirectionIdNumber;
    qint32 Trunk = 0;
};
