/*
 * Tests hotkey text parsing and TLxHotkeyEngine registration against FakeDesktopSession. It checks
 * which ids registrations return and when an error box appears. It also checks how deleting an
 * item or the engine releases its grab, and that a handler runs with its id only while its item
 * and owner live. The fake's press() plays the user and fires the signal for whichever grab
 * matches.
 */
#include "FakeDesktopSession.h"
#include "HotkeyText.h"
#include "RecordingPresenter.h"
#include "TLxHotkeyEngine.h"

#include <QTest>

using Combination = HotkeyCombination;

class HotkeyEngineTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesHotkeyText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<quint32>("keysym");

        // Modifiers are compared as one combined flag value, so the order they are written in the
        // text does not matter.
        const int shiftCtrl = Combination::Shift | Combination::Control;
        // The key is expected as the lower-case keysym even when the text writes a capital.
        QTest::newRow("settings default") << "SHIFT+CTRL+A" << true << shiftCtrl << quint32('a');
        QTest::newRow("blanks and case") << "ctrl + shift + a" << true << shiftCtrl << quint32('a');
        // F12 is 0xffbe + 11, the same numbering the fake gives its F keys.
        QTest::newRow("alt and F12") << "Alt+F12" << true << int(Combination::Alt) << quint32(0xffc9);
        // PgDn parses to the keysym the fake names Next. BkSp and Del below likewise map to
        // BackSpace and Delete.
        QTest::newRow("all three, PgDn") << "Alt+Shift+Ctrl+PgDn" << true
                                         << (shiftCtrl | Combination::Alt) << quint32(0xff56);
        QTest::newRow("BkSp") << "Ctrl+BkSp" << true << int(Combination::Control) << quint32(0xff08);
        // Blanks are dropped before parsing, yet the key name Space must still be recognised.
        QTest::newRow("Space survives blank removal") << "Shift+Space" << true << int(Combination::Shift)
                                                      << quint32(0x20);
        QTest::newRow("digit alone") << "5" << true << 0 << quint32('5');
        QTest::newRow("Del") << "ctrl+del" << true << int(Combination::Control) << quint32(0xffff);
        QTest::newRow("no key") << "Ctrl+" << false << 0 << quint32(0);
        QTest::newRow("unknown modifier") << "Hyper+A" << false << 0 << quint32(0);
        // Only F1 to F12 are accepted as F keys.
        QTest::newRow("F13 is no shortcut key") << "Ctrl+F13" << false << 0 << quint32(0);
        QTest::newRow("F0") << "F0" << false << 0 << quint32(0);
        QTest::newRow("two keys") << "Ctrl+AB" << false << 0 << quint32(0);
        QTest::newRow("minus is no separator") << "Ctrl-A" << false << 0 << quint32(0);
    }

    void parsesHotkeyText()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const std::optional<Combination> combination = parseHotkeyText(text);
        QCOMPARE(combination.has_value(), valid);
        if (!valid)
            return;
        QFETCH(int, modifiers);
        QFETCH(quint32, keysym);
        QCOMPARE(int(combination->modifiers), modifiers);
        QCOMPARE(combination->keysym, keysym);
    }

    void registersAndRunsHandlerWithItsId()
    {
        FakeDesktopSession desktop;
        RecordingPresenter boxes;
        TLxHotkeyEngine engine(&desktop);
        QList<int> calls;
        const auto handler = [&](int id) { calls.append(id); };

        // Ids start at 1 and rise with each successful registration, and 0 means refused.
        QCOMPARE(engine.RegisterHotkey(QStringLiteral("SHIFT+CTRL+A"), QStringLiteral("Call Answer"), handler, nullptr), 1);
        QCOMPARE(engine.RegisterHotkey(QStringLiteral("SHIFT+CTRL+D"), QStringLiteral("Call Disconnect"), handler, nullptr), 2);
        QCOMPARE(engine.count(), 2);
        QCOMPARE(engine.findItemId(1)->hotkeyId(), 2);

        // d is pressed before a, so the recorded calls show each handler receives its own id, not
        // its position.
        desktop.press({Combination::Shift | Combination::Control, 'd'});
        desktop.press({Combination::Shift | Combination::Control, 'a'});
        // The fake fires only on an exact match, so Ctrl+A without Shift reaches no handler.
        desktop.press({Combination::Control, 'a'}); // not registered
        QCOMPARE(calls, (QList<int>{2, 1}));
        QVERIFY(boxes.boxes.isEmpty());
    }

    void refusesWithBox_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("heldByOtherProgram");
        QTest::addColumn<int>("nextId");

        // Only a text that parses gets an item, and with it a collection id.
        QTest::newRow("text that does not parse") << "Ctrl+Shift+" << false << 2;
        // After a refused grab the next id is 3, so the refused attempt still used id 2. Text that
        // did not parse took no id.
        QTest::newRow("held by another program") << "Ctrl+Alt+K" << true << 3;
        // Spelled differently, the same combination as the one registered first.
        QTest::newRow("already registered here") << "ctrl + shift + a" << false << 3;
    }

    void refusesWithBox()
    {
        QFETCH(QString, text);
        QFETCH(bool, heldByOtherProgram);
        QFETCH(int, nextId);
        FakeDesktopSession desktop;
        if (heldByOtherProgram)
            desktop.heldByOthers.append({Combination::Control | Combination::Alt, 'k'});
        RecordingPresenter boxes;
        TLxHotkeyEngine engine(&desktop);
        QCOMPARE(engine.RegisterHotkey(QStringLiteral("SHIFT+CTRL+A"), QStringLiteral("Inbound"), {}, nullptr), 1);

        QCOMPARE(engine.RegisterHotkey(text, QStringLiteral("Outbound"), {}, nullptr), 0);
        QCOMPARE(engine.count(), 1);
        // A refused registration must leave no grab behind and no item in the engine.
        QCOMPARE(desktop.grabs.size(), 1);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Error"));
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("Unable to assign \"%1\" as the hotkey for \"Outbound\".").arg(text));
        QCOMPARE(boxes.boxes[0].icon, MessagePresenter::Icon::Error);
        // Registering a fresh key afterwards shows how many ids the refused attempt consumed.
        QCOMPARE(engine.RegisterHotkey(QStringLiteral("F5"), QStringLiteral("Next"), {}, nullptr), nextId);
    }

    void blankTextRegistersNothingQuietly()
    {
        FakeDesktopSession desktop;
        RecordingPresenter boxes;
        TLxHotkeyEngine engine(&desktop);
        // Whitespace-only text means no hotkey: it returns 0 and, unlike unparsable text, shows no
        // box.
        QCOMPARE(engine.RegisterHotkey(QStringLiteral("   "), QStringLiteral("Slot"), {}, nullptr), 0);
        QCOMPARE(engine.count(), 0);
        QVERIFY(desktop.grabs.isEmpty());
        QVERIFY(boxes.boxes.isEmpty());
    }

    void deletingReleasesTheCombination()
    {
        FakeDesktopSession desktop;
        RecordingPresenter boxes;
        int calls = 0;
        {
            TLxHotkeyEngine engine(&desktop);
            engine.RegisterHotkey(QStringLiteral("Ctrl+F1"), QStringLiteral("One"), [&](int) { ++calls; }, nullptr);
            engine.RegisterHotkey(QStringLiteral("Ctrl+F2"), QStringLiteral("Two"), [&](int) { ++calls; }, nullptr);
            // Removes the first item, Ctrl+F1 with id 1, so only id 2 stays grabbed.
            engine.deleteItem(0);
            QCOMPARE(engine.count(), 1);
            QCOMPARE(desktop.grabs.keys(), QList<int>{2});
            // 0xffbe is F1, which is now released, so no handler runs.
            desktop.press({Combination::Control, 0xffbe});
            QCOMPARE(calls, 0);
            // Ids are not reused, so the freed combination comes back as id 3.
            QCOMPARE(engine.RegisterHotkey(QStringLiteral("Ctrl+F1"), QStringLiteral("Again"), {}, nullptr), 3);
        }
        // The engine's end releases everything it held.
        QVERIFY(desktop.grabs.isEmpty());
        QVERIFY(boxes.boxes.isEmpty());
    }

    void handlerMayDeleteItsItemButNotOutliveItsOwner()
    {
        FakeDesktopSession desktop;
        TLxHotkeyEngine engine(&desktop);
        int calls = 0;
        engine.RegisterHotkey(QStringLiteral("Ctrl+F1"), QStringLiteral("Once"), [&](int) {
            ++calls;
            // The handler deletes its own item while its press is being delivered. The engine is
            // expected to survive this with one item left.
            engine.deleteItem(0);
        }, nullptr);
        auto *owner = new QObject;
        engine.RegisterHotkey(QStringLiteral("Ctrl+F2"), QStringLiteral("Owned"), [&](int) { ++calls; }, owner);

        desktop.press({Combination::Control, 0xffbe});
        QCOMPARE(calls, 1);
        QCOMPARE(engine.count(), 1);
        // Deleting the owner must stop its handler, so the F2 press (0xffbf) below changes
        // nothing.
        delete owner;
        desktop.press({Combination::Control, 0xffbf});
        QCOMPARE(calls, 1);
    }
};

QTEST_MAIN(HotkeyEngineTest)
#include "tst_hotkeyengine.moc"
