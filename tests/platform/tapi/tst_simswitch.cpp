/*
 * Exercises SimSwitch through the telephony interfaces, such as ITAddress, ITBasicCallControl and
 * ITCallInfo, in the way the client drives them, together with the switch's JSON request channel
 * that plays the far side. Each test builds a SwitchFixture, acts on calls, and checks both the
 * state the call objects report at once and the asynchronous events the EventRecorder collects,
 * waiting for events before asserting on them. Refusals are checked through errorCodeOf against
 * TapiError codes. The default configuration gives three lines: 201 and 202 on one device, and 301
 * on another device without park, conference setup or blind transfer.
 */
#include "SwitchFixture.h"

#include "ITTAPI.h"
#include "TapiError.h"

#include <QHash>
#include <QJsonArray>
#include <QTest>

// The simulated switch's call operations, driven through the telephony
// interfaces as the client drives them.
class TestSimSwitch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultLinesAndCapabilities();
    void capabilityStrings();
    void outsideCallIsAnsweredAfterTheDelay();
    void outsideCallOutcomes_data();
    void outsideCallOutcomes();
    void internalCallRingsTheOtherLine();
    void monitorRegistrationCannotAnswer();
    void registeringLaterReportsLiveCalls();
    void holdAndUnhold();
    void operationsRefusedByStateOrFeature_data();
    void operationsRefusedByStateOrFeature();
    void createCallRejectsBadRequests();
    void farRequestsWithImpossibleValues_data();
    void farRequestsWithImpossibleValues();
    void parkAndUnpark();
    void unparkOfAnEmptyOrbitFails();
    void blindTransferToAnotherLine();
    void consultationTransfer();
    void transferWhileTheConsultedLineRings();
    void conferenceJoinRemoveAndEnd();
    void synchronousConsultationToARefusingParty_data();
    void synchronousConsultationToARefusingParty();
    void listShowsTheDialStringAndTheRelatedCall();
    void digitsAreGeneratedAndDetected();
    void callInfoItems();
    void messageWaitingRaisesAddressEvents();
    void callHubClearDisconnectsEveryCall();
    void translateAddressRefusesBadRequests();
};

void TestSimSwitch::defaultLinesAndCapabilities()
{
    SwitchFixture f;
    const auto lines = f.simSwitch->addresses();
    QCOMPARE(lines.size(), std::size_t(3));

    struct Expected { QString number; qint32 device; qint32 lineId; qint32 addressId; bool park; };
    const Expected expected[] = {{"201", 0x10001, 0, 0, true}, {"202", 0x10001, 0, 1, true}, {"301", 0x10002, 1, 0, false}};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto caps = std::dynamic_pointer_cast<ITAddressCapabilities>(lines[i]);
        QVERIFY(caps);
        QCOMPARE(lines[i]->get_DialableAddress(), expected[i].number);
        QCOMPARE(lines[i]->get_AddressName(), QStringLiteral("Line ") + expected[i].number);
        QCOMPARE(lines[i]->get_ServiceProviderName(), QStringLiteral("halcyte-simswitch.so"));
        QCOMPARE(caps->get_AddressCapability(AC_PERMANENTDEVICEID), expected[i].device);
        QCOMPARE(caps->get_AddressCapability(AC_LINEID), expected[i].lineId);
        QCOMPARE(caps->get_AddressCapability(AC_ADDRESSID), expected[i].addressId);
        const quint32 features = quint32(caps->get_AddressCapability(AC_CALLFEATURES1));
        // One flag covers park, conference setup and blind transfer, because each line has all
        // three or none.
        QCOMPARE((features & LINECALLFEATURE_PARK) != 0, expected[i].park);
        QCOMPARE((features & LINECALLFEATURE_SETUPCONF) != 0, expected[i].park);
        QCOMPARE((features & LINECALLFEATURE_BLINDTRANSFER) != 0, expected[i].park);
        QVERIFY(features & LINECALLFEATURE_DIAL);
        QVERIFY(features & LINECALLFEATURE_SETUPTRANSFER);
        QVERIFY(caps->get_AddressCapability(AC_ADDRESSFEATURES) & LINEADDRFEATURE_MAKECALL);
        QVERIFY(caps->get_AddressCapability(AC_GENERATEDIGITSUPPORT) & LINEDIGITMODE_DTMF);
    }
    const auto caps = std::dynamic_pointer_cast<ITAddressCapabilities>(lines[0]);
    // A capability the switch has no value for is refused with TAPI_E_NOTSUPPORTED rather than
    // answered with zero.
    QCOMPARE(errorCodeOf([&] { caps->get_AddressCapability(AC_FORWARDMODES); }), TAPI_E_NOTSUPPORTED);
}

void TestSimSwitch::capabilityStrings()
{
    // In callFeatures, "all" turns every feature on and "-PARK" takes one back off, as the PARK
    // and HOLD checks below show.
    SwitchFixture f(QJsonObject{{"devices", QJsonArray{QJsonObject{
        {"permanentId", 500},
        {"providerSpecific", "device text"},
        {"switchSpecific", "switch text"},
        {"lines", QJsonArray{QJsonObject{{"dialableAddress", "10"}, {"name", "Front desk"},
                                         {"callFeatures", QJsonArray{"all", "-PARK"}},
                                         {"messageWaiting", true}, {"addressId", 7}}}}}}}});
    const auto address = f.line("10");
    QVERIFY(address);
    const auto caps = std::dynamic_pointer_cast<ITAddressCapabilities>(address);
    QCOMPARE(address->get_AddressName(), QStringLiteral("Front desk"));
    QCOMPARE(caps->get_AddressCapability(AC_PERMANENTDEVICEID), 500);
    QCOMPARE(caps->get_AddressCapability(AC_ADDRESSID), 7);
    QCOMPARE(caps->get_AddressCapabilityString(ACS_PROVIDERSPECIFIC), QStringLiteral("device text"));
    QCOMPARE(caps->get_AddressCapabilityString(ACS_SWITCHSPECIFIC), QStringLiteral("switch text"));
    QCOMPARE(quint32(caps->get_AddressCapability(AC_CALLFEATURES1)) & LINECALLFEATURE_PARK, 0u);
    QVERIFY(quint32(caps->get_AddressCapability(AC_CALLFEATURES1)) & LINECALLFEATURE_HOLD);
    // The lamp starts on because messageWaiting is set in the configuration.
    QVERIFY(address->get_MessageWaiting());
}

void TestSimSwitch::outsideCallIsAnsweredAfterTheDelay()
{
    SwitchFixture f({{"answerDelayMs", 50}});
    auto control = f.line("201")->CreateCall("555-1234", LINEADDRESSTYPE_PHONENUMBER, TAPIMEDIATYPE_AUDIO);
    auto call = infoOf(control);
    QVERIFY(call);
    // Casting to the media control interface and back yields the same pointer, so both interfaces
    // belong to one object.
    QCOMPARE(std::dynamic_pointer_cast<ITBasicCallControl>(std::dynamic_pointer_cast<ITLegacyCallMediaControl>(control)), control);
    QCOMPARE(call->get_CallState(), CS_IDLE);

    control->Connect(false);
    // Connect(false) returns at once with the call in progress; the far end answers after the
    // configured 50 ms.
    QCOMPARE(call->get_CallState(), CS_INPROGRESS);
    QVERIFY(f.recorder->waitForState(call, CS_CONNECTED));
    QCOMPARE(f.recorder->states(call), (std::vector<CALL_STATE>{CS_INPROGRESS, CS_CONNECTED}));
    // A call the application made is never announced as a new call.
    QVERIFY(f.recorder->eventsOf<ITCallNotificationEvent>().empty());

    QCOMPARE(call->get_CallInfoLong(CIL_ORIGIN) & LINECALLORIGIN_OUTBOUND, 1);
    QVERIFY(call->get_CallInfoLong(CIL_TRUNK) > 0);
    // The dialed "555-1234" is stored as "5551234", with the punctuation dropped.
    QCOMPARE(call->get_CallInfoString(CIS_CALLEDIDNUMBER), QStringLiteral("5551234"));
    QCOMPARE(call->get_CallInfoString(CIS_CONNECTEDIDNUMBER), QStringLiteral("5551234"));
    QCOMPARE(call->get_CallInfoString(CIS_CALLERIDNUMBER), QStringLiteral("201"));
    QCOMPARE(call->get_Address(), f.line("201"));

    control->Disconnect(DC_NORMAL);
    QVERIFY(f.recorder->waitForState(call, CS_DISCONNECTED));
    const auto stateEvents = f.recorder->eventsOf<ITCallStateEvent>();
    QCOMPARE(stateEvents.back()->get_Cause(), CEC_DISCONNECT_NORMAL);
    // 7 is the callback instance that SwitchFixture passes when it registers each line.
    QCOMPARE(stateEvents.back()->get_CallbackInstance(), 7);
    QVERIFY(f.line("201")->get_Calls().empty());
    // The call is already disconnected and gone from the line, so a second disconnect is refused.
    QCOMPARE(errorCodeOf([&] { control->Disconnect(DC_NORMAL); }), TAPI_E_INVALCALLSTATE);
}

void TestSimSwitch::outsideCallOutcomes_data()
{
    QTest::addColumn<QJsonObject>("config");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("cause");
    QTest::addColumn<QString>("error");

    // busyNumbers lists digits only, and the dialed "555-0100" still matches once its punctuation
    // is removed.
    QTest::newRow("busy number") << QJsonObject{{"busyNumbers", QJsonArray{"5550100"}}} << "555-0100"
                                 << int(CS_DISCONNECTED) << int(CEC_DISCONNECT_BUSY) << "The called number is busy.";
    // With automatic answering off, the switch gives up after noAnswerTimeoutMs and reports no
    // answer.
    QTest::newRow("nobody answers") << QJsonObject{{"answerDelayMs", -1}, {"noAnswerTimeoutMs", 60}} << "5559999"
                                    << int(CS_DISCONNECTED) << int(CEC_DISCONNECT_NOANSWER)
                                    << "The called number did not answer.";
    // With zero trunks an outside call cannot be routed, so it fails.
    QTest::newRow("no free trunk") << QJsonObject{{"trunks", 0}} << "5559999"
                                   << int(CS_DISCONNECTED) << int(CEC_DISCONNECT_FAILED)
                                   << "The call could not be put through.";
    // A delay of 0 answers at once, so Connect does not throw and the message stays empty.
    QTest::newRow("answered") << QJsonObject{{"answerDelayMs", 0}} << "5559999"
                              << int(CS_CONNECTED) << int(CEC_NONE) << QString();
}

void TestSimSwitch::outsideCallOutcomes()
{
    QFETCH(QJsonObject, config);
    QFETCH(QString, number);
    QFETCH(int, state);
    QFETCH(int, cause);
    QFETCH(QString, error);

    SwitchFixture f(config);
    auto control = f.line("201")->CreateCall(number, LINEADDRESSTYPE_PHONENUMBER, TAPIMEDIATYPE_AUDIO);
    // A synchronous connect returns once the outcome is known, and fails
    // unless the far end answered.
    QString message;
    try {
        control->Connect(true);
    } catch (const TapiError &e) {
        QCOMPARE(e.code(), TAPI_E_OPERATIONFAILED);
        message = e.message();
    }
    QCOMPARE(message, error);
    QCOMPARE(int(infoOf(control)->get_CallState()), state);
    // The state read above is already final, but its event may still be on its way, hence the
    // wait.
    QVERIFY(f.recorder->waitForState(infoOf(control), CALL_STATE(state)));
    QCOMPARE(int(f.recorder->eventsOf<ITCallStateEvent>().back()->get_Cause()), cause);
}

void TestSimSwitch::internalCallRingsTheOtherLine()
{
    SwitchFixture f;
    auto control = f.line("201")->CreateCall("202", LINEADDRESSTYPE_PHONENUMBER, TAPIMEDIATYPE_AUDIO);
    control->Connect(false);
    const auto offered = f.recorder->waitForNewCall(f.line("202"));
    QVERIFY(offered);
    const auto notification = f.recorder->eventsOf<ITCallNotificationEvent>().front();
    // The notification is CNE_OWNER because the fixture registers every line with owner rights.
    QCOMPARE(notification->get_Event(), CNE_OWNER);
    QCOMPARE(notification->get_CallbackInstance(), 7);
    QVERIFY(f.recorder->waitForState(offered, CS_OFFERING));
    QCOMPARE(offered->get_CallInfoString(CIS_CALLERIDNUMBER), QStringLiteral("201"));
    QCOMPARE(offered->get_CallInfoString(CIS_CALLERIDNAME), QStringLiteral("Line 201"));
    QCOMPARE(offered->get_CallInfoLong(CIL_ORIGIN) & LINECALLORIGIN_OUTBOUND, 0);
    QCOMPARE(offered->get_CallInfoLong(CIL_TRUNK), 0);
    // Both legs of the internal call share one call hub.
    QCOMPARE(offered->get_CallHub(), infoOf(control)->get_CallHub());

    controlOf(offered)->Answer();
    // Answer is synchronous, so both legs are connected when it returns.
    QCOMPARE(offered->get_CallState(), CS_CONNECTED);
    QCOMPARE(infoOf(control)->get_CallState(), CS_CONNECTED);
    QCOMPARE(infoOf(control)->get_CallInfoString(CIS_CONNECTEDIDNUMBER), QStringLiteral("202"));

    // The called line hangs up: the caller is disconnected too.
    controlOf(offered)->Disconnect(DC_NORMAL);
    QVERIFY(f.recorder->waitForState(infoOf(control), CS_DISCONNECTED));
    QVERIFY(f.recorder->waitForState(offered, CS_DISCONNECTED));
    QCOMPARE(f.recorder->states(offered), (std::vector<CALL_STATE>{CS_OFFERING, CS_CONNECTED, CS_DISCONNECTED}));
    QCOMPARE(f.recorder->states(infoOf(control)), (std::vector<CALL_STATE>{CS_INPROGRESS, CS_CONNECTED, CS_DISCONNECTED}));

    // Rejecting a ringing call tells the caller it was rejected.
    auto second = f.line("201")->CreateCall("202", LINEADDRESSTYPE_PHONENUMBER, TAPIMEDIATYPE_AUDIO);
    second->Connect(false);
    // The offered call appears asynchronously, so the test waits for it before taking it from
    // get_Calls.
    QVERIFY(f.recorder->waitFor([&](const auto &) { return f.line("202")->get_Calls().size() == 1; }));
    controlOf(f.line("202")->get_Calls().front())->Disconnect(DC_REJECTED);
    // The caller's leg is disconnected by the time the rejection returns; the event is still
    // awaited below.
    QCOMPARE(infoOf(second)->get_CallState(), CS_DISCONNECTED);
    QVERIFY(f.recorder->waitForState(infoOf(second), CS_DISCONNECTED));
    for (const auto &event : f.recorder->eventsOf<ITCallStateEvent>()) {
        if (event->get_Call() == infoOf(second) && event->get_State() == CS_DISCONNECTED)
            QCOMPARE(event->get_Cause(), CEC_DISCONNECT_REJECTED);
    }
}

void TestSimSwitch::monitorRegistrationCannotAnswer()
{
    // Passing false for owner registers every line with monitor rights only.
    SwitchFixture f({}, false);
    const auto call = f.offer("201", {{"callerNumber", "4165550000"}});
    QVERIFY(call);
    QCOMPARE(f.recorder->eventsOf<ITCallNotificationEvent>().front()->get_Event(), CNE_MONITOR);
    QCOMPARE(call->get_Privilege(), CP_MONITOR);
    // A monitoring application may see the call but not answer it.
    QCOMPARE(errorCodeOf([&] { controlOf(call)->Answer(); }), TAPI_E_INVALCALLPRIVILEGE);
}

void TestSimSwitch::registeringLaterReportsLiveCalls()
{
    // The service is built by hand instead of with SwitchFixture, so that no line is registered
    // for calls.
    auto simSwitch = std::make_shared<SimSwitch>(SwitchConfig::fromJson({{"controlSocket", false}}));
    TapiService service({simSwitch});
    service.Initialize();
    service.put_EventFilter(0x1FFFF);
    auto recorder = std::make_shared<EventRecorder>();
    service.Advise(recorder);
    QVERIFY(simSwitch->request({{"op", "offer"}, {"line", "202"}, {"callerNumber", "100"}}).value("ok").toBool());
    // The 50 ms pause gives any stray event time to arrive before the check that none did.
    QTest::qWait(50);
    QVERIFY(recorder->entries().empty());   // nobody asked for line 202's calls

    // Registering after the offer still reports the call that is already ringing, as a new call
    // followed by its state.
    service.RegisterCallNotifications(simSwitch->addresses()[1], true, true, TAPIMEDIATYPE_AUDIO, 3);
    const auto call = recorder->waitForNewCall(simSwitch->addresses()[1]);
    QVERIFY(call);
    QVERIFY(recorder->waitForState(call, CS_OFFERING));
    // No fixture destructor runs here, so the service is shut down explicitly.
    service.Shutdown();
}

void TestSimSwitch::holdAndUnhold()
{
    SwitchFixture f;
    // connectedCall connects synchronously, so the call is already connected when it returns.
    auto call = f.connectedCall("201", "5551234");
    QCOMPARE(infoOf(call)->get_CallState(), CS_CONNECTED);
    call->Hold(true);
    QCOMPARE(infoOf(call)->get_CallState(), CS_HOLD);
    // Holding a call that is already on hold is refused.
    QCOMPARE(errorCodeOf([&] { call->Hold(true); }), TAPI_E_INVALCALLSTATE);
    call->Hold(false);
    // Each change to or from connected is followed by a media event.
    QVERIFY(f.recorder->waitFor([&](const auto &) { return f.recorder->eventsOf<ITCallMediaEvent>().size() == 3; }));
    QCOMPARE(f.recorder->states(infoOf(call)), (std::vector<CALL_STATE>{CS_INPROGRESS, CS_CONNECTED, CS_HOLD, CS_CONNECTED}));
    // The media stream stops while the call is held.
    const auto media = f.recorder->eventsOf<ITCallMediaEvent>();
    QCOMPARE(media.size(), std::size_t(3));
    QCOMPARE(media[1]->get_Event(), CME_STREAM_INACTIVE);
}

void TestSimSwitch::operationsRefusedByStateOrFeature_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<quint32>("error");

    QTest::newRow("park without the feature") << "301" << "park" << TAPI_E_NOTSUPPORTED;
    QTest::newRow("blind transfer without the feature") << "301" << "blind" << TAPI_E_NOTSUPPORTED;
    QTest::newRow("conference without the feature") << "301" << "conference" << TAPI_E_NOTSUPPORTED;
    QTest::newRow("answer a connected call") << "201" << "answer" << TAPI_E_INVALCALLSTATE;
    QTest::newRow("unhold a connected call") << "201" << "unhold" << TAPI_E_INVALCALLSTATE;
    QTest::newRow("connect twice") << "201" << "connect" << TAPI_E_INVALCALLSTATE;
    // A call that was never set up as a consultation has no target to finish into.
    QTest::newRow("finish a call that is no consultation") << "201" << "finish" << TAPI_E_TARGETNOTFOUND;
    QTest::newRow("remove a call that is in no conference") << "201" << "remove" << TAPI_E_NOCONFERENCE;
    QTest::newRow("unpark a connected call") << "201" << "unpark" << TAPI_E_INVALCALLSTATE;
    // Passing the call as its own transfer target.
    QTest::newRow("transfer to itself") << "201" << "self" << TAPI_E_TARGETSELF;
}

void TestSimSwitch::operationsRefusedByStateOrFeature()
{
    QFETCH(QString, line);
    QFETCH(QString, operation);
    QFETCH(quint32, error);

    SwitchFixture f;
    auto call = f.connectedCall(line, "5551234");
    QCOMPARE(infoOf(call)->get_CallState(), CS_CONNECTED);
    // The consultation call is created but never dialed; only the conference row uses it.
    const auto consult = f.line(line)->CreateCall("5550000", LINEADDRESSTYPE_PHONENUMBER, TAPIMEDIATYPE_AUDIO);
    const QHash<QString, std::function<void()>> operations{
        {"park", [&] { call->ParkIndirect(); }},
        {"blind", [&] { call->BlindTransfer("202"); }},
        {"conference", [&] { call->Conference(consult, false); }},
        {"answer", [&] { call->Answer(); }},
        {"unhold", [&] { call->Hold(false); }},
        {"connect", [&] { call->Connect(false); }},
        {"finish", [&] { call->Finish(FM_ASTRANSFER); }},
        {"remove", [&] { call->RemoveFromConference(); }},
        {"unpark", [&] { call->Unpark(); }},
        {"self", [&] { call->Transfer(call, false); }},
    };
    // Each row names one entry of the table; errorCodeOf answers 0 if the operation succeeds,
    // which fails the comparison.
    QCOMPARE(errorCodeOf(operations.value(operation)), error);
    // A refused operation changes nothing.
    QCOMPARE(infoOf(call)->get_CallState(), CS_CONNECTED);
    // The consultation call staying idle shows that a refused conference dialed nothing.
    QCOMPARE(infoOf(consult)->get_CallState(), CS_IDLE);
}

void TestSimSwitch::createCallRejectsBadRequests()
{
    SwitchFixture f;
    const auto address = f.line("201");
    // A number of blanks only is an invalid address, video is an unsupported media type, and an
    // e-mail address type is an invalid argument.
    QCOMPARE(errorCodeOf([&] { address->CreateCall("  ", LINEADDRESSTYPE_PHONENUMBER, TAPIMEDIATYPE_AUDIO); }), TAPI_E_INVALADDRESS);
    QCOMPARE(errorCodeOf([&] { address->CreateCall("123", LINEADDRESSTYPE_PHONENUMBER, TAPIMEDIATYPE_VIDEO); }), TAPI_E_INVALIDMEDIATYPE);
    QCOMPARE(errorCodeOf([&] { address->CreateCall("123", LINEADDRESSTYPE_EMAILNAME, TAPIMEDIATYPE_AUDIO); }), E_INVALIDARG);

    // addressFeatures works like callFeatures: "all" minus MAKECALL leaves a line that cannot make
    // calls.
    SwitchFixture noCalls({{"devices", QJsonArray{QJsonObject{{"lines", QJsonArray{QJsonObject{
        {"dialableAddress", "400"}, {"addressFeatures", QJsonArray{"all", "-MAKECALL"}}}}}}}}});
    try {
        noCalls.line("400")->CreateCall("123", LINEADDRESSTYPE_PHONENUMBER, TAPIMEDIATYPE_AUDIO);
        QFAIL("a line without MAKECALL made a call");
    } catch (const TapiError &e) {
        QCOMPARE(e.code(), TAPI_E_NOTSUPPORTED);
        // what() carries the same human-readable message as message().
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("The operation is not supported by this address."));
    }
}

void TestSimSwitch::farRequestsWithImpossibleValues_data()
{
    QTest::addColumn<QJsonObject>("request");
    QTest::addColumn<QString>("error");

    const QJsonObject offer{{"op", "offer"}, {"line", "201"}};
    // with takes the request by value, so each row gets its own copy with one key added.
    const auto with = [](QJsonObject request, const char *key, const QJsonValue &value) {
        request.insert(QLatin1String(key), value);
        return request;
    };
    // The message names the configured range; with trunks set to 4 below, that is "1 to 4".
    QTest::newRow("trunk past the last") << with(offer, "trunk", 9999)
                                         << QStringLiteral("There is no trunk 9999: the switch has trunks 1 to 4.");
    // The text "2" is refused although it reads as a number: trunk must be a JSON number, and 1.5
    // is refused as not whole.
    QTest::newRow("trunk as text") << with(offer, "trunk", "2") << QStringLiteral("\"trunk\" must be a whole number.");
    QTest::newRow("trunk with a fraction") << with(offer, "trunk", 1.5)
                                           << QStringLiteral("\"trunk\" must be a whole number.");
    QTest::newRow("origin as text") << with(offer, "origin", "outside")
                                    << QStringLiteral("\"origin\" must be a whole number.");
    QTest::newRow("lamp as text") << QJsonObject{{"op", "mwi"}, {"line", "201"}, {"on", "yes"}}
                                  << QStringLiteral("\"on\" must be true or false.");
    // A missing "on" gets the same message as one of the wrong type.
    QTest::newRow("lamp missing") << QJsonObject{{"op", "mwi"}, {"line", "201"}}
                                  << QStringLiteral("\"on\" must be true or false.");
    QTest::newRow("busy as number") << QJsonObject{{"op", "reject"}, {"call", 1}, {"busy", 1}}
                                    << QStringLiteral("\"busy\" must be true or false.");
}

// A request with a value the switch cannot have is refused and changes
// nothing, whatever else the switch is doing.
void TestSimSwitch::farRequestsWithImpossibleValues()
{
    QFETCH(QJsonObject, request);
    QFETCH(QString, error);

    SwitchFixture f({{"trunks", 4}, {"answerDelayMs", -1}});
    // Four unanswered outside calls occupy all four trunks, so each refused request meets a busy
    // switch whose state must not change.
    for (int i = 0; i < 4; ++i)
        QVERIFY(f.simSwitch->request({{"op", "dial"}, {"line", "201"}, {"number", "5550100"}}).value("ok").toBool());
    // The full call list before and after must be equal, which shows the refused request changed
    // nothing.
    const QJsonObject before = f.simSwitch->request({{"op", "list"}});

    const QJsonObject reply = f.simSwitch->request(request);
    QCOMPARE(reply.value("ok"), QJsonValue(false));
    QCOMPARE(reply.value("error").toString(), error);
    QCOMPARE(f.simSwitch->request({{"op", "list"}}), before);
    QCOMPARE(f.simSwitch->request({{"op", "lines"}}).value("lines").toArray().at(0).toObject().value("messageWaiting"),
             QJsonValue(false));
}

void TestSimSwitch::parkAndUnpark()
{
    SwitchFixture f;
    // The caller's number, name and trunk have to survive the park and reappear on the unparked
    // call.
    const auto offered = f.offer("201", {{"callerNumber", "4165551234"}, {"callerName", "Ada"}, {"trunk", 9}});
    QVERIFY(offered);
    controlOf(offered)->Answer();

    const QString orbit = controlOf(offered)->ParkIndirect();
    // ParkIndirect picks the orbit itself: the first park gets 700, the next one 701.
    QCOMPARE(orbit, QStringLiteral("700"));
    // The parked call leaves the line and reads as disconnected.
    QCOMPARE(offered->get_CallState(), CS_DISCONNECTED);
    // The next call parks at the next orbit.
    const auto other = f.connectedCall("202", "5550000");
    QCOMPARE(other->ParkIndirect(), QStringLiteral("701"));

    // Unparking uses a call whose number is the orbit, with Unpark in place of Connect.
    auto unparking = f.line("202")->CreateCall(orbit, LINEADDRESSTYPE_PHONENUMBER, TAPIMEDIATYPE_AUDIO);
    unparking->Unpark();
    const auto unparked = infoOf(unparking);
    QCOMPARE(unparked->get_CallState(), CS_CONNECTED);
    QCOMPARE(unparked->get_CallInfoString(CIS_CALLERIDNUMBER), QStringLiteral("4165551234"));
    QCOMPARE(unparked->get_CallInfoString(CIS_CALLERIDNAME), QStringLiteral("Ada"));
    QCOMPARE(unparked->get_CallInfoLong(CIL_TRUNK), 9);
    QCOMPARE(unparked->get_CallInfoLong(CIL_ORIGIN) & LINECALLORIGIN_OUTBOUND, 0);
    QVERIFY(f.recorder->waitForState(unparked, CS_CONNECTED));

    // The orbit is free again; its party cannot be taken twice.
    auto again = f.line("201")->CreateCall(orbit, LINEADDRESSTYPE_PHONENUMBER, TAPIMEDIATYPE_AUDIO);
    // Orbit 700 was emptied by the unpark above.
    QCOMPARE(errorCodeOf([&] { again->Unpark(); }), TAPI_E_INVALPARKID);
    // Parking at a given orbit that is taken fails.
    const auto third = f.connectedCall("201", "5550001");
    // Orbit 701 still holds the second parked call, while 705 is free.
    QCOMPARE(errorCodeOf([&] { third->ParkDirect("701"); }), TAPI_E_INUSE);
    third->ParkDirect("705");
    // Two calls remain parked, at 701 and 705.
    QCOMPARE(f.simSwitch->request({{"op", "list"}}).value("parked").toArray().size(), 2);
}

void TestSimSwitch::unparkOfAnEmptyOrbitFails()
{
    SwitchFixture f;
    auto call = f.line("201")->CreateCall("710", LINEADDRESSTYPE_PHONENUMBER, TAPIMEDIATYPE_AUDIO);
    QCOMPARE(errorCodeOf([&] { call->Unpark(); }), TAPI_E_INVALPARKID);
    auto notAnOrbit = f.line("201")->CreateCall("5551234", LINEADDRESSTYPE_PHONENUMBER, TAPIMEDIATYPE_AUDIO);
    QCOMPARE(errorCodeOf([&] { notAnOrbit->Unpark(); }), TAPI_E_INVALPARKID);
    auto noFeature = f.line("301")->CreateCall("700", LINEADDRESSTYPE_PHONENUMBER, TAPIMEDIATYPE_AUDIO);
    QCOMPARE(errorCodeOf([&] { noFeature->Unpark(); }), TAPI_E_NOTSUPPORTED);
    // Calls that were never dialed are no calls of the line.
    QVERIFY(f.line("201")->get_Calls().empty());
    QVERIFY(f.simSwitch->request({{"op", "list"}}).value("calls").toArray().isEmpty());
}

void TestSimSwitch::blindTransferToAnotherLine()
{
    SwitchFixture f;
    const auto offered = f.offer("201", {{"callerNumber", "4165551234"}, {"trunk", 4}});
    controlOf(offered)->Answer();
    controlOf(offered)->BlindTransfer("202");
    QCOMPARE(offered->get_CallState(), CS_DISCONNECTED);

    const auto redirected = f.recorder->waitForNewCall(f.line("202"));
    QVERIFY(redirected);
    QVERIFY(f.recorder->waitForState(redirected, CS_OFFERING));
    QCOMPARE(redirected->get_CallInfoString(CIS_CALLERIDNUMBER), QStringLiteral("4165551234"));
    // The redirecting number records the line that transferred the call.
    QCOMPARE(redirected->get_CallInfoString(CIS_REDIRECTINGIDNUMBER), QStringLiteral("201"));
    QCOMPARE(redirected->get_CallInfoLong(CIL_TRUNK), 4);
    // A blank target is refused, even on a call that is still ringing.
    QCOMPARE(errorCodeOf([&] { controlOf(redirected)->BlindTransfer(" "); }), TAPI_E_INVALADDRESS);
}

void TestSimSwitch::consultationTransfer()
{
    SwitchFixture f;
    const auto offered = f.offer("201", {{"callerNumber", "4165551234"}, {"trunk", 5}});
    auto primary = controlOf(offered);
    primary->Answer();

    auto consult = f.line("201")->CreateCall("202", LINEADDRESSTYPE_PHONENUMBER, TAPIMEDIATYPE_AUDIO);
    // Transfer(consult, false) holds the primary call and dials the consultation asynchronously;
    // CIL_RELATEDCALLID then links the consultation to the primary call.
    primary->Transfer(consult, false);
    QCOMPARE(offered->get_CallState(), CS_HOLD);
    QCOMPARE(infoOf(consult)->get_CallState(), CS_INPROGRESS);
    QCOMPARE(infoOf(consult)->get_CallInfoLong(CIL_RELATEDCALLID), offered->get_CallInfoLong(CIL_CALLID));
    // Not yet answered: it cannot join a conference.
    QCOMPARE(errorCodeOf([&] { consult->Finish(FM_ASCONFERENCE); }), TAPI_E_INVALCALLSTATE);

    const auto atDesk = f.recorder->waitForNewCall(f.line("202"));
    controlOf(atDesk)->Answer();
    consult->Finish(FM_ASTRANSFER);
    QCOMPARE(offered->get_CallState(), CS_DISCONNECTED);
    QCOMPARE(infoOf(consult)->get_CallState(), CS_DISCONNECTED);
    // Line 202 now talks to the outside caller, on the caller's trunk.
    QCOMPARE(atDesk->get_CallState(), CS_CONNECTED);
    QCOMPARE(atDesk->get_CallInfoString(CIS_CONNECTEDIDNUMBER), QStringLiteral("4165551234"));
    QCOMPARE(atDesk->get_CallInfoLong(CIL_TRUNK), 5);
    QVERIFY(f.recorder->waitFor([&](const auto &) {
        for (const auto &change : f.recorder->eventsOf<ITCallInfoChangeEvent>()) {
            if (change->get_Call() == atDesk && change->get_Cause() == CIC_CONNECTEDID)
                return true;
        }
        return false;
    }));
    const QJsonArray calls = f.simSwitch->request({{"op", "list"}}).value("calls").toArray();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].toObject().value("outside").toString(), QStringLiteral("4165551234"));
}

void TestSimSwitch::transferWhileTheConsultedLineRings()
{
    SwitchFixture f;
    const auto offered = f.offer("201", {{"callerNumber", "4165551234"}, {"trunk", 6}});
    controlOf(offered)->Answer();
    auto consult = f.line("201")->CreateCall("202", LINEADDRESSTYPE_PHONENUMBER, TAPIMEDIATYPE_AUDIO);
    controlOf(offered)->Transfer(consult, false);
    const auto ringing = f.recorder->waitForNewCall(f.line("202"));
    QVERIFY(ringing);

    consult->Finish(FM_ASTRANSFER);
    QCOMPARE(offered->get_CallState(), CS_DISCONNECTED);
    QCOMPARE(infoOf(consult)->get_CallState(), CS_DISCONNECTED);
    // Line 202 still rings, now for the outside caller.
    QCOMPARE(ringing->get_CallState(), CS_OFFERING);
    QCOMPARE(ringing->get_CallInfoString(CIS_CALLERIDNUMBER), QStringLiteral("4165551234"));
    QCOMPARE(ringing->get_CallInfoString(CIS_REDIRECTINGIDNUMBER), QStringLiteral("201"));
    QCOMPARE(ringing->get_CallInfoLong(CIL_TRUNK), 6);
    controlOf(ringing)->Answer();
    QCOMPARE(ringing->get_CallInfoString(CIS_CONNECTEDIDNUMBER), QStringLiteral("4165551234"));
    QVERIFY(f.line("201")->get_Calls().empty());

    // A line of this switch on the primary call is handed over the same way.
    auto caller = f.line("202")->CreateCall("201", LINEADDRESSTYPE_PHONENUMBER, TAPIMEDIATYPE_AUDIO);
    caller->Connect(false);
    const auto atDesk = f.line("201")->get_Calls().front();
    controlOf(atDesk)->Answer();
    auto toBasic = f.line("201")->CreateCall("301", LINEADDRESSTYPE_PHONENUMBER, TAPIMEDIATYPE_AUDIO);
    controlOf(atDesk)->Transfer(toBasic, false);
    toBasic->Finish(FM_ASTRANSFER);
    const auto atBasic = f.line("301")->get_Calls().front();
    QCOMPARE(atBasic->get_CallInfoString(CIS_CALLERIDNUMBER), QStringLiteral("202"));
    QCOMPARE(infoOf(caller)->get_CallInfoString(CIS_REDIRECTIONIDNUMBER), QStringLiteral("301"));
    controlOf(atBasic)->Answer();
    QCOMPARE(infoOf(caller)->get_CallState(), CS_CONNECTED);
    QCOMPARE(infoOf(caller)->get_CallInfoString(CIS_CONNECTEDIDNUMBER), QStringLiteral("301"));
    controlOf(atBasic)->Disconnect(DC_NORMAL);
    QCOMPARE(infoOf(caller)->get_CallState(), CS_DISCONNECTED);

    // Two outside parties put through to each other leave the switch and free their trunks.
    auto first = f.connectedCall("201", "5550001");
    auto second = f.line("201")->CreateCall("5550002", LINEADDRESSTYPE_PHONENUMBER, TAPIMEDIATYPE_AUDIO);
    first->Transfer(second, false);
    second->Finish(FM_ASTRANSFER);
    QVERIFY(f.line("201")->get_Calls().empty());
    // An offer on trunk 1 succeeding is taken as the sign that the trunks were freed.
    QVERIFY(f.simSwitch->request({{"op", "offer"}, {"line", "202"}, {"trunk", 1}}).value("ok").toBool());
}

void TestSimSwitch::conferenceJoinRemoveAndEnd()
{
    // A 10 ms answer delay keeps each synchronous Conference waiting for a real answer, but only
    // briefly.
    SwitchFixture f({{"answerDelayMs", 10}});
    auto primary = f.connectedCall("201", "5550001");
    const auto hub = infoOf(primary)->get_CallHub();
    QVERIFY(hub);

    std::vector<std::shared_ptr<ITBasicCallControl>> parties;
    // Each round holds the primary call, adds a party, and Finish as conference takes the primary
    // call back off hold; after two rounds the hub holds 3 calls.
    for (const char *number : {"5550002", "5550003"}) {
        auto consult = f.line("201")->CreateCall(QString::fromLatin1(number), LINEADDRESSTYPE_PHONENUMBER, TAPIMEDIATYPE_AUDIO);
        primary->Conference(consult, true);
        // Synchronous: the new party has answered when Conference returns.
        QCOMPARE(infoOf(consult)->get_CallState(), CS_CONNECTED);
        QCOMPARE(infoOf(primary)->get_CallState(), CS_HOLD);
        consult->Finish(FM_ASCONFERENCE);
        QCOMPARE(infoOf(primary)->get_CallState(), CS_CONNECTED);
        parties.push_back(consult);
    }
    QCOMPARE(hub->get_NumCalls(), 3);
    QCOMPARE(hub->get_State(), CHS_ACTIVE);

    // Removing one party disconnects only that party, and the hub count drops from 3 to 2.
    parties[0]->RemoveFromConference();
    QCOMPARE(infoOf(parties[0])->get_CallState(), CS_DISCONNECTED);
    QCOMPARE(hub->get_NumCalls(), 2);

    // The conference ends with the call that set it up.
    primary->Disconnect(DC_NORMAL);
    QCOMPARE(infoOf(parties[1])->get_CallState(), CS_DISCONNECTED);
    QCOMPARE(hub->get_State(), CHS_IDLE);
    QVERIFY(f.recorder->waitFor([&](const auto &) {
        const auto events = f.recorder->eventsOf<ITCallHubEvent>();
        return !events.empty() && events.back()->get_Event() == CHE_CALLHUBIDLE;
    }));
    const auto hubEvents = f.recorder->eventsOf<ITCallHubEvent>();
    QCOMPARE(hubEvents.back()->get_CallHub(), hub);
    // The hub-idle event carries no call, so get_Call throws TAPI_E_NOITEMS.
    QCOMPARE(errorCodeOf([&] { hubEvents.back()->get_Call(); }), TAPI_E_NOITEMS);
}

void TestSimSwitch::synchronousConsultationToARefusingParty_data()
{
    QTest::addColumn<bool>("conference");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("error");
    // 5550100 is in busyNumbers; 5559999 is never answered and times out after 60 ms.
    QTest::newRow("conference, busy") << true << "5550100" << "The called number is busy.";
    QTest::newRow("conference, no answer") << true << "5559999" << "The called number did not answer.";
    QTest::newRow("transfer, busy") << false << "5550100" << "The called number is busy.";
    QTest::newRow("transfer, no answer") << false << "5559999" << "The called number did not answer.";
}

// A synchronous conference or transfer whose party is busy or does not
// answer fails, and the primary call is taken back off hold.
void TestSimSwitch::synchronousConsultationToARefusingParty()
{
    QFETCH(bool, conference);
    QFETCH(QString, number);
    QFETCH(QString, error);

    SwitchFixture f({{"answerDelayMs", -1}, {"noAnswerTimeoutMs", 60}, {"busyNumbers", QJsonArray{"5550100"}}});
    const auto offered = f.offer("201", {{"callerNumber", "4165551234"}});
    auto primary = controlOf(offered);
    primary->Answer();
    auto consult = f.line("201")->CreateCall(number, LINEADDRESSTYPE_PHONENUMBER, TAPIMEDIATYPE_AUDIO);
    QString message;
    try {
        if (conference)
            primary->Conference(consult, true);
        else
            primary->Transfer(consult, true);
    } catch (const TapiError &e) {
        QCOMPARE(e.code(), TAPI_E_OPERATIONFAILED);
        message = e.message();
    }
    QCOMPARE(message, error);
    // After the failure the consultation is gone, the primary call is connected again, and the hub
    // holds the primary call only.
    QCOMPARE(infoOf(consult)->get_CallState(), CS_DISCONNECTED);
    QCOMPARE(offered->get_CallState(), CS_CONNECTED);
    QCOMPARE(infoOf(primary)->get_CallHub()->get_NumCalls(), 1);
}

void TestSimSwitch::listShowsTheDialStringAndTheRelatedCall()
{
    SwitchFixture f({{"answerDelayMs", -1}});
    const auto offered = f.offer("201", {{"callerNumber", "4165551234"}});
    controlOf(offered)->Answer();
    // The list's "dialed" field keeps this dial string with its surrounding blanks trimmed and its
    // inner spaces and punctuation intact.
    auto consult = f.line("201")->CreateCall(" 1 (416) 555-9876 ", LINEADDRESSTYPE_PHONENUMBER, TAPIMEDIATYPE_AUDIO);
    controlOf(offered)->Transfer(consult, false);

    QHash<int, QJsonObject> byId;
    for (const QJsonValue &call : f.simSwitch->request({{"op", "list"}}).value("calls").toArray())
        byId.insert(call.toObject().value("call").toInt(), call.toObject());
    const QJsonObject primaryRow = byId.value(offered->get_CallInfoLong(CIL_CALLID));
    const QJsonObject consultRow = byId.value(infoOf(consult)->get_CallInfoLong(CIL_CALLID));
    // An offered call has neither a dial string nor a related call.
    QVERIFY(!primaryRow.contains("dialed"));
    QVERIFY(!primaryRow.contains("relatedCall"));
    QCOMPARE(consultRow.value("dialed").toString(), QStringLiteral("1 (416) 555-9876"));
    QCOMPARE(consultRow.value("relatedCall").toInt(), offered->get_CallInfoLong(CIL_CALLID));

    // Once the primary call is gone the consultation call belongs to nothing.
    f.simSwitch->request({{"op", "hangup"}, {"call", primaryRow.value("call").toInt()}});
    const QJsonArray left = f.simSwitch->request({{"op", "list"}}).value("calls").toArray();
    QCOMPARE(left.size(), 1);
    QVERIFY(!left[0].toObject().contains("relatedCall"));
}

void TestSimSwitch::digitsAreGeneratedAndDetected()
{
    // One millisecond per digit keeps the generation short.
    SwitchFixture f({{"digitDurationMs", 1}});
    auto caller = f.line("201")->CreateCall("202", LINEADDRESSTYPE_PHONENUMBER, TAPIMEDIATYPE_AUDIO);
    caller->Connect(false);
    const auto called = f.recorder->waitForNewCall(f.line("202"));
    controlOf(called)->Answer();
    // Only the called leg listens, so digits generated on the caller are detected on the other
    // leg.
    std::dynamic_pointer_cast<ITLegacyCallMediaControl>(called)->DetectDigits(LINEDIGITMODE_DTMF);

    const auto media = std::dynamic_pointer_cast<ITLegacyCallMediaControl>(caller);
    QVERIFY(media);
    media->GenerateDigits("12#", LINEDIGITMODE_DTMF);
    // Detection yields one event per digit, generation one event for the whole string.
    QVERIFY(f.recorder->waitFor([&](const auto &) { return f.recorder->eventsOf<ITDigitDetectionEvent>().size() == 3; }));
    const auto generated = f.recorder->eventsOf<ITDigitGenerationEvent>();
    QCOMPARE(generated.size(), std::size_t(1));
    QCOMPARE(generated[0]->get_Call(), infoOf(caller));
    QCOMPARE(generated[0]->get_GenerationTermination(), LINEGENERATETERM_DONE);
    QString heard;
    for (const auto &digit : f.recorder->eventsOf<ITDigitDetectionEvent>()) {
        QCOMPARE(digit->get_Call(), called);
        heard += digit->get_Digit();
    }
    QCOMPARE(heard, QStringLiteral("12#"));

    // x is no DTMF digit, * is no pulse digit, DTMFEND cannot be used to generate, and a held call
    // cannot send digits.
    QCOMPARE(errorCodeOf([&] { media->GenerateDigits("1x", LINEDIGITMODE_DTMF); }), TAPI_E_INVALDIGITS);
    QCOMPARE(errorCodeOf([&] { media->GenerateDigits("*", LINEDIGITMODE_PULSE); }), TAPI_E_INVALDIGITS);
    QCOMPARE(errorCodeOf([&] { media->GenerateDigits("1", LINEDIGITMODE_DTMFEND); }), TAPI_E_INVALMODE);
    caller->Hold(true);
    QCOMPARE(errorCodeOf([&] { media->GenerateDigits("1", LINEDIGITMODE_DTMF); }), TAPI_E_INVALCALLSTATE);

    // Digits from an outside party reach a call that listens for them.
    QVERIFY(f.simSwitch->request({{"op", "digits"}, {"call", called->get_CallInfoLong(CIL_CALLID)}, {"digits", "9"}})
                .value("detected").toBool());
}

void TestSimSwitch::callInfoItems()
{
    SwitchFixture f;
    // Strings and buffers are keyed by item name; origin is a plain number.
    const auto call = f.offer("201", {{"callerNumber", "100"},
                                      {"strings", QJsonObject{{"comment", "VIP"}, {"callingPartyId", "X-1"}}},
                                      {"buffers", QJsonObject{{"chargingInfo", "0.25"}, {"callData", "ticket 7"}}},
                                      {"origin", int(LINECALLORIGIN_INBOUND)}});
    QVERIFY(call);
    QCOMPARE(call->get_CallInfoString(CIS_COMMENT), QStringLiteral("VIP"));
    QCOMPARE(call->get_CallInfoString(CIS_CALLINGPARTYID), QStringLiteral("X-1"));
    // Items that were never set read as empty rather than failing.
    QCOMPARE(call->get_CallInfoString(CIS_DISPLAYABLEADDRESS), QString());
    QCOMPARE(call->get_CallInfoLong(CIL_ORIGIN), qint32(LINECALLORIGIN_INBOUND));
    QCOMPARE(call->get_CallInfoBuffer(CIB_CHARGINGINFOBUFFER), QByteArray("0.25"));
    QCOMPARE(call->get_CallInfoBuffer(CIB_CALLDATABUFFER), QByteArray("ticket 7"));
    QCOMPARE(call->get_CallInfoBuffer(CIB_USERUSERINFO), QByteArray());

    call->put_CallInfoString(CIS_CALLEDPARTYFRIENDLYNAME, "Sales");
    QCOMPARE(call->get_CallInfoString(CIS_CALLEDPARTYFRIENDLYNAME), QStringLiteral("Sales"));
    // Buffer bytes are stored and returned exactly as given.
    call->put_CallInfoBuffer(CIB_CALLDATABUFFER, QByteArray("\xc3\xa9t\xc3\xa9"));
    QCOMPARE(call->get_CallInfoBuffer(CIB_CALLDATABUFFER), QByteArray("\xc3\xa9t\xc3\xa9"));
    call->put_CallInfoLong(CIL_APPSPECIFIC, 42);
    QCOMPARE(call->get_CallInfoLong(CIL_APPSPECIFIC), 42);
    // Each put raises one call-info change event, so the third one carries APPSPECIFIC.
    QVERIFY(f.recorder->waitFor([&](const auto &) { return f.recorder->eventsOf<ITCallInfoChangeEvent>().size() == 3; }));
    QCOMPARE(f.recorder->eventsOf<ITCallInfoChangeEvent>()[2]->get_Cause(), CIC_APPSPECIFIC);

    // Trunk and charging information can be read but not written; numeric values that name no item
    // are invalid arguments.
    QCOMPARE(errorCodeOf([&] { call->put_CallInfoLong(CIL_TRUNK, 3); }), TAPI_E_NOTSUPPORTED);
    QCOMPARE(errorCodeOf([&] { call->put_CallInfoBuffer(CIB_CHARGINGINFOBUFFER, "1"); }), TAPI_E_NOTSUPPORTED);
    QCOMPARE(errorCodeOf([&] { call->get_CallInfoString(CALLINFO_STRING(14)); }), E_INVALIDARG);
    QCOMPARE(errorCodeOf([&] { call->get_CallInfoBuffer(CALLINFO_BUFFER(6)); }), E_INVALIDARG);
    QCOMPARE(errorCodeOf([&] { call->get_CallInfoLong(CALLINFO_LONG(99)); }), E_INVALIDARG);

    // A far-side request with an unknown item is refused as a whole.
    const QJsonObject refused = f.simSwitch->request({{"op", "offer"}, {"line", "201"},
                                                      {"strings", QJsonObject{{"nonsense", "x"}}}});
    QVERIFY(!refused.value("ok").toBool());
    // The call offered above is still the only one, so the refused offer added nothing.
    QCOMPARE(f.line("201")->get_Calls().size(), std::size_t(1));
}

void TestSimSwitch::messageWaitingRaisesAddressEvents()
{
    SwitchFixture f;
    const auto address = f.line("202");
    QVERIFY(!address->get_MessageWaiting());
    address->put_MessageWaiting(true);
    address->put_MessageWaiting(true);   // no change, no event
    // The far side turns the lamp off again, which raises the second event.
    QVERIFY(f.simSwitch->request({{"op", "mwi"}, {"line", "202"}, {"on", false}}).value("ok").toBool());
    QVERIFY(f.recorder->waitFor([&](const auto &) { return f.recorder->eventsOf<ITAddressEvent>().size() == 2; }));
    // The short wait lets any extra event arrive, so that the exact count below would catch it.
    QTest::qWait(20);
    const auto events = f.recorder->eventsOf<ITAddressEvent>();
    QCOMPARE(events.size(), std::size_t(2));
    QCOMPARE(events[0]->get_Event(), AE_MSGWAITON);
    QCOMPARE(events[1]->get_Event(), AE_MSGWAITOFF);
    QCOMPARE(events[0]->get_Address(), address);
    QVERIFY(!address->get_MessageWaiting());
}

void TestSimSwitch::callHubClearDisconnectsEveryCall()
{
    SwitchFixture f;
    auto caller = f.line("201")->CreateCall("202", LINEADDRESSTYPE_PHONENUMBER, TAPIMEDIATYPE_AUDIO);
    caller->Connect(false);
    const auto called = f.recorder->waitForNewCall(f.line("202"));
    controlOf(called)->Answer();
    const auto hub = called->get_CallHub();
    QCOMPARE(hub->get_NumCalls(), 2);
    // Clear disconnects both legs before returning, leaving the hub with no calls.
    hub->Clear();
    QCOMPARE(called->get_CallState(), CS_DISCONNECTED);
    QCOMPARE(infoOf(caller)->get_CallState(), CS_DISCONNECTED);
    QCOMPARE(hub->get_NumCalls(), 0);
}

void TestSimSwitch::translateAddressRefusesBadRequests()
{
    // What a translation answers is the dialing rules' business; the
    // switch's part is to offer it on every line.
    SwitchFixture f;
    const auto translation = std::dynamic_pointer_cast<ITAddressTranslation>(f.line("201"));
    QVERIFY(translation);
    // An empty address is invalid, and card 1 is refused as an invalid card.
    QCOMPARE(errorCodeOf([&] { translation->TranslateAddress("", 0, 0); }), TAPI_E_INVALADDRESS);
    QCOMPARE(errorCodeOf([&] { translation->TranslateAddress("123", 1, 0); }), TAPI_E_INVALCARD);
}

QTEST_GUILESS_MAIN(TestSimSwitch)
#include "tst_simswitch.moc"
