#include "FakeTapi.h"
#include "Registry.h"
#include "UserSettings.h"
#include "TdmLxXpTapi.h"
#include "TdmQelConfigCnt.h"
#include "TdmQelHelpRouter.h"
#include "TfrmQelClient.h"

#include <QTest>

using namespace Registry;

namespace {

struct Fixture
{
    std::shared_ptr<Fake::Service> service = std::make_shared<Fake::Service>();
    TdmQelConfigCnt settings{QStringLiteral("QEL Halcyte")};
    TdmQelHelpRouter help;
    std::unique_ptr<TdmLxXpTapi> telephony;

    Fixture()
    {
        clearUserSettings();
        for (int line = 0; line < 2; ++line)
            service->addresses.push_back(std::make_shared<Fake::Address>(7, line));
        telephony = std::make_unique<TdmLxXpTapi>([this] { return service; });
    }

    std::unique_ptr<TfrmQelClient> window()
    {
        return std::make_unique<TfrmQelClient>(telephony.get(), &settings, &help);
    }
};

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layoutIsLoadedAndSaved()
    {
        Fixture f;
        f.settings.WriteInteger(QStringLiteral("App\\Width"), 700);
        f.settings.WriteInteger(QStringLiteral("App\\Height"), 500);
        auto window = f.window();
        QCOMPARE(window->GetWidth(), 700);
        QCOMPARE(window->GetHeight(), 500);

        window->resize(720, 540);
        window.reset();
        QCOMPARE(f.settings.ReadInteger(QStringLiteral("App\\Width"), 0), 720);
        QCOMPARE(f.settings.ReadInteger(QStringLiteral("App\\Height"), 0), 540);
        QCOMPARE(f.settings.ReadInteger(QStringLiteral("App\\State"), -1), 0);
    }

    void startClientMonitorsTheStoredDevice()
    {
        Fixture f;
        f.settings.SetCurrentDeviceId(7);
        auto window = f.window();
        window->StartClient();
        QVERIFY(window->CurrentDevice());
        QCOMPARE(window->CurrentDevice()->PermanentDeviceID(), 7);
        QCOMPARE(f.service->registrations.size(), std::size_t(2));
    }

    void withoutAStoredDeviceNothingIsMonitored()
    {
        Fixture f;   // "Devices\CurrentID" reads 0: no such device
        auto window = f.window();
        window->StartClient();
        QCOMPARE(window->CurrentDevice(), nullptr);
        QVERIFY(f.service->registrations.empty());
    }
};

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
