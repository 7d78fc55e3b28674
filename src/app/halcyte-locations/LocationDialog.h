#pragma once

#include "Country.h"
#include "DialingLocation.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QLabel;

// Edits the values of one dialing location: its name, country, area code
// and the access codes of the local switch. OK is accepted only with a name
// and an area code made of digits; the area-code rules are not edited here.
class LocationDialog : public QDialog
{
    Q_OBJECT

public:
    LocationDialog(const Locations::DialingLocation &location, const QList<Locations::Country> &countries,
                   QWidget *parent = nullptr);

    // The location as edited; id and rules as given.
    Locations::DialingLocation location() const;

    // The country a new location starts with: the one of the desktop's
    // locale, else the United States.
    static quint32 defaultCountryId(const QList<Locations::Country> &countries);

    void accept() override;

private:
    Locations::DialingLocation m_location;
    QLineEdit *m_name;
    QComboBox *m_country;
    QLineEdit *m_areaCode;
    QLineEdit *m_outsideAccess;
    QLineEdit *m_longDistanceAccess;
    QLineEdit *m_callWaiting;
    QLabel *m_rules;
};
