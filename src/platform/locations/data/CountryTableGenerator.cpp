// Writes the seed table of the country list (countries.tsv) from the
// numbering metadata of libphonenumber: for every region its calling code,
// its national (trunk) prefix and the prefix it dials before a foreign
// country code, turned into the three dialing rules over E (country code),
// F (area code) and G (local number). Run through generate-countries.sh.
#include <phonenumbers/phonenumberutil.h>

#include <QLocale>
#include <QString>
#include <QTextStream>

#include <map>
#include <set>
#include <string>
#include <vector>

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

namespace {

// The prefix a caller in `region` dials before a foreign country code, read
// off how the library formats a foreign number for that caller; "00", the
// ITU recommendation, where the region has no single such prefix.
std::string internationalPrefix(const PhoneNumberUtil &util, const std::string &region, int ownCode)
{
    PhoneNumber foreign;
    foreign.set_country_code(ownCode == 44 ? 1 : 44);
    foreign.set_national_number(ownCode == 44 ? 2125551234ULL : 2079460000ULL);
    std::string formatted;
    util.FormatOutOfCountryCallingNumber(foreign, region, &formatted);
    if (formatted.empty() || formatted.front() == '+')
        return "00";
    std::string prefix;
    for (char c : formatted) {
        if (c == ' ')
            break;
        if ((c >= '0' && c <= '9') || c == '*' || c == '#')
            prefix += c;
    }
    return prefix.empty() ? "00" : prefix;
}

QString regionName(const std::string &region)
{
    const QLocale::Territory territory = QLocale::codeToTerritory(QString::fromStdString(region));
    if (territory == QLocale::AnyTerritory)
        return QString::fromStdString(region);
    return QLocale::territoryToString(territory);
}

} // namespace

int main()
{
    const PhoneNumberUtil &util = *PhoneNumberUtil::GetInstance();
    std::set<std::string> regions;
    util.GetSupportedRegions(&regions);

    // The main region of a calling code takes the code as its identifier;
    // the others sharing it take code + 1000, code + 2000, ... in the order
    // of their region codes, so identifiers stay stable between runs.
    std::map<int, int> sharers;
    QTextStream out(stdout);
    out << "# id\tregion\tcalling code\tsame-area rule\tlong-distance rule\tinternational rule\tname\n";
    for (const std::string &region : regions) {
        const int code = util.GetCountryCodeForRegion(region);
        std::string mainRegion;
        util.GetRegionCodeForCountryCode(code, &mainRegion);
        const int id = region == mainRegion ? code : code + 1000 * ++sharers[code];

        std::string national;
        util.GetNddPrefixForRegion(region, true, &national);
        const std::string international = internationalPrefix(util, region, code);

        out << id << '\t' << QString::fromStdString(region) << '\t' << code << '\t'
            << "G\t" << QString::fromStdString(national) << "FG\t"
            << QString::fromStdString(international) << "EFG\t" << regionName(region) << '\n';
    }
    return 0;
}
