#pragma once

#include "Country.h"

#include <QDialog>

class QPushButton;
class QTreeWidget;

// The Dialing Locations editor: lists the locations of the machine hive
// with their country, area code and number of area-code rules, marks the
// current one, and adds, edits, deletes and picks the current location.
// Every change is written at once.
class LocationsWindow : public QDialog
{
    Q_OBJECT

public:
    explicit LocationsWindow(QWidget *parent = nullptr);

    // With no location at all, opens the New Location dialog straight away
    // (the first location becomes current); answers whether a location exists
    // afterwards.
    bool offerFirstLocation();

    QTreeWidget *list() const { return m_list; }

public slots:
    void newLocation();
    void editLocation();
    void deleteLocation();
    void makeCurrent();

private:
    void reload(quint32 selectId = 0);
    quint32 selectedId() const;
    void updateButtons();
    QString countryName(quint32 id) const;

    QList<Locations::Country> m_countries;
    QTreeWidget *m_list;
    QPushButton *m_edit;
    QPushButton *m_delete;
    QPushButton *m_current;
};
