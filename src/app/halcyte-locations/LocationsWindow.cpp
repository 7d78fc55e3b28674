/*
 * Shows every stored dialing location in a list, one row each with the current one in bold, and
 * lets the user add, edit, delete or make current the selected row. Each action writes through
 * LocationDirectory, and reload() then rebuilds the whole list from the directory. Apart from the
 * id stored in each row, the widgets keep no copy of the data. Writes go through tryWrite, which
 * turns a std::runtime_error into an error message. updateButtons runs after every reload and
 * selection change, so the row buttons are enabled only while a row is selected.
 */
#include "LocationsWindow.h"

#include "CountryList.h"
#include "LocationDialog.h"
#include "LocationDirectory.h"
#include "MessagePresenter.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using Locations::DialingLocation;
using Locations::LocationDirectory;

namespace {

// Column indexes, in the same order as the header labels set in the constructor.
enum Column { NameColumn, CountryColumn, AreaCodeColumn, RulesColumn };

// Runs a write and reports its failure; answers whether it succeeded.
template<typename Write>
bool tryWrite(Write write)
{
    // Only std::runtime_error is caught and reported; any other exception leaves the write and
    // propagates to the caller.
    try {
        write();
        return true;
    } catch (const std::runtime_error &e) {
        showError(QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace

LocationsWindow::LocationsWindow(QWidget *parent)
    : QDialog(parent)
    , m_countries(Locations::CountryList::all())
    , m_list(new QTreeWidget)
    , m_edit(new QPushButton(tr("&Edit...")))
    , m_delete(new QPushButton(tr("&Delete")))
    , m_current(new QPushButton(tr("&Make Current")))
{
    setWindowTitle(tr("Dialing Locations"));
    resize(620, 340);

    m_list->setObjectName(QStringLiteral("locations"));
    m_list->setRootIsDecorated(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->setHeaderLabels({tr("Location"), tr("Country"), tr("Area Code"), tr("Area Code Rules")});
    // Every column fits its contents except the name column, which takes the spare width.
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_list->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);

    auto *add = new QPushButton(tr("&New..."));
    m_edit->setObjectName(QStringLiteral("edit"));
    m_delete->setObjectName(QStringLiteral("delete"));
    m_current->setObjectName(QStringLiteral("makeCurrent"));
    connect(add, &QPushButton::clicked, this, &LocationsWindow::newLocation);
    connect(m_edit, &QPushButton::clicked, this, &LocationsWindow::editLocation);
    connect(m_delete, &QPushButton::clicked, this, &LocationsWindow::deleteLocation);
    connect(m_current, &QPushButton::clicked, this, &LocationsWindow::makeCurrent);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &LocationsWindow::updateButtons);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &LocationsWindow::editLocation);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(m_edit);
    buttons->addWidget(m_delete);
    buttons->addSpacing(12);
    buttons->addWidget(m_current);
    buttons->addStretch();

    auto *body = new QHBoxLayout;
    body->addWidget(m_list);
    body->addLayout(buttons);

    auto *close = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Numbers are dialed by the rules of the current location (shown in bold).")));
    layout->addLayout(body);
    layout->addWidget(close);

    // Fills the list and, since no id is given, selects the current location.
    reload();
}

// With no locations stored, opens the new-location dialog at once. Answers whether at least one
// location exists afterwards, so a cancelled dialog gives false.
bool LocationsWindow::offerFirstLocation()
{
    if (m_list->topLevelItemCount() == 0)
        newLocation();
    return m_list->topLevelItemCount() > 0;
}

void LocationsWindow::newLocation()
{
    DialingLocation fresh;
    // The first location gets a ready-made name that the user can keep or change.
    if (m_list->topLevelItemCount() == 0)
        fresh.name = tr("My Location");
    LocationDialog dialog(fresh, m_countries, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    quint32 id = 0;
    // The list is rebuilt with the new id selected only when the add succeeded. After a failure it
    // is left as it was.
    if (tryWrite([&] { id = LocationDirectory::add(dialog.location()); }))
        reload(id);
}

void LocationsWindow::editLocation()
{
    // The location is read afresh from the directory. If none comes back, the list is reloaded
    // instead of opening the dialog.
    const auto location = LocationDirectory::location(selectedId());
    if (!location) {
        reload();
        return;
    }
    LocationDialog dialog(*location, m_countries, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The list is reloaded and the edited row reselected whether or not the update succeeded.
    tryWrite([&] { LocationDirectory::update(dialog.location()); });
    reload(location->id);
}

void LocationsWindow::deleteLocation()
{
    const quint32 id = selectedId();
    QTreeWidgetItem *item = m_list->currentItem();
    // Needs both a selected id and a current item, because the item's name goes into the
    // confirmation question.
    if (!id || !item)
        return;
    const auto answer = showMessage(tr("Delete Location"),
                                    tr("Delete the location \"%1\" and its area code rules?").arg(item->text(NameColumn)),
                                    MessagePresenter::Icon::Question, MessagePresenter::Buttons::YesNo);
    if (answer != MessagePresenter::Answer::Yes)
        return;
    // The list is reloaded even after a failed remove. With no id given, the selection falls back
    // on the current location.
    tryWrite([&] { LocationDirectory::remove(id); });
    reload();
}

void LocationsWindow::makeCurrent()
{
    const quint32 id = selectedId();
    // The && short-circuits, so with nothing selected no write is attempted and the list is not
    // reloaded.
    if (id && tryWrite([&] { LocationDirectory::setCurrentId(id); }))
        reload(id);
}

// Clears and rebuilds every row from the directory. The row whose id is selectId becomes current;
// when selectId is 0, the current location's row does. Each row keeps its location's id under
// Qt::UserRole in the name column, which selectedId reads back.
void LocationsWindow::reload(quint32 selectId)
{
    m_list->clear();
    const quint32 current = LocationDirectory::currentId();
    for (const DialingLocation &location : LocationDirectory::locations()) {
        auto *item = new QTreeWidgetItem(m_list);
        item->setData(NameColumn, Qt::UserRole, location.id);
        item->setText(NameColumn, location.name);
        item->setText(CountryColumn, countryName(location.countryId));
        item->setText(AreaCodeColumn, location.areaCode);
        item->setText(RulesColumn, QString::number(location.rules.size()));
        if (location.id == current) {
            QFont font = item->font(NameColumn);
            font.setBold(true);
            item->setFont(NameColumn, font);
            item->setToolTip(NameColumn, tr("The current location"));
        }
        if (location.id == selectId || (!selectId && location.id == current))
            m_list->setCurrentItem(item);
    }
    updateButtons();
}

// Answers 0 unless the current item is also selected, so a row that stays current after its
// selection is cleared counts as nothing selected.
quint32 LocationsWindow::selectedId() const
{
    const QTreeWidgetItem *item = m_list->currentItem();
    return item && item->isSelected() ? item->data(NameColumn, Qt::UserRole).toUInt() : 0;
}

void LocationsWindow::updateButtons()
{
    const quint32 id = selectedId();
    m_edit->setEnabled(id != 0);
    m_delete->setEnabled(id != 0);
    // Make Current stays off for the location that is already current.
    m_current->setEnabled(id != 0 && id != LocationDirectory::currentId());
}

// A country id missing from the list is shown as its number, so an unknown id 999 displays as
// "999".
QString LocationsWindow::countryName(quint32 id) const
{
    for (const Locations::Country &country : m_countries) {
        if (country.id == id)
            return country.name;
    }
    return QString::number(id);
}
