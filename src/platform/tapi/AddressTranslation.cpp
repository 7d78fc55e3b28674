#include "AddressTranslation.h"

#include "TapiError.h"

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
    Q_UNUSED(translateOptions)
    const QString number = canonical.trimmed();
    if (number.isEmpty())
        TapiError::raise(TAPI_E_INVALADDRESS);
    if (card != 0)
        TapiError::raise(TAPI_E_INVALCARD);
    const qint32 results = number.startsWith(QLatin1Char('+')) ? LINETRANSLATERESULT_CANONICAL
                                                               : LINETRANSLATERESULT_NOTRANSLATION;
    return std::make_shared<AddressTranslationInfo>(number, number, 0, 0, results);
}
