/*
 * Builds the answer every provider's TranslateAddress gives. It checks the number and the card,
 * lets the current location's dialing rules translate the number, and packs the result into an
 * AddressTranslationInfo whose getters only return the stored values.
 */
#include "AddressTranslation.h"

#include "TapiError.h"

#include "AddressTranslator.h"

AddressTranslationInfo::AddressTranslationInfo(QString dialable, QString displayable, qint32 currentCountryCode,
                                               qint32 destinationCountryCode, qint32 results)
    : m_dialable(std::move(dialable))
    , m_displayable(std::move(displayable))
    , m_currentCountryCode(currentCountryCode)
    , m_destinationCountryCode(destinationCountryCode)
    , m_results(results)
{
}

std::shared_ptr<ITAddressTranslationInfo> translateCanonicalAddress(const QString &canonical, qint32 card,
                                                                    qint32 translateOptions)
{
    // Spaces around the number are dropped before the emptiness test, so "   " counts as empty.
    // The number is checked first, so an empty number with card 5 throws TAPI_E_INVALADDRESS.
    const QString number = canonical.trimmed();
    if (number.isEmpty())
        TapiError::raise(TAPI_E_INVALADDRESS);
    if (card != 0)
        TapiError::raise(TAPI_E_INVALCARD);

    using Reach = Locations::TranslatedAddress::Reach;
    try {
        const Locations::DialingRules rules = Locations::AddressTranslator::rulesFor();
        const Locations::TranslatedAddress translated = rules.translate(number, quint32(translateOptions));
        // Reach becomes LINETRANSLATERESULT_ bits: for example Reach::LongDistance gives CANONICAL
        // | LONGDISTANCE, while NotTranslated keeps NOTRANSLATION alone.
        qint32 results = LINETRANSLATERESULT_NOTRANSLATION;
        switch (translated.reach) {
        case Reach::Local: results = LINETRANSLATERESULT_CANONICAL | LINETRANSLATERESULT_LOCAL; break;
        case Reach::LongDistance: results = LINETRANSLATERESULT_CANONICAL | LINETRANSLATERESULT_LONGDISTANCE; break;
        case Reach::International: results = LINETRANSLATERESULT_CANONICAL | LINETRANSLATERESULT_INTERNATIONAL; break;
        case Reach::NotTranslated: break;
        }
        return std::make_shared<AddressTranslationInfo>(translated.dialable, translated.displayable,
                                                        qint32(rules.country().callingCode),
                                                        qint32(translated.destinationCountryCode), results);
    } catch (const Locations::LocationError &e) {
        // A location failure reaches callers as TAPI_E_OPERATIONFAILED carrying the location
        // error's own text.
        throw TapiError(TAPI_E_OPERATIONFAILED, QString::fromUtf8(e.what()));
    }
}
