#pragma once

#include "EventRecorder.h"
#include "ITAddress.h"
#include "SimSwitch.h"
#include "TapiError.h"
#include "TapiService.h"

#include <QJsonObject>
#include <QTest>

// A started telephony service over one simulated switch, with a recording
// sink advised and every line registered for its calls with owner rights.
struct SwitchFixture
{
    explicit SwitchFixture(QJsonObject config = {}, bool owner = true)
    {
        if (!config.contains(QLatin1String("controlSocket")))
            config.insert(QStringLiteral("controlSocket"), false);
        if (!config.contains(QLatin1String("answerDelayMs")))
            config.insert(QStringLiteral("answerDelayMs"), 20);
        simSwitch = std::make_shared<SimSwitch>(SwitchConfig::fromJson(config));
        service = std::make_shared<TapiService>(std::vector<std::shared_ptr<TapiProvider>>{simSwitch});
        service->Initialize();
        service->put_EventFilter(0x1FFFF);
        recorder = std::make_shared<EventRecorder>();
        service->Advise(recorder);
        for (const auto &address : simSwitch->addresses())
            service->RegisterCallNotifications(address, true, owner, TAPIMEDIATYPE_AUDIO, 7);
    }

    ~SwitchFixture() { service->Shutdown(); }

    std::shared_ptr<ITAddress> line(const QString &number) const
    {
        for (const auto &address : simSwitch->addresses()) {
            if (address->get_DialableAddress() == number)
                return address;
        }
        return {};
    }

    // Offers an outside call on a line through the far side.
    std::shared_ptr<ITCallInfo> offer(const QString &lineNumber, QJsonObject request = {})
    {
        request.insert(QStringLiteral("op"), QStringLiteral("offer"));
        request.insert(QStringLiteral("line"), lineNumber);
        const QJsonObject reply = simSwitch->request(request);
        if (!reply.value(QLatin1String("ok")).toBool())
            return {};
        return recorder->waitForNewCall(line(lineNumber));
    }

    // A call from a line to a number, connected and answered by the far end.
    std::shared_ptr<ITBasicCallControl> connectedCall(const QString &lineNumber, const QString &number)
    {
        auto call = line(lineNumber)->CreateCall(number, LINEADDRESSTYPE_PHONENUMBER, TAPIMEDIATYPE_AUDIO);
        call->Connect(true);
        return call;
    }

    std::shared_ptr<SimSwitch> simSwitch;
    std::shared_ptr<TapiService> service;
    std::shared_ptr<EventRecorder> recorder;
};

inline std::shared_ptr<ITCallInfo> infoOf(const std::shared_ptr<ITBasicCallControl> &call)
{
    return std::dynamic_pointer_cast<ITCallInfo>(call);
}

inline std::shared_ptr<ITBasicCallControl> controlOf(const std::shared_ptr<ITCallInfo> &call)
{
    return std::dynamic_pointer_cast<ITBasicCallControl>(call);
}

// Runs statement and answers the TapiError code it threw, 0 when it did not throw.
template<typename F>
quint32 errorCodeOf(F &&statement)
{
    try {
        statement();
    } catch (const TapiError &error) {
        return error.code();
    }
    return 0;
}
