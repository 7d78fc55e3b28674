/*
 * Tests the sign-in wizard against a fake TAPI service with three lines over two devices. The
 * tests check which page the wizard opens on, how line appearances are named and cut, and what
 * accept and reject store in the user settings hive. They also check how a refused write is
 * reported. Each test builds a fresh Fixture, which clears user settings before activating TAPI,
 * so no stored state carries over between tests. The wizard takes its devices from the active
 * TLxTAPI and reads and writes through the settings object it is given.
 */
#include "FakeTapi.h"
#include "RecordingPresenter.h"
#include "Registry.h"
#include "UserSettings.h"
#include "TLxAddressFlagsModel.h"
#include "TLxTAPI.h"
#include "TfrmQelSignIn.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>

using namespace Registry;

namespace {

struct Fixture
{
    std::shared_ptr<Fake::Service> service = std::make_shared<Fake::Service>();
    // TLxTAPI gets the service through this factory, so a test can edit service->addresses and
    // reactivate to have them read again.
    TLxTAPI tapi{[this] { return service; }};
    TdmQelConfigCnt settings{QStringLiteral("QEL Halcyte")};

    Fixture()
    {
        // Clearing stored user settings first makes each test start as a first run.
        clearUserSettings();
        for (auto [device, address] : {std::pair{11, 0}, std::pair{11, 1}, std::pair{22, 0}}) {
            auto line = std::make_shared<Fake::Address>(device, address);
            // Only address 1 has a dialable number, padded with blanks so a test can see they are
            // kept.
            line->dialable = address == 1 ? QStringLiteral(" 202 ") : QString();
            service->addresses.push_back(line);
        }
        // Activation comes after the lines are added, so TLxTAPI picks up all three.
        tapi.SetActive(true);
    }

    // Gives write access to a fake line, so a test can change what the running model reads.
    Fake::Address &line(int index) { return static_cast<Fake::Address &>(*service->addresses.at(index)); }

    std::unique_ptr<TfrmQelSignIn> open()
    {
        return std::make_unique<TfrmQelSignIn>(&settings, tapi.Devices(), QCoreApplication::applicationFilePath());
    }
};

} // namespace

class SignInTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstRunStartsOnTheWelcomePage()
    {
        Fixture f;
        auto wizard = f.open();
        QCOMPARE(wizard->startId(), int(TfrmQelSignIn::WelcomePage));
        // Devices 11 and 22 make two entries, and the table lists the two lines of device 11.
        QCOMPARE(wizard->DeviceList()->count(), 2);
        QCOMPARE(wizard->DeviceList()->currentIndex(), 0);   // no stored device: the first
        QCOMPARE(wizard->AddressTable()->rowCount(), 2);
        // Opening already wrote the flags of addresses seen for the first time.
        QVERIFY(RegistryKey::exists(Hive::CurrentUser,
            QStringLiteral("Software\\Qelmark Systems\\QEL Halcyte\\Devices\\Device22\\Addresses\\Line 22.0")));
        // Writing flags at opening does not mark the settings as configured.
        QVERIFY(!f.settings.IsConfigured());
    }

    void appearanceNames()
    {
        Fixture f;
        auto wizard = f.open();
        const auto *model = wizard->AddressTable();
        QCOMPARE(model->data(model->index(0, TLxAddressFlagsModel::AppearanceColumn), Qt::DisplayRole).toString(),
                 QStringLiteral("Line 11.0"));
        // The dialable address as the line gives it, blanks and all.
        QCOMPARE(model->data(model->index(1, TLxAddressFlagsModel::AppearanceColumn), Qt::DisplayRole).toString(),
                 QStringLiteral("Line 11.1 -  202 "));

        // The model is read again without reopening the wizard and picks up the longer number; the
        // text is cut at its end to AppearanceWidth.
        f.line(1).dialable = QString(70, QLatin1Char('9'));
        const QString cut = model->data(model->index(1, TLxAddressFlagsModel::AppearanceColumn), Qt::DisplayRole).toString();
        QCOMPARE(cut.size(), TLxAddressFlagsModel::AppearanceWidth);
        QVERIFY(cut.startsWith(QLatin1String("Line 11.1 - 999")));
    }

    void finishStoresDeviceFlagsAndVersion()
    {
        Fixture f;
        auto wizard = f.open();
        // Choosing device 22 refills the table with its single line.
        wizard->DeviceList()->setCurrentIndex(1);
        auto *model = wizard->AddressTable();
        QCOMPARE(model->rowCount(), 1);
        model->setData(model->index(0, TLxAddressFlagsModel::InternalColumn), Qt::Checked, Qt::CheckStateRole);
        // Accepting stores the chosen device, the flags and the running version, and marks the
        // settings as configured.
        wizard->accept();

        QCOMPARE(f.settings.GetCurrentDeviceId(), 22);
        QCOMPARE(f.settings.ReadBoolean(QStringLiteral("Devices\\Device22\\Addresses\\Line 22.0\\AddrInternal"), false), true);
        QCOMPARE(f.settings.GetAppVersion(), QStringLiteral(HALCYTE_VERSION));
        QVERIFY(f.settings.IsConfigured());
    }

    void laterOpeningStartsOnTheTapiPageWithTheStoredDevice()
    {
        Fixture f;
        // A stored version and device make the wizard skip the welcome page; device 22 sits at
        // index 1 in the list.
        f.settings.SetAppVersion(QStringLiteral("0.1.0"));
        f.settings.SetCurrentDeviceId(22);
        auto wizard = f.open();
        QCOMPARE(wizard->startId(), int(TfrmQelSignIn::TapiConfigurationPage));
        QCOMPARE(wizard->DeviceList()->currentIndex(), 1);
    }

    void cancelStoresNothingMore()
    {
        Fixture f;
        auto wizard = f.open();
        auto *model = wizard->AddressTable();
        // Hide is checked here but never confirmed.
        model->setData(model->index(0, TLxAddressFlagsModel::HideColumn), Qt::Checked, Qt::CheckStateRole);
        wizard->reject();
        QVERIFY(!f.settings.IsConfigured());
        // Reading with a default of true shows that a false was stored at opening, rather than the
        // key being missing.
        QCOMPARE(f.settings.ReadBoolean(QStringLiteral("Devices\\Device11\\Addresses\\Line 11.0\\Hide"), true), false);
        // The running client's line is as it was, too.
        QCOMPARE(f.tapi.Devices()->Items(0)->Addresses()->Items(0)->Hide(), false);
    }

    void refusedFinishShowsTheErrorAndStaysOpen()
    {
        Fixture f;
        auto wizard = f.open();
        wizard->show();
        // The hive refuses every write from here on, as a full disk would.
        const QString hive = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                             + QStringLiteral("/qelmark/user.hive");
        // A second connection named refuse opens the hive file directly, so triggers added through
        // it reject the wizard's writes.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("refuse"));
        db.setDatabaseName(hive);
        QVERIFY(db.open());
        // The triggers abort every insert and update on the values table with a disk-full message.
        for (const char *operation : {"INSERT", "UPDATE"})
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON \"values\" "
                                                      "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")
                                           .arg(QLatin1String(operation))));
        // The guard drops the triggers when the test ends, even after a failed check, so later
        // tests can write again.
        const auto allowAgain = qScopeGuard([&] {
            QSqlQuery(db).exec(QStringLiteral("DROP TRIGGER refuse_INSERT"));
            QSqlQuery(db).exec(QStringLiteral("DROP TRIGGER refuse_UPDATE"));
        });
        // The presenter records message boxes instead of showing them, so the error can be checked
        // with no user present.
        RecordingPresenter presenter;
        wizard->accept();
        QCOMPARE(presenter.boxes.size(), 1);
        QCOMPARE(presenter.boxes[0].caption, QStringLiteral("Error"));
        QVERIFY(!presenter.boxes[0].text.isEmpty());
        // After the refused write the wizard stays shown, and its result stays Rejected because
        // nothing was accepted.
        QVERIFY(wizard->isVisible());
        QCOMPARE(wizard->result(), int(QDialog::Rejected));
    }

    // Keys are case-insensitive: two lines whose names differ only in case
    // keep their flags apart; the first one keeps its plain name.
    void linesWhoseNamesDifferInCaseKeepTheirOwnFlags()
    {
        Fixture f;
        // Deactivating before replacing the lines and activating again makes TLxTAPI read the new
        // pair.
        f.tapi.SetActive(false);
        f.service->addresses = {std::make_shared<Fake::Address>(33, 0, QStringLiteral("Front")),
                                std::make_shared<Fake::Address>(33, 1, QStringLiteral("FRONT"))};
        f.tapi.SetActive(true);
        {
            // The wizard lives only inside this block and is destroyed before the stored flags are
            // read.
            auto wizard = f.open();
            auto *model = wizard->AddressTable();
            model->setData(model->index(1, TLxAddressFlagsModel::HideColumn), Qt::Checked, Qt::CheckStateRole);
            wizard->accept();
        }
        const QString key = QStringLiteral("Devices\\Device33\\Addresses\\");
        QCOMPARE(f.settings.ReadBoolean(key + QStringLiteral("Front\\Hide"), true), false);
        // The second line, whose name clashes with the first only in case, is stored under its
        // name with its address number added.
        QCOMPARE(f.settings.ReadBoolean(key + QStringLiteral("FRONT (address 1)\\Hide"), false), true);

        // Restarting TAPI builds fresh line objects, so the Hide values below come from storage
        // through LoadDevices.
        f.tapi.SetActive(false);
        f.tapi.SetActive(true);
        TLxDeviceList devices;
        f.settings.LoadDevices(f.tapi.Devices(), devices);
        QCOMPARE(devices.at(0).device->Addresses()->Items(0)->Hide(), false);
        QCOMPARE(devices.at(0).device->Addresses()->Items(1)->Hide(), true);
    }

    void helpContextsFollowThePage()
    {
        Fixture f;
        auto wizard = f.open();
        wizard->show();
        QCOMPARE(wizard->CurrentHelpContext(), TfrmQelSignIn::WelcomeHelpContext);
        // next() moves to the TAPI page, and the help context follows it.
        wizard->next();
        QCOMPARE(wizard->CurrentHelpContext(), TfrmQelSignIn::TapiHelpContext);
    }
};

// A full application object is created here because the wizard is a widget.
QTEST_MAIN(SignInTest)
#include "tst_signin.moc"
