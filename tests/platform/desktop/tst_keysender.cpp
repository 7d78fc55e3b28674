/*
 * Feeds SendKeys texts to KeySender over FakeDesktopSession. It compares the recorded key trace,
 * the keys still held, the message boxes and the fake's counters. The rows spell out the grammar:
 * the +, ^ and % prefixes, parentheses that hold a prefix over a group, braces for named keys,
 * literal characters and repeat counts, and ~ for Enter.
 */
#include "FakeDesktopSession.h"
#include "KeySender.h"
#include "RecordingPresenter.h"

#include <QTest>

class KeySenderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sendsTheGrammar_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("events");

        QTest::newRow("prefix holds for one key") << "+abc" << "+Shift_L +a -a -Shift_L +b -b +c -c";
        QTest::newRow("group holds to its end") << "+(abc)" << "+Shift_L +a -a +b -b +c -c -Shift_L";
        // A is typed under the Shift the group already holds, so no second Shift press appears.
        QTest::newRow("held Shift serves a capital") << "+(Ab)" << "+Shift_L +a -a +b -b -Shift_L";
        QTest::newRow("capital from the layout") << "A" << "+Shift_L +a -a -Shift_L";
        QTest::newRow("control") << "^c" << "+Control_L +c -c -Control_L";
        QTest::newRow("alt with named key") << "%{F4}" << "+Alt_L +F4 -F4 -Alt_L";
        QTest::newRow("repeat count") << "{LEFT 3}" << "+Left -Left +Left -Left +Left -Left";
        QTest::newRow("one character is upper-cased") << "{a}" << "+Shift_L +a -a -Shift_L";
        // On the fake's layout + is the shifted = key, hence Shift around =.
        QTest::newRow("literal plus") << "{+}" << "+Shift_L += -= -Shift_L";
        // The braces sit on the shifted [ and ] keys, and each literal brace gets its own Shift
        // press.
        QTest::newRow("literal braces") << "{{}{}}" << "+Shift_L +[ -[ -Shift_L +Shift_L +] -] -Shift_L";
        QTest::newRow("named key") << "{BACKSPACE}" << "+BackSpace -BackSpace";
        QTest::newRow("name in any case") << "{delete}" << "+Delete -Delete";
        QTest::newRow("Print") << "{PRTSC}" << "+Print -Print";
        QTest::newRow("tilde is Enter") << "~" << "+Return -Return";
        QTest::newRow("AltGr level") << "é" << "+ISO_Level3_Shift +e -e -ISO_Level3_Shift";
        // A count of 0 sends nothing, yet the send still counts as a success.
        QTest::newRow("zero count") << "{DEL 0}" << "";
        // The fake has F keys only up to F12, so F16 is dropped without a box.
        QTest::newRow("key the keyboard lacks") << "{F16}" << "";
        QTest::newRow("Num Lock sends no keys") << "{NUMLOCK 3}" << "";
    }

    void sendsTheGrammar()
    {
        QFETCH(QString, text);
        QFETCH(QString, events);
        FakeDesktopSession desktop;
        RecordingPresenter boxes;
        QVERIFY(KeySender(&desktop).SendKeys(text, false));
        QCOMPARE(desktop.trace(), events);
        // Every press must have a matching release, whatever the text held.
        QVERIFY(desktop.down.isEmpty());
        QVERIFY(boxes.boxes.isEmpty());
    }

    void numLockTogglesOnce()
    {
        FakeDesktopSession desktop;
        QVERIFY(KeySender(&desktop).SendKeys(QStringLiteral("{NUMLOCK 3}"), false));
        // Num Lock is switched once through toggleNumLock, however large the count.
        QCOMPARE(desktop.numLockToggles, 1);
    }

    void reportsProblems_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("events");

        QTest::newRow("unknown name is skipped") << "a{NOSUCH}b" << true << "Invalid Key Name" << "+a -a +b -b";
        // The bare € gets a box while the braced € below is skipped quietly. In both cases the
        // rest of the text is still sent.
        QTest::newRow("untypable character is skipped") << "a€b" << true << "Invalid KeyName" << "+a -a +b -b";
        QTest::newRow("untypable braced character is quiet") << "a{€}" << true << "" << "+a -a";
        // A missing close brace stops the send with false, but the Shift from the prefix is
        // released first.
        QTest::newRow("no close releases Shift") << "+{DEL" << false << "No Close" << "+Shift_L -Shift_L";
        // The group is never closed; its Shift is still let go of.
        QTest::newRow("unclosed group") << "+(ab" << true << "" << "+Shift_L +a -a +b -b -Shift_L";
    }

    void reportsProblems()
    {
        QFETCH(QString, text);
        QFETCH(bool, result);
        QFETCH(QString, box);
        QFETCH(QString, events);
        FakeDesktopSession desktop;
        RecordingPresenter boxes;
        QCOMPARE(KeySender(&desktop).SendKeys(text, false), result);
        QCOMPARE(desktop.trace(), events);
        QVERIFY(desktop.down.isEmpty());
        QCOMPARE(boxes.boxes.size(), box.isEmpty() ? 0 : 1);
        if (!box.isEmpty()) {
            QCOMPARE(boxes.boxes[0].caption, QStringLiteral("SendKeys"));
            QCOMPARE(boxes.boxes[0].text, box);
            QCOMPARE(boxes.boxes[0].icon, MessagePresenter::Icon::None);
        }
    }

    void badRepeatCountThrowsWithNothingHeld()
    {
        FakeDesktopSession desktop;
        try {
            KeySender(&desktop).SendKeys(QStringLiteral("^+(a{LEFT x}"), false);
            QFAIL("no error");
        } catch (const SendKeysError &error) {
            // The bad count is shown upper-cased in the message.
            QCOMPARE(error.message(), QStringLiteral("'X' is not a valid repeat count"));
        }
        // Keys before the bad count are sent, and both held modifiers are released in reverse
        // order before the exception leaves.
        QCOMPARE(desktop.trace(), QStringLiteral("+Control_L +Shift_L +a -a -Shift_L -Control_L"));
        QVERIFY(desktop.down.isEmpty());
    }

    void emptyTextSendsNothing()
    {
        FakeDesktopSession desktop;
        QVERIFY(!KeySender(&desktop).SendKeys(QString(), true));
        // Empty text returns false without ever starting key input.
        QCOMPARE(desktop.runs, 0);
    }

    void waitHandsOverEveryEvent_data()
    {
        QTest::addColumn<bool>("wait");
        QTest::newRow("wait") << true;
        QTest::newRow("no wait") << false;
    }

    void waitHandsOverEveryEvent()
    {
        QFETCH(bool, wait);
        FakeDesktopSession desktop;
        QVERIFY(KeySender(&desktop).SendKeys(QStringLiteral("+ab~"), wait));
        // "+ab~" makes eight events: Shift, a, b and Return, each down and up. With wait, each
        // event gets one processSentKeys call, and without wait there are none.
        QCOMPARE(desktop.processCalls, wait ? int(desktop.events.size()) : 0);
    }

    void desktopRefusingKeysIsReported()
    {
        FakeDesktopSession desktop;
        desktop.refuseKeyInput = QStringLiteral("No synthetic keys here.");
        RecordingPresenter boxes;
        // beginKeyInput throws here. SendKeys returns false and shows the desktop's text in a
        // SendKeys box.
        QVERIFY(!KeySender(&desktop).SendKeys(QStringLiteral("abc"), false));
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("SendKeys"));
        QCOMPARE(boxes.boxes[0].text, desktop.refuseKeyInput);
    }
};

QTEST_MAIN(KeySenderTest)
#include "tst_keysender.moc"
