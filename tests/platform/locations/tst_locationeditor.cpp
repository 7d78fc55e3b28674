/*
 * Drives the location editor's widgets directly and checks what LocationDirectory stores
 * afterwards. Modal LocationDialog instances are filled in by a zero-delay timer armed just before
 * the call that opens them, because that call blocks until the dialog closes. Message boxes are
 * captured by a RecordingPresenter whose queued answers are used in order.
 */
#include "LocationDialog.h"
#include "LocationDirectory.h"
#include "LocationsWindow.h"
#include "RecordingPresenter.h"
#include "Registry.h"
#include "TelephonyKeys.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

using namespace Locations;

class TestLocationEditor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void firstLocationBecomesCurrent();
    void dialogNeedsName();
    void editMakeCurrentDelete();

private:
    // Runs `fill` on the next modal LocationDialog once it is shown.
    static void whenDialogShows(std::function<void(LocationDialog *)> fill);
};

// Qt Test calls this before every test function, so each one starts without the Telephony subkey
// an earlier test may have written.
void TestLocationEditor::init()
{
    using namespace Registry;
    if (RegistryKey::exists(Hive::LocalMachine, telephonyKeyPath()))
        RegistryKey::open(Hive::LocalMachine, QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion"),
                          Access::FullAccess)
            .deleteSubKey(QStringLiteral("Telephony"));
}

// The timer fires once the modal dialog's own event loop runs, so it must be armed before the
// blocking call; a failed QVERIFY inside the lambda returns from the lambda only.
void TestLocationEditor::whenDialogShows(std::function<void(LocationDialog *)> fill)
{
    QTimer::singleShot(0, [fill] {
        auto *dialog = qobject_cast<LocationDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        fill(dialog);
    });
}

void TestLocationEditor::firstLocationBecomesCurrent()
{
    LocationsWindow window;
    whenDialogShows([](LocationDialog *dialog) {
        QCOMPARE(dialog->findChild<QLineEdit *>("name")->text(), QStringLiteral("My Location"));
        auto *country = dialog->findChild<QComboBox *>("country");
        // The country is picked by the id held as item data, not by row; column 1 of the list
        // later shows id 44 as United Kingdom.
        country->setCurrentIndex(country->findData(44u));
        dialog->findChild<QLineEdit *>("areaCode")->setText(QStringLiteral("20"));
        dialog->findChild<QLineEdit *>("outsideAccess")->setText(QStringLiteral("9"));
        dialog->accept();
    });
    QVERIFY(window.offerFirstLocation());

    // A zero id means no current location, so the one just created must have been made current.
    const quint32 current = LocationDirectory::currentId();
    QVERIFY(current != 0);
    const auto location = LocationDirectory::location(current);
    QVERIFY(location);
    QCOMPARE(location->name, QStringLiteral("My Location"));
    QCOMPARE(location->countryId, 44u);
    QCOMPARE(location->areaCode, QStringLiteral("20"));
    QCOMPARE(location->outsideAccess, QStringLiteral("9"));
    QCOMPARE(window.list()->topLevelItemCount(), 1);
    QCOMPARE(window.list()->topLevelItem(0)->text(1), QStringLiteral("United Kingdom"));

    // A second offer does nothing once a location exists.
    QVERIFY(window.offerFirstLocation());
    QCOMPARE(LocationDirectory::locations().size(), 1);
}

void TestLocationEditor::dialogNeedsName()
{
    // Message boxes are recorded in its boxes list, where the missing-name error is counted.
    RecordingPresenter presenter;
    // An unnamed location with a single country, id 1, on offer; accepting with an empty name
    // leaves the dialog rejected.
    LocationDialog dialog(DialingLocation{}, {{1, "US", "United States", 1, "G", "1FG", "011EFG"}});
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(presenter.boxes.size(), 1);
    QCOMPARE(presenter.boxes[0].icon, MessagePresenter::Icon::Error);

    dialog.findChild<QLineEdit *>("name")->setText(QStringLiteral("Office"));
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.location().countryId, 1u);
}

void TestLocationEditor::editMakeCurrentDelete()
{
    DialingLocation office;
    office.name = QStringLiteral("Office");
    office.countryId = 1;
    office.areaCode = QStringLiteral("416");
    // The same struct is reused, so the two locations differ only in their names.
    const quint32 first = LocationDirectory::add(office);
    office.name = QStringLiteral("Home");
    const quint32 second = LocationDirectory::add(office);

    LocationsWindow window;
    QTreeWidget *list = window.list();
    QCOMPARE(list->topLevelItemCount(), 2);
    QVERIFY(list->topLevelItem(0)->font(0).bold());
    QCOMPARE(list->topLevelItem(0)->text(3), QStringLiteral("0"));

    // editLocation acts on the list's current item, here the second location.
    list->setCurrentItem(list->topLevelItem(1));
    whenDialogShows([](LocationDialog *dialog) {
        dialog->findChild<QLineEdit *>("areaCode")->setText(QStringLiteral("905"));
        dialog->accept();
    });
    window.editLocation();
    QCOMPARE(LocationDirectory::location(second)->areaCode, QStringLiteral("905"));

    // The selection is set again before each action instead of being carried over from the step
    // before.
    list->setCurrentItem(list->topLevelItem(1));
    window.findChild<QPushButton *>("makeCurrent")->click();
    QCOMPARE(LocationDirectory::currentId(), second);
    QVERIFY(!window.findChild<QPushButton *>("makeCurrent")->isEnabled());

    RecordingPresenter presenter;
    // Answers are used in order: No cancels the first delete, leaving two locations, and Yes lets
    // the second go through.
    presenter.answers = {MessagePresenter::Answer::No, MessagePresenter::Answer::Yes};
    list->setCurrentItem(list->topLevelItem(1));
    window.deleteLocation();
    QCOMPARE(LocationDirectory::locations().size(), 2);
    list->setCurrentItem(list->topLevelItem(1));
    window.deleteLocation();
    QCOMPARE(LocationDirectory::locations().size(), 1);
    // After the current location is deleted, first becomes current.
    QCOMPARE(LocationDirectory::currentId(), first);
    QCOMPARE(list->topLevelItemCount(), 1);
}

// QTEST_MAIN creates a QApplication, which the widgets need.
QTEST_MAIN(TestLocationEditor)
#include "tst_locationeditor.moc"
