#include "FakeTapi.h"
#include "Registry.h"
#include "UserSettings.h"
#include "TLxAddressFlagsModel.h"
#include "TLxTAPI.h"
#include "TfrmQelSignIn.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QTest>

using namespace Registry;

namespace {

struct Fixture
{
    std::shared_ptr<Fake::Service> service = std::make_shared<Fake::Service>();
    TLxTAPI tapi{[this] { return service; }};
    TdmQelConfigCnt settings{QStringLiteral("QEL Halcyte")};

    Fixture()
    {
        clearUserSettings();
        for (auto [device, address] : {std::pair{11, 0}, std::pair{11, 1}, std::pair{22, 0}}) {
            auto line = std::make_shared<Fake::Address>(device, address);
            line->dialable = address == 1 ? QStringLiteral(" 202 ") : QString();
            service->addresses.push_back(line);
        }
        tapi.SetActive(true);
    }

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
        QCOMPARE(wizard->DeviceList()->count(), 2);
        QCOMPARE(wizard->DeviceList()->currentIndex(), 0);   // no stored device: the first
        QCOMPARE(wizard->AddressTable()->rowCount(), 2);
        // Opening already wrote the flags of addresses seen for the first time.
        QVERIFY(RegistryKey::exists(Hive::CurrentUser,
            QStringLiteral("Software\\Qelmark Systems\\QEL Halcyte\\Devices\\Device22\\Addresses\\Line 22.0")));
        QVERIFY(!f.settings.IsConfigured());
    }

    void appearanceNames()
    {
        Fixture f;
        auto wizard = f.open();
        const auto *model = wizard->AddressTable();
        QCOMPARE(model->data(model->index(0, TLxAddressFlagsModel::AppearanceColumn), Qt::DisplayRole).toString(),
                 QStringLiteral("Line 11.0"));
        QCOMPARE(model->data(model->index(1, TLxAddressFlagsModel::AppearanceColumn), Qt::DisplayRole).toString(),
                 QStringLiteral("Line 11.1 - 202"));
    }

    void finishStoresDeviceFlagsAndVersion()
    {
        Fixture f;
        auto wizard = f.open();
        wizard->DeviceList()->setCurrentIndex(1);
        auto *model = wizard->AddressTable();
        QCOMPARE(model->rowCount(), 1);
        model->setData(model->index(0, TLxAddressFlagsModel::InternalColumn), Qt::Checked, Qt::CheckStateRole);
        wizard->accept();

        QCOMPARE(f.settings.GetCurrentDeviceId(), 22);
        QCOMPARE(f.settings.ReadBoolean(QStringLiteral("Devices\\Device22\\Addresses\\Line 22.0\\AddrInternal"), false), true);
        QCOMPARE(f.settings.GetAppVersion(), QStringLiteral(HALCYTE_VERSION));
        QVERIFY(f.settings.IsConfigured());
    }

    void laterOpeningStartsOnTheTapiPageWithTheStoredDevice()
    {
        Fixture f;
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
        model->setData(model->index(0, TLxAddressFlagsModel::HideColumn), Qt::Checked, Qt::CheckStateRole);
        wizard->reject();
        QVERIFY(!f.settings.IsConfigured());
        QCOMPARE(f.settings.ReadBoolean(QStringLiteral("Devices\\Device11\\Addresses\\Line 11.0\\Hide"), true), false);
    }
};

QTEST_MAIN(SignInTest)
#include "tst_signin.moc"
