#include "DialingRules.h"

#include <QRegularExpression>

namespace Locations {

bool AreaCodeRule::covers(const QString &areaCode, const QString &localDigits) const
{
    if (areaCodeToCall != areaCode)
        return false;
    if (flags & AllPrefixes)
        return true;
    for (const QString &prefix : prefixes) {
        if (!prefix.isEmpty() && localDigits.startsWith(prefix))
            return true;
    }
    return false;
}

namespace {

struct CanonicalParts
{
    QString countryCode;
    QString areaCode;
    QString local;   // dialable characters only
};

bool parseCanonical(const QString &text, CanonicalParts *parts)
{
    static const QRegularExpression canonical(QStringLiteral(R"(^\+(\d+) (?:\((\d*)\) ?)?(.*)$)"));
    const QRegularExpressionMatch match = canonical.match(text.trimmed());
    if (!match.hasMatch())
        return false;
    parts->countryCode = match.captured(1);
    parts->areaCode = match.captured(2);
    parts->local.clear();
    for (QChar c : match.captured(3)) {
        if (c.isDigit() || c == u'*' || c == u'#')
            parts->local += c;
    }
    return true;
}

QString expandRule(const QString &rule, const CanonicalParts &parts)
{
    QString dial;
    for (QChar c : rule) {
        switch (c.toUpper().unicode()) {
        case u'E': dial += parts.countryCode; break;
        case u'F': dial += parts.areaCode; break;
        case u'G': dial += parts.local; break;
        default: dial += c; break;
        }
    }
    return dial;
}

} // namespace

DialingRules::DialingRules(DialingLocation location, Country country)
    : m_location(std::move(location))
    , m_country(std::move(country))
{
}

TranslatedAddress DialingRules::translate(const QString &canonical, quint32 options) const
{
    CanonicalParts parts;
    if (!parseCanonical(canonical, &parts))
        return {canonical, canonical, TranslatedAddress::Reach::NotTranslated, 0};

    QString number;
    bool longDistance = true;
    const bool international = parts.countryCode != QString::number(m_country.callingCode);
    if (international) {
        number = expandRule(m_country.internationalRule, parts);
    } else if (options & ForceLongDistance) {
        number = expandRule(m_country.longDistanceRule, parts);
    } else if (options & ForceLocal) {
        number = expandRule(m_country.sameAreaRule, parts);
        longDistance = false;
    } else {
        const auto rule = std::find_if(m_location.rules.cbegin(), m_location.rules.cend(),
                                       [&](const AreaCodeRule &r) { return r.covers(parts.areaCode, parts.local); });
        if (rule != m_location.rules.cend()) {
            if (rule->flags & AreaCodeRule::DialNumberToDial)
                number += rule->numberToDial;
            if (rule->flags & AreaCodeRule::IncludeAreaCode)
                number += parts.areaCode;
            number += parts.local;
            longDistance = false;
        } else if (parts.areaCode.isEmpty() || parts.areaCode == m_location.areaCode) {
            number = expandRule(m_country.sameAreaRule, parts);
            longDistance = false;
        } else {
            number = expandRule(m_country.longDistanceRule, parts);
        }
    }

    QString dialable;
    if (options & CancelCallWaiting)
        dialable += m_location.disableCallWaiting;
    dialable += longDistance ? m_location.longDistanceAccess : m_location.outsideAccess;
    dialable += number;
    using Reach = TranslatedAddress::Reach;
    const Reach reach = international ? Reach::International : longDistance ? Reach::LongDistance : Reach::Local;
    return {dialable, dialable, reach, parts.countryCode.toUInt()};
}

} // namespace Locations
