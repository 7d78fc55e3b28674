#pragma once

#include "ITAddress.h"

#include <memory>

// A finished address translation.
class AddressTranslationInfo : public ITAddressTranslationInfo
{
public:
    AddressTranslationInfo(QString dialable, QString displayable, qint32 currentCountryCode,
                           qint32 destinationCountryCode, qint32 results);

    QString get_DialableString() const override { return m_dialable; }
    QString get_DisplayableString() const override { return m_displayable; }
    qint32 get_CurrentCountryCode() const override { return m_currentCountryCode; }
    qint32 get_DestinationCountryCode() const override { return m_destinationCountryCode; }
    qint32 get_TranslationResults() const override { return m_results; }

private:
    const QString m_dialable;
    const QString m_displayable;
    const qint32 m_currentCountryCode;
    const qint32 m_destinationCountryCode;
    const qint32 m_results;
};

// The telephony service's translation of a canonical number into what the
// switch is sent from the current dialing location; every provider's
// ITAddressTranslation::TranslateAddress answers with it. card is a calling
// card (only 0, none, is known); translateOptions are LINETRANSLATEOPTION_
// bits. Throws TapiError TAPI_E_INVALADDRESS for an empty number,
// TAPI_E_INVALCARD for a card and TAPI_E_OPERATIONFAILED when there is no
// current dialing location (or its country is unknown).
//
// The dialing rules of the current location apply (Locations::DialingRules);
// text that is not canonical comes back unchanged.
std::shared_ptr<ITAddressTranslationInfo> translateCanonicalAddress(const QString &canonical, qint32 card,
                                                                    qint32 translateOptions);
