/*
 * Unit tests for the call model cover five behaviours. The call collection keeps each item's ID
 * while indexes shift. SetState adds up ring, hold and total call time from timestamps kept as
 * fractions of a day. CallStateText turns state numbers into labels, and IndexOf matches TAPI call
 * objects by identity or by trunk on the same address. RemoteNumber and FillCallRec pick remote
 * party details by call direction. Fake::Call and Fake::Address supply call info through their
 * strings and longs maps, and a key absent from those maps behaves as an unreadable field.
 */
#include "CallStateText.h"
#include "FakeTapi.h"
#include "TLxTapiCalls.h"
#include "TWhcCallRec.h"

#include <QTest>

namespace {
// Timestamps are fractions of a day, so one second is 1/86400; dividing a duration by this and
// rounding gives whole seconds.
constexpr double Second = 1.0 / 86400.0;
}

class TelephonyModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Deleting item 0 shifts the second item down to index 0 but leaves its ID at 1, and the next
    // Add gets ID 2 rather than reusing 0, so FindItemID(0) finds nothing.
    void collectionIdsAreNeverReused()
    {
        TLxTapiCalls calls;
        calls.Add();
        TLxTapiCall *second = calls.Add();
        calls.Delete(0);
        QCOMPARE(second->Index(), 0);
        QCOMPARE(second->ID(), 1);
        QCOMPARE(calls.Add()->ID(), 2);
        QCOMPARE(calls.FindItemID(1), second);
        QCOMPARE(calls.FindItemID(0), nullptr);
    }

    // Each row: states entered at 10-second steps after creation at t=0.
    void callTiming_data()
    {
        QTest::addColumn<QList<int>>("states");
        QTest::addColumn<double>("ringSeconds");
        QTest::addColumn<double>("holdSeconds");
        QTest::addColumn<double>("callSeconds");

        // Offering is entered at 10 s and disconnected at 20 s, so the call rings for ten seconds
        // and lasts twenty in all.
        QTest::newRow("offering then disconnected") << QList<int>{CS_OFFERING, CS_DISCONNECTED} << 10.0 << 0.0 << 20.0;
        // Hold from 30 to 40 s and again from 50 s until the disconnect at 60 s adds up to 20 s of
        // hold.
        QTest::newRow("two holds") << QList<int>{CS_INPROGRESS, CS_CONNECTED, CS_HOLD, CS_CONNECTED, CS_HOLD, CS_DISCONNECTED}
                                   << 10.0 << 20.0 << 60.0;
        // A second CONNECTED at 30 s leaves the expected ring time at 10 s.
        QTest::newRow("connected twice resets ring time")
            << QList<int>{CS_OFFERING, CS_CONNECTED, CS_CONNECTED, CS_DISCONNECTED} << 10.0 << 0.0 << 40.0;
        // Hold from 20 s up to the disconnect at 30 s still counts as 10 s of hold.
        QTest::newRow("disconnected from hold") << QList<int>{CS_CONNECTED, CS_HOLD, CS_DISCONNECTED} << 10.0 << 10.0 << 30.0;
    }

    void callTiming()
    {
        QFETCH(QList<int>, states);
        QFETCH(double, ringSeconds);
        QFETCH(double, holdSeconds);
        QFETCH(double, callSeconds);

        TLxTapiCalls calls;
        TLxTapiCall *call = calls.Add();
        // CallTime and LastChange both start at the creation moment, so the first SetState
        // measures from creation; CallTime is expected to end as the elapsed total, such as 60 s
        // for six steps.
        const double created = 45000.0;
        call->CallTime = call->LastChange = created;
        double now = created;
        // Each state is entered 10 s after the one before, the first one 10 s after creation.
        for (int state : states)
            call->SetState(state, now += 10 * Second);

        // Rounding to whole seconds absorbs the floating-point error that day fractions bring.
        QCOMPARE(qRound(call->RingTime / Second), qRound(ringSeconds));
        QCOMPARE(qRound(call->HoldTime / Second), qRound(holdSeconds));
        QCOMPARE(qRound(call->CallTime / Second), qRound(callSeconds));
        QCOMPARE(call->State, states.last());
        // With only one state entered, PrevState is expected to stay 0.
        QCOMPARE(call->PrevState, states.size() > 1 ? states.at(states.size() - 2) : 0);
    }

    void stateTexts()
    {
        // Numbers 0 to 6 have labels, while 7 and negative numbers give an empty string.
        QCOMPARE(CallStateText::forState(0), QStringLiteral("Idle"));
        QCOMPARE(CallStateText::forState(5), QStringLiteral("On Hold"));
        QCOMPARE(CallStateText::forState(6), QStringLiteral("Queued"));
        QCOMPARE(CallStateText::forState(7), QString());
        QCOMPARE(CallStateText::forState(-1), QString());
    }

    void indexOfByIdentityAndTrunk()
    {
        // Two addresses on device 1 differ only in address number, so a call moved to the other
        // one can be told apart.
        const auto line = std::make_shared<Fake::Address>(1, 0), otherLine = std::make_shared<Fake::Address>(1, 1);
        // Builds a fake call on the given address, or on line by default; an empty trunk keeps
        // CIL_TRUNK out of the map, so reading it fails.
        auto onTrunk = [&](std::optional<qint32> trunk, std::shared_ptr<ITAddress> address = nullptr) {
            auto call = std::make_shared<Fake::Call>();
            call->address = address ? address : line;
            if (trunk)
                call->longs[CIL_TRUNK] = *trunk;
            return call;
        };
        TLxTapiCalls calls;
        // five and fiveAgain are separate objects with the same trunk, landing at indexes 2 and 3.
        const auto zero = onTrunk(0), unreadable = onTrunk(std::nullopt), five = onTrunk(5), fiveAgain = onTrunk(5);
        for (const auto &call : {zero, unreadable, five, fiveAgain})
            calls.Add()->SetCallInfo(call);

        // Objects already in the collection are found by identity, whatever their trunk.
        QCOMPARE(calls.IndexOf(zero), 0);
        QCOMPARE(calls.IndexOf(unreadable), 1);
        QCOMPARE(calls.IndexOf(fiveAgain), 2);                // same positive trunk: first item wins
        // A new object with trunk 5 on the same line matches by trunk, and the earliest such item
        // is returned.
        QCOMPARE(calls.IndexOf(onTrunk(5)), 2);
        QCOMPARE(calls.IndexOf(onTrunk(0)), -1);              // trunk 0 matches by identity only
        QCOMPARE(calls.IndexOf(onTrunk(std::nullopt)), -1);
        QCOMPARE(calls.IndexOf(onTrunk(9)), -1);
        QCOMPARE(calls.IndexOf(onTrunk(5, otherLine)), -1);   // transferred to another line: a call of its own
    }

    // Outbound calls report the called number and inbound ones the caller number. A non-blank
    // DialedNumber overrides both and is kept as typed, spaces included, while an all-blank one is
    // ignored.
    void remoteNumber()
    {
        TLxTapiCalls calls;
        TLxTapiCall *call = calls.Add();
        auto info = std::make_shared<Fake::Call>();
        info->strings[CIS_CALLERIDNUMBER] = QStringLiteral("201");
        info->strings[CIS_CALLEDIDNUMBER] = QStringLiteral("5551234");
        call->SetCallInfo(info);

        QCOMPARE(call->RemoteNumber(), QStringLiteral("5551234"));
        call->Inbound = true;
        QCOMPARE(call->RemoteNumber(), QStringLiteral("201"));
        call->DialedNumber = QStringLiteral("  ");
        QCOMPARE(call->RemoteNumber(), QStringLiteral("201"));
        call->DialedNumber = QStringLiteral("9 555 0000");
        QCOMPARE(call->RemoteNumber(), QStringLiteral("9 555 0000"));

        // Clearing the info strings makes both numbers unreadable, so with no dialed number the
        // result is empty.
        info->strings.clear();
        call->DialedNumber.clear();
        QCOMPARE(call->RemoteNumber(), QString());
    }

    void fillCallRecDirectionAndFailedReads()
    {
        TLxTapiCalls calls;
        // The first Add takes ID 0, so the call under test gets ID 1.
        calls.Add();
        TLxTapiCall *call = calls.Add();
        // With no dialable address set, the address name becomes the appearance.
        auto address = std::make_shared<Fake::Address>(1, 0, QStringLiteral("Reception"));
        auto info = std::make_shared<Fake::Call>();
        info->address = address;
        info->state = CS_OFFERING;
        info->longs[CIL_ORIGIN] = 0x4;
        info->longs[CIL_TRUNK] = 3;
        info->strings[CIS_CALLERIDNAME] = QStringLiteral("Ada Byron");
        info->strings[CIS_CALLERIDNUMBER] = QStringLiteral("+44 20 7946 0000");
        info->strings[CIS_CALLEDIDNAME] = QStringLiteral("Front desk");
        call->SetCallInfo(info);

        // Record fields whose source can't be read keep what they already held, which the second
        // FillCallRec below also relies on.
        TWhcCallRec record;
        record.Comment = QStringLiteral("kept");
        call->FillCallRec(record);
        QCOMPARE(record.CallID, 1);
        QCOMPARE(record.Appearance, QStringLiteral("Reception"));
        QCOMPARE(record.RemoteName, QStringLiteral("Ada Byron"));
        QCOMPARE(record.RemoteNumber, QStringLiteral("+44 20 7946 0000"));
        QCOMPARE(record.OriginDesc, QStringLiteral("Inbound"));
        QCOMPARE(record.Trunk, 3);
        // The state is stored as its number, with its label taken from the same table
        // CallStateText uses.
        QCOMPARE(record.CallState, 4);
        QCOMPARE(record.CallStateDesc, QStringLiteral("Offering"));
        QCOMPARE(record.Comment, QStringLiteral("kept"));   // unreadable: left as it was

        // Once a dialable address is set, it replaces the name as the appearance.
        address->dialable = QStringLiteral("201");
        // An outbound origin switches the remote name to the called party; the called number was
        // never set, so RemoteNumber keeps the value from the first fill.
        info->longs[CIL_ORIGIN] = qint32(LINECALLORIGIN_OUTBOUND | LINECALLORIGIN_INTERNAL);
        call->FillCallRec(record);
        QCOMPARE(record.Appearance, QStringLiteral("201"));
        QCOMPARE(record.RemoteName, QStringLiteral("Front desk"));
        QCOMPARE(record.RemoteNumber, QStringLiteral("+44 20 7946 0000"));   // called number unreadable
        QCOMPARE(record.OriginDesc, QStringLiteral("Outbound"));
    }
};

// Runs with a core application only, since these tests create no widgets.
QTEST_GUILESS_MAIN(TelephonyModelTest)
#include "tst_telephonymodel.moc"
