/*
 * Turns the number a user entered into the string to dial, choosing between an ESN number, an
 * internal extension, a forced outside-line call and a number translated by the address.
 * TranslateNumber() checks the internal-address exceptions with splitCommaText() and
 * matchesPattern(). It canonicalises through StringToCanonical(), passes the canonical number to
 * the address's translation, and strips access codes with StripDialingPrefixes() on external
 * addresses. The request is updated in place as each decision is made.
 */
#include "NumberTranslator.h"

#include "CurrentLocation.h"
#include "NumberCanonicalizer.h"

#include <QStringList>

#include <algorithm>

namespace Dialing {

namespace {

// LINETRANSLATEOPTION_* bits of an address translation.
constexpr quint32 kCancelCallWaiting = 0x2;
constexpr quint32 kForceLocal = 0x4;
constexpr quint32 kForceLongDistance = 0x8;

bool isSeparatorSpace(QChar c)
{
    // Code points 1 to 32 count as space; NUL does not.
    return c.unicode() >= 1 && c.unicode() <= u' ';
}

// Removes `code` when it starts at the first or second character; answers
// where it was (1 or 2), 0 when it was not removed.
int removeCode(QString &text, const QString &code)
{
    if (code.isEmpty())
        return 0;
    // Only the first occurrence is checked. The answer is the position plus one, so that 0 can
    // mean not removed.
    const qsizetype at = text.indexOf(code);
    if (at != 0 && at != 1)
        return 0;
    text.remove(at, code.size());
    return int(at) + 1;
}

} // namespace

QStringList splitCommaText(const QString &text)
{
    QStringList entries;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isSeparatorSpace(text.at(i)))
        ++i;
    while (i < n) {
        QString entry;
        // Inside quotes, commas and spaces belong to the entry, and a doubled quote stands for one
        // quote.
        if (text.at(i) == u'"') {
            ++i;
            while (i < n) {
                if (text.at(i) == u'"') {
                    if (i + 1 < n && text.at(i + 1) == u'"') {
                        entry += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                entry += text.at(i++);
            }
        } else {
            const qsizetype start = i;
            while (i < n && text.at(i).unicode() > u' ' && text.at(i) != u',')
                ++i;
            entry = text.mid(start, i - start);
        }
        entries.append(entry);
        while (i < n && isSeparatorSpace(text.at(i)))
            ++i;
        // A trailing comma adds an empty entry; "a,,b" gives "a", "", "b" because the next pass
        // reads an empty entry at the comma.
        if (i < n && text.at(i) == u',') {
            if (i + 1 == n)
                entries.append(QString());
            do {
                ++i;
            } while (i < n && isSeparatorSpace(text.at(i)));
        }
    }
    return entries;
}

bool matchesPattern(const QString &text, const QString &pattern)
{
    // Greedy wildcard match with backtracking to the last "*".
    qsizetype t = 0, p = 0, starP = -1, starT = 0;
    // On a mismatch after a "*", the star takes one more text character and matching resumes:
    // "9*1" against "9121" retries until it reaches the final "1".
    while (t < text.size()) {
        if (p < pattern.size() && (pattern.at(p) == u'?' || pattern.at(p) == text.at(t))) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern.at(p) == u'*') {
            starP = p++;
            starT = t;
        } else if (starP >= 0) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern.at(p) == u'*')
        ++p;
    return p == pattern.size();
}

QString StripDialingPrefixes(const QString &dialable, bool stripOutside, bool stripLongDistance,
                             const AccessCodes &codes)
{
    QString text = dialable;
    // The call-waiting code is taken out so the access codes sit at the start, then put back. With
    // codes "*70", "9" and "1", stripping the outside code turns "*7091555" into "*701555".
    const int callWaitingAt = removeCode(text, codes.disableCallWaiting);
    const QString &outside = codes.outsideAccess;
    const QString &longDistance = codes.longDistanceAccess;
    if (longDistance.size() > outside.size()) {
        const bool removed = stripLongDistance && removeCode(text, longDistance);
        if (stripOutside && !removed)
            removeCode(text, outside);
    } else {
        const bool removed = stripOutside && removeCode(text, outside);
        if (stripLongDistance && !removed)
            removeCode(text, longDistance);
    }
    if (callWaitingAt > 0)
        text.insert(callWaitingAt - 1, codes.disableCallWaiting);
    return text;
}

QString StripDialingPrefixes(const QString &dialable, bool stripOutside, bool stripLongDistance)
{
    return StripDialingPrefixes(dialable, stripOutside, stripLongDistance,
                                {OutsideAccess(), LongDistanceAccess(), DisableCallWaiting()});
}

QString TranslateNumber(DialRequest &request, const DialingAddress &address, const DialingSettings &settings)
{
    const QString entered = request.number;
    try {
        request.internal = address.internal;

        if (!request.forceOutsideLine) {
            const QString esn = settings.esnCode();
            // Unless the outside line is forced, an ESN number goes out unchanged as internal,
            // with its dial flags cleared.
            if (!esn.isEmpty() && entered.startsWith(esn, Qt::CaseInsensitive)) {
                request.cancelCallWaiting = false;
                request.forceLocal = false;
                request.forceLongDistance = false;
                request.internal = true;
                return entered;
            }
        }

        if (request.internal) {
            const auto digits = std::count_if(entered.cbegin(), entered.cend(),
                                              [](QChar c) { return c >= u'0' && c <= u'9'; });
            // Numbers longer than the maximum are dialed as external numbers.
            if (digits > settings.internalAddressMaximumDigits()) {
                request.internal = false;
            } else if (!request.forceOutsideLine) {
                for (const QString &entry : splitCommaText(settings.internalAddressExceptions())) {
                    // An empty entry is where the list ends being a list of
                    // exceptions: the number goes out as it was entered.
                    if (entry.isEmpty())
                        return entered;
                    if (matchesPattern(entered, entry)) {
                        request.forceOutsideLine = true;
                        break;
                    }
                }
            }
        }

        // These calls skip canonicalisation and translation.
        if (request.forceOutsideLine)
            return (request.cancelCallWaiting ? DisableCallWaiting() : QString()) + OutsideAccess() + entered;

        const QString canonical = StringToCanonical(entered);
        if (request.internal)
            return entered;

        QString dial = entered;
        bool translated = false;
        if (address.translateAddress) {
            quint32 options = 0;
            if (request.cancelCallWaiting)
                options |= kCancelCallWaiting;
            if (request.forceLocal)
                options |= kForceLocal;
            if (request.forceLongDistance)
                options |= kForceLongDistance;
            dial = address.translateAddress(canonical, 0, options);
            translated = true;
        }
        if (!address.internal)
            dial = StripDialingPrefixes(dial, settings.externalNoSpecPrefix(), settings.externalNoSpecPrefixLD());
        // The canonical form replaces the recorded number only if the address translated it.
        if (translated)
            request.number = canonical;
        return dial;
    } catch (const std::exception &) {
        return entered;
    }
}

} // namespace Dialing
