#pragma once

#include "TLxTAPI.h"

#include <QIcon>
#include <QObject>

// The telephony module: the client's one TLxTAPI component, active from
// creation, and the pictures of the telephone states the windows share.
class TdmLxXpTapi : public QObject
{
    Q_OBJECT

public:
    // Creates and activates the component; an activation failure (no
    // telephony service) propagates and ends the start.
    explicit TdmLxXpTapi(TLxTAPI::ServiceFactory factory = {}, QObject *parent = nullptr);

    TLxTAPI *LxTAPI() const { return m_tapi; }

    // The picture of a call state (0 to 6); an empty icon for other values.
    QIcon PhoneStateIcon(int callState) const;

private:
    TLxTAPI *m_tapi;
    QList<QIcon> m_phoneStates;
};
