/*
 * Reduces free-form telephone text to the canonical "+country (area) local" string in fixed
 * stages. cleanUp() cuts the text down to its number, tokenize() turns it into space-separated
 * digit groups, and dropAccessPrefixes() removes dialed prefixes. matchCountry() then looks for a
 * country code or the North American form, and canonicalNumber() splits area code from local
 * number using the chosen CountryFormat's lengths. Each stage takes the previous stage's string,
 * so the order matters: matchCountry() relies on the groups tokenize() made and on the prefixes
 * already being gone. Defaults fill in whatever the text lacks.
 */
#include "NumberCanonicalizer.h"

#include "CountryFormat.h"
#include "CurrentLocation.h"

#include <algorithm>

namespace Dialing {

CanonicalError::CanonicalError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

namespace {

bool isDigit(QChar c)
{
    // Only ASCII digits count; any other character acts as a separator.
    return c >= u'0' && c <= u'9';
}

int digitCount(QStringView text)
{
    return int(std::count_if(text.begin(), text.end(), isDigit));
}

QString digitsWithoutLeadingZeros(const QString &text)
{
    QString digits;
    for (QChar c : text) {
        if (isDigit(c))
            digits += c;
    }
    // Non-digits are dropped before the zeros, so "0 044" gives "44".
    qsizetype zeros = 0;
    while (zeros < digits.size() && digits.at(zeros) == u'0')
        ++zeros;
    return digits.mid(zeros);
}

// Drops leading "0" characters one at a time, trimming after each, while more
// than `keep` characters are left.
void dropLeadingZeros(QString &text, qsizetype keep)
{
    while (text.size() > keep && text.startsWith(u'0')) {
        text.remove(0, 1);
        text = text.trimmed();
    }
}

QString dashed(QString text)
{
    return text.replace(u' ', u'-');
}

// Stage 1: drop what cannot be part of the number, including an extension
// and a parenthesised trunk digit such as the "(0)" in "+44 (0)20".
QString cleanUp(const QString &input)
{
    QString text = input.trimmed();
    // A "+" anywhere counts, and it is remembered because the cut to the first digit would drop
    // it.
    const bool hasPlus = text.contains(u'+');
    const auto firstDigit = std::find_if(text.cbegin(), text.cend(), isDigit);
    text = text.mid(firstDigit - text.cbegin());
    if (hasPlus)
        text.prepend(u'+');

    int digits = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Everything after the 21st digit goes, separators included.
        if (isDigit(text.at(i)) && ++digits == 21) {
            text.truncate(i + 1);
            break;
        }
    }

    // Upper-casing lets one check catch both cases. Each cut keeps its marker, which the chop
    // below removes. "E" is tried first, so "555 1234 ext 22" is cut at its "E" and ends as "555
    // 1234".
    text = text.toUpper();
    for (QChar cut : {u'E', u'X', u'/', u'\\'}) {
        const qsizetype at = text.indexOf(cut);
        if (at >= 0)
            text.truncate(at + 1);
    }
    while (!text.isEmpty() && !isDigit(text.back()))
        text.chop(1);

    // A text that starts "0) 20" after the cut becomes "(0) 20", which is then removed below as a
    // trunk group.
    if (text.contains(u')') && !text.contains(u'(') && !text.startsWith(u'+'))
        text.prepend(u'(');

    static const char16_t *const trunkGroups[] = {
        u"(0)", u"(1)", u"(00)", u"(01)", u"(02)", u"(03)", u"(04)",
        u"(05)", u"(06)", u"(07)", u"(08)", u"(09)",
    };
    // Only the first listed group that occurs is removed, and only at its first occurrence.
    for (const char16_t *group : trunkGroups) {
        const QStringView candidate(group);
        const qsizetype at = text.indexOf(candidate);
        if (at >= 0) {
            text.remove(at, candidate.size());
            break;
        }
    }
    return text;
}

// Stage 2: digits separated by single spaces, with an international "+" and
// a leading "011" or "1" split off as groups of their own.
QString tokenize(const QString &cleaned)
{
    QString text;
    text.reserve(cleaned.size());
    for (QChar c : cleaned) {
        // A "+" stays only while nothing but spaces precedes it; a later "+" becomes a separator.
        if (c == u'+')
            text += QStringView(text).trimmed().isEmpty() ? u'+' : u' ';
        else
            text += isDigit(c) ? c : u' ';
    }
    // Zeros typed after the "+" go too: "+0044 20" gives "44 20".
    if (text.startsWith(u'+')) {
        text.remove(0, 1);
        dropLeadingZeros(text, 0);
    }
    // Splitting these off lets later stages treat them as groups of their own: "18005551234"
    // becomes "1 8005551234".
    if (text.startsWith(u"011"))
        text.insert(3, u' ');
    else if (text.startsWith(u'1'))
        text.insert(1, u' ');
    return text.simplified();
}

// Stage 4: international and trunk access prefixes typed before the number.
void dropAccessPrefixes(QString &text)
{
    // The length of the first group picks the prefix form. Text without a space has group -1, so
    // it only loses leading zeros below.
    if (!text.startsWith(u'0'))
        return;
    const qsizetype group = text.indexOf(u' ');
    if (group >= 5) {
        if (text.at(4) == u'0')
            text.remove(0, 5);
    } else if (group == 4) {
        // "0011" is Australia's international prefix and goes whole; in any
        // other four-digit group starting "00" only the "00" is a prefix and
        // the two digits after it are the country code ("0044 20 ...").
        if (text.startsWith(u"0011"))
            text.remove(0, 4);
        else if (text.startsWith(u"00"))
            text.remove(0, 2);
    } else if (group == 3) {
        // A three-digit group goes only when its third digit is "1", as in the "011" that
        // tokenize() split off.
        if (text.at(2) == u'1')
            text.remove(0, 3);
    } else if (group == 2) {
        text.remove(0, 1);
    }
    text = text.trimmed();
    // At least one character is kept, so a lone "0" survives.
    dropLeadingZeros(text, 1);
}

struct CountryMatch
{
    const CountryFormat *format = nullptr;
    bool northAmerican = false;
};

// Stage 5: a country code at the start of the number, which is removed from
// the text when found. The North American form is recognised here too.
CountryMatch matchCountry(QString &text, bool prefixed)
{
    CountryMatch match;
    const qsizetype space = text.indexOf(u' ');
    // Ten digits in all, not typed as international, whose first three digits
    // isSharedNorthAmericanCode() accepts. Such a number keeps its first three digits from being
    // read as a country code.
    const auto sharedTenDigitNumber = [&] {
        return !prefixed && digitCount(text) == 10 && isSharedNorthAmericanCode(QStringView(text).left(3));
    };

    if (space < 0) {
        const qsizetype length = text.size();
        // A single group of ten digits is North American unless it was typed prefixed and its
        // first three digits name a country allowing fewer than ten digits. For example,
        // unprefixed "8005551234" is North American.
        if (length == 10) {
            const CountryFormat *format = prefixed ? FindCountryFormat(QStringView(text).left(3)) : nullptr;
            if (format && format->minimumNationalLength() < 10) {
                text.remove(0, 3);
                match.format = format;
            } else {
                match.northAmerican = true;
            }
        } else if (length > 10) {
            if (text.startsWith(u'1')) {
                text = text.mid(1, 10);
                match.northAmerican = true;
            } else {
                // The shortest one-to-three-digit prefix naming a format wins, provided the whole
                // group, code included, is longer than that format's minimum national length.
                for (int k = 1; k <= 3; ++k) {
                    const CountryFormat *format = FindCountryFormat(QStringView(text).left(k));
                    if (format && length > format->minimumNationalLength()) {
                        text.remove(0, k);
                        match.format = format;
                        break;
                    }
                }
            }
        }
    } else if (space <= 3) {
        bool areaCodeOnly = false;
        if (space == 3 && sharedTenDigitNumber()) {
            const qsizetype secondSpace = text.indexOf(u' ', space + 1);
            const qsizetype second = secondSpace - space - 1;
            areaCodeOnly = secondSpace >= 0 && second >= 3 && second != 4;
        }
        if (!areaCodeOnly) {
            const CountryFormat *format = FindCountryFormat(QStringView(text).left(space));
            // If the tail is too short, the first group stays part of the national number.
            if (format && digitCount(QStringView(text).mid(space + 1)) >= format->minimumNationalLength()) {
                text.remove(0, space + 1);
                match.format = format;
            }
        }
    } else {
        // Here the digits after the code must exceed the minimum, not just reach it.
        for (int k = 1; k <= 3; ++k) {
            if (k == 3 && sharedTenDigitNumber())
                break;
            const CountryFormat *format = FindCountryFormat(QStringView(text).left(k));
            if (format && digitCount(QStringView(text).mid(k)) > format->minimumNationalLength()) {
                text.remove(0, k);
                match.format = format;
                break;
            }
        }
    }
    return match;
}

// Stage 6, step 6: a local number longer than the format allows loses its
// last groups (or, written without groups, everything past 12 digits).
void cutLocalNumber(QString &local, const CountryFormat &format)
{
    if (digitCount(local) <= format.localMax)
        return;
    if (!local.contains(u'-')) {
        local.truncate(std::max(12, format.localMax));
        return;
    }
    int digits = digitCount(local);
    // Walks back from the end and cuts at each dash until at most localMax characters, dashes
    // included, remain. It stops once fewer than localMin digits lie before the position. With
    // localMin 7 and localMax 8, "555-1234-99" becomes "555-1234".
    for (qsizetype i = local.size() - 1; i >= 0 && digits >= format.localMin; --i) {
        if (local.at(i) == u'-') {
            local.truncate(i);
            if (local.size() <= format.localMax)
                break;
        } else if (isDigit(local.at(i))) {
            --digits;
        }
    }
}

QString canonicalText(const QString &country, const QString &areaCode, const QString &local)
{
    QString result = QLatin1Char('+') + country + QLatin1Char(' ');
    if (!areaCode.isEmpty())
        result += QLatin1Char('(') + areaCode + QLatin1StringView(") ");
    return result + local;
}

} // namespace

bool defaultsAreBlank(const QString &countryCode, const QString &areaCode)
{
    return countryCode.trimmed().isEmpty() && areaCode.trimmed().isEmpty();
}

CanonicalDefaults checkedDefaults(const QString &countryCode, const QString &areaCode)
{
    // Defaults are kept as bare digits, so "+44" and "044" both give "44".
    CanonicalDefaults defaults{digitsWithoutLeadingZeros(countryCode), digitsWithoutLeadingZeros(areaCode)};
    const CountryFormat *format = FindCountryFormat(defaults.countryCode);
    if (!format)
        throw CanonicalError(QStringLiteral("Invalid Default Country Code Specified"));
    if (format->areaMin > 0) {
        if (defaults.areaCode.isEmpty())
            throw CanonicalError(QStringLiteral("Required Default Area Code Missing"));
        if (defaults.areaCode.size() > 4)
            throw CanonicalError(QStringLiteral("Invalid Default Area Code Specified"));
    }
    return defaults;
}

QString canonicalNumber(const QString &number, const CanonicalDefaults &defaults)
{
    // This is read from the raw text, before tokenize() strips the "+" and leading zeros.
    const bool prefixed = number.contains(u'+') || number.trimmed().startsWith(u'0');

    QString text = tokenize(cleanUp(number));
    dropAccessPrefixes(text);

    const CountryMatch match = matchCountry(text, prefixed);
    if (match.northAmerican)
        return canonicalText(QStringLiteral("1"), text.left(3), text.mid(3, 3) + QLatin1Char('-') + text.mid(6, 4));

    const CountryFormat *defaultFormat = FindCountryFormat(defaults.countryCode);
    const CountryFormat &format = match.format ? *match.format
                                               : (defaultFormat ? *defaultFormat : defaultCountryFormat());
    QString country = defaults.countryCode;
    QString areaCode = defaults.areaCode;
    // A default area code belongs only to the default country.
    if (format.countryCode() != defaults.countryCode) {
        country = format.countryCode();
        areaCode.clear();
    }

    text = text.trimmed();
    dropLeadingZeros(text, 1);

    QString local;
    const qsizetype space = text.indexOf(u' ');
    if (!format.hasAreaCodes) {
        areaCode.clear();
        local = dashed(text);
    } else if (space >= 0) {
        const QString first = text.left(space);
        const QString rest = text.mid(space + 1);
        // If the rest has fewer than localMin digits, or the first group is longer than areaMax,
        // everything is local and the default area code stays.
        if (digitCount(rest) < format.localMin || first.size() > format.areaMax) {
            local = dashed(text);
        } else {
            areaCode = first;
            local = dashed(rest);
        }
    } else {
        const int length = int(text.size());
        if (format.fixedArea) {
            // With a fixed area-code length, or with enough digits for the longest area and local
            // parts, the first areaMax digits form the area code. Otherwise the last localMax
            // digits form the local number.
            if (format.areaMin == format.areaMax || length >= format.areaMax + format.localMax) {
                if (length > format.localMin) {
                    areaCode = text.left(format.areaMax);
                    local = text.mid(format.areaMax);
                } else {
                    local = text;
                }
            } else if (length > format.localMax) {
                local = text.right(format.localMax);
                areaCode = text.left(length - format.localMax);
            } else {
                local = text;
            }
        } else if (length > format.localMax) {
            // The digits beyond localMax form the area code, but at least two. With localMax 7,
            // "2075551234" splits into "207" and "5551234", and "20555123" into "20" and "555123".
            const int split = std::max(2, length - format.localMax);
            areaCode = text.left(split);
            local = text.mid(split);
        } else {
            local = text;
        }
    }

    cutLocalNumber(local, format);
    return canonicalText(country, areaCode, local);
}

} // namespace Dialing

namespace Dialing {

QString StringToCanonical(const QString &number)
{
    return canonicalNumber(number, {DefaultCountryCode(), DefaultAreaCode()});
}

QString StringToCanonicalEx(const QString &number, const QString &countryCode, const QString &areaCode)
{
    if (defaultsAreBlank(countryCode, areaCode))
        return StringToCanonical(number);
    return canonicalNumber(number, checkedDefaults(countryCode, areaCode));
}

} // namespace Dialing
