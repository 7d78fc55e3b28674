/*
 * Builds a modal form that edits one dialing location, filled in from the location passed in, and
 * hands back the edited copy through location() once accept() has let OK through. The country box
 * lists the given countries with each country's id as item data, so the chosen id is read back
 * from the current item. The area code and access-code fields take only the characters their
 * validators allow. accept() refuses OK while the name is blank or the country text is not one of
 * the listed entries, and the id and area-code rules pass through unchanged from the location
 * first given.
 */
#include "LocationDialog.h"

#include "MessagePresenter.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using Locations::Country;
using Locations::DialingLocation;

LocationDialog::LocationDialog(const DialingLocation &location, const QList<Country> &countries, QWidget *parent)
    : QDialog(parent)
    , m_location(location)
    , m_name(new QLineEdit(location.name))
    , m_country(new QComboBox)
    , m_areaCode(new QLineEdit(location.areaCode))
    , m_outsideAccess(new QLineEdit(location.outsideAccess))
    , m_longDistanceAccess(new QLineEdit(location.longDistanceAccess))
    , m_callWaiting(new QLineEdit(location.disableCallWaiting))
    , m_rules(new QLabel)
{
    // A location with a nonzero id is treated as an existing one being edited.
    setWindowTitle(location.id ? tr("Edit Location") : tr("New Location"));

    // Object names let each field be found by name, for example through findChild.
    m_name->setObjectName(QStringLiteral("name"));
    m_country->setObjectName(QStringLiteral("country"));
    m_areaCode->setObjectName(QStringLiteral("areaCode"));
    m_outsideAccess->setObjectName(QStringLiteral("outsideAccess"));
    m_longDistanceAccess->setObjectName(QStringLiteral("longDistanceAccess"));
    m_callWaiting->setObjectName(QStringLiteral("callWaiting"));

    // Dial strings: digits, the tone keys and the pause comma.
    auto *dialChars = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9*#,]*")), this);
    // The area code takes digits only, while the three access codes also allow * and # and the
    // pause comma. Both validators accept an empty field.
    m_areaCode->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    m_outsideAccess->setValidator(dialChars);
    m_longDistanceAccess->setValidator(dialChars);
    m_callWaiting->setValidator(dialChars);

    // The box is editable so a country can be typed, but NoInsert keeps typed text from becoming a
    // new item, which the check in accept() relies on.
    m_country->setEditable(true);
    m_country->setInsertPolicy(QComboBox::NoInsert);
    for (const Country &country : countries)
        m_country->addItem(QStringLiteral("%1 (%2)").arg(country.name).arg(country.callingCode), country.id);
    // A location with country id 0 starts on the desktop locale's country. If that id is not
    // listed, findData gives -1 and std::max falls back to the first entry.
    const quint32 countryId = location.countryId ? location.countryId : defaultCountryId(countries);
    m_country->setCurrentIndex(std::max(0, m_country->findData(countryId)));

    // Only the number of rules is shown; the rules themselves are not edited in this dialog.
    m_rules->setText(location.rules.size() == 1 ? tr("1 rule")
                                                : tr("%1 rules").arg(location.rules.size()));

    auto *form = new QFormLayout;
    form->addRow(tr("Location &name:"), m_name);
    form->addRow(tr("&Country:"), m_country);
    form->addRow(tr("&Area code:"), m_areaCode);
    form->addRow(tr("Outside line for &local calls:"), m_outsideAccess);
    form->addRow(tr("Outside line for l&ong-distance calls:"), m_longDistanceAccess);
    form->addRow(tr("Code to disable call &waiting:"), m_callWaiting);
    form->addRow(tr("Area code rules:"), m_rules);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

quint32 LocationDialog::defaultCountryId(const QList<Country> &countries)
{
    // The system locale's territory as a code, compared with each country's region. An empty code
    // matches no country, so the fallback id 1 is returned.
    const QString region = QLocale::territoryToCode(QLocale::system().territory());
    for (const Country &country : countries) {
        if (!region.isEmpty() && country.region == region)
            return country.id;
    }
    return 1;
}

DialingLocation LocationDialog::location() const
{
    // Starts from the location given to the constructor so that id and rules carry over, then
    // overwrites the edited fields, each trimmed of surrounding spaces.
    DialingLocation location = m_location;
    location.name = m_name->text().trimmed();
    location.countryId = m_country->currentData().toUInt();
    location.areaCode = m_areaCode->text().trimmed();
    location.outsideAccess = m_outsideAccess->text().trimmed();
    location.longDistanceAccess = m_longDistanceAccess->text().trimmed();
    location.disableCallWaiting = m_callWaiting->text().trimmed();
    return location;
}

void LocationDialog::accept()
{
    // A name made only of spaces counts as empty, since location() would trim it away.
    if (m_name->text().trimmed().isEmpty()) {
        showError(tr("Enter a name for the location."), windowTitle());
        m_name->setFocus();
        return;
    }
    // findText matches exactly, so typed text must equal one of the listed entries. Otherwise the
    // dialog stays open with focus on the country box.
    if (m_country->findText(m_country->currentText()) < 0) {
        showError(tr("Choose a country from the list."), windowTitle());
        m_country->setFocus();
        return;
    }
    QDialog::accept();
}
