/*
 * Tests the X11 desktop layer against a live xcb session. One shared window holding a line edit is
 * the typing target and the window that lookup, show/hide and activation calls act on.
 * initTestCase opens the XcbDesktopSession and exposes the window before any test runs. Every test
 * hands the raw session pointer to KeySender, TLxHotkeyEngine or DesktopWindows, so the session
 * must outlive them; cleanupTestCase releases it last. A separate XClient connection reads the
 * server's modifier state, grabs keys and fakes key events as another client would.
 * RecordingPresenter's boxes list shows which messages the code under test reported.
 */
#include "DesktopWindows.h"
#include "KeySender.h"
#include "RecordingPresenter.h"
#include "TLxHotkeyEngine.h"
#include "XClient.h"
#include "XcbDesktopSession.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Shift, Control and Mod1 are the bits that the +, ^ and % prefixes of SendKeys can hold down.
// Masking the server state with them after a call proves nothing stayed pressed.
constexpr quint16 HeldModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
// Mod2 is kept apart from HeldModifiers because the lock keys toggle it, and a lock that is on
// must not count as a stuck modifier.
constexpr quint16 NumLockModifier = XCB_MOD_MASK_2;

} // namespace

class X11DesktopTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Fails at once unless the xcb platform plugin is in use, since every check here talks to
        // the X server directly.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_session = XcbDesktopSession::connect();
        m_window.setWindowTitle(QStringLiteral("Halcyte Probe 4711"));
        auto *layout = new QVBoxLayout(&m_window);
        m_edit = new QLineEdit;
        layout->addWidget(m_edit);
        m_window.show();
        // Waiting for exposure makes sure the window is mapped before later activation, winId and
        // title lookups use it.
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
    }

    // Objects given the raw session pointer live only inside single tests, so the session can be
    // dropped once all tests are done.
    void cleanupTestCase() { m_session.reset(); }

    void sendKeysTypesIntoOurLineEdit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("typed");

        // Only the next key gets Shift from +, so "+abc" types "Abc"; a parenthesised group keeps
        // Shift for the whole group, which gives "ABC".
        QTest::newRow("prefix") << "+abc" << "Abc";
        QTest::newRow("group") << "+(abc)" << "ABC";
        // {LEFT 3} presses Left three times, moving the cursor before "abc" so that X lands in
        // front: "Xabc".
        QTest::newRow("repeat count") << "abc{LEFT 3}X" << "Xabc";
        QTest::newRow("one-character name") << "{a}" << "A";
        QTest::newRow("backspace") << "abc{BACKSPACE}" << "ab";
        QTest::newRow("home and delete") << "abc{HOME}{DEL}" << "bc";
        // Braces make special characters literal: "{{}" types "{", "{+}" types "+", "{}}" types
        // "}", and {%} and {~} type % and ~, giving "{1+1}%~".
        QTest::newRow("literals") << "{{}1{+}1{}}{%}{~}" << "{1+1}%~";
        QTest::newRow("punctuation and digits") << "Call 555-0199, ext. #12!" << "Call 555-0199, ext. #12!";
    }

    void sendKeysTypesIntoOurLineEdit()
    {
        QFETCH(QString, text);
        QFETCH(QString, typed);
        // The edit must have focus and be empty so that its text is exactly what this row typed.
        focusEdit();
        RecordingPresenter boxes;
        // With wait, the text is in the edit when the call returns.
        QVERIFY(KeySender(m_session.get()).SendKeys(text, true));
        QCOMPARE(m_edit->text(), typed);
        // A valid string raises no message box.
        QVERIFY(boxes.boxes.isEmpty());
        // Shift, Control and Mod1 are all up again after the call.
        QCOMPARE(XClient().modifierState() & HeldModifiers, 0);
    }

    void failuresLeaveNoModifierDown()
    {
        focusEdit();
        RecordingPresenter boxes;
        KeySender sender(m_session.get());
        // An unterminated brace makes SendKeys return false and raise exactly one "No Close" box.
        QVERIFY(!sender.SendKeys(QStringLiteral("+{DEL"), true));
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("No Close"));
        QCOMPARE(XClient().modifierState() & HeldModifiers, 0);

        // An unclosed group, by contrast, is accepted: it still types "AB", and Shift is released
        // at the end.
        QVERIFY(sender.SendKeys(QStringLiteral("+(ab"), true));
        QCOMPARE(m_edit->text(), QStringLiteral("AB"));
        QCOMPARE(XClient().modifierState() & HeldModifiers, 0);

        // A non-numeric repeat count throws SendKeysError instead of returning false. Even then,
        // the modifiers pressed by ^, % and + before the fault must be up again.
        QVERIFY_THROWS_EXCEPTION(SendKeysError, sender.SendKeys(QStringLiteral("^%+(a{LEFT x}"), true));
        QCOMPARE(XClient().modifierState() & HeldModifiers, 0);
    }

    void hotkeyReachesItsHandler()
    {
        RecordingPresenter boxes;
        TLxHotkeyEngine engine(m_session.get());
        QList<int> calls;
        const int id = engine.RegisterHotkey(QStringLiteral("ctrl + shift + F5"), QStringLiteral("Test"),
                                             [&](int hotkeyId) { calls.append(hotkeyId); }, nullptr);
        // On a fresh engine the first registration gets id 1, and the handler receives that id.
        QCOMPARE(id, 1);
        KeySender sender(m_session.get());
        // With wait false, SendKeys returns before the event is handled, so QTRY polls until the
        // handler runs.
        QVERIFY(sender.SendKeys(QStringLiteral("^+{F5}"), false));
        QTRY_COMPARE(calls, QList<int>{id});

        // With Num Lock and Caps Lock on: still the same hot key.
        XClient other;
        // Both lock states start off, so the toggles below turn them on and the last one turns
        // them off again.
        QCOMPARE(other.modifierState() & (NumLockModifier | XCB_MOD_MASK_LOCK), 0);
        QVERIFY(sender.SendKeys(QStringLiteral("{NUMLOCK}"), false));
        QTRY_COMPARE(other.modifierState() & NumLockModifier, NumLockModifier);
        // Mod2 is now set in the state, yet the same chord must still reach the handler.
        QVERIFY(sender.SendKeys(QStringLiteral("^+{F5}"), false));
        QTRY_COMPARE(calls, (QList<int>{id, id}));
        QVERIFY(sender.SendKeys(QStringLiteral("{CAPSLOCK}"), false));
        QTRY_COMPARE(other.modifierState() & XCB_MOD_MASK_LOCK, XCB_MOD_MASK_LOCK);
        QVERIFY(sender.SendKeys(QStringLiteral("^+{F5}"), false));
        QTRY_COMPARE(calls, (QList<int>{id, id, id}));
        // Toggling both locks back leaves later tests with Num Lock and Caps Lock off.
        QVERIFY(sender.SendKeys(QStringLiteral("{NUMLOCK}{CAPSLOCK}"), false));
        QTRY_COMPARE(other.modifierState() & (NumLockModifier | XCB_MOD_MASK_LOCK), 0);

        // Deleted, the combination is free again for another program.
        engine.deleteItem(0);
        // Another client's grab of Control+Shift+F5 succeeds only if the engine no longer holds
        // that combination.
        QVERIFY(other.grab(0xffc2 /* F5 */, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT));
        QVERIFY(boxes.boxes.isEmpty());
    }

    // A held combination is one press, however long the keyboard repeats it.
    void heldHotkeyFiresOnce()
    {
        TLxHotkeyEngine engine(m_session.get());
        int calls = 0;
        QVERIFY(engine.RegisterHotkey(QStringLiteral("ctrl + shift + F6"), QStringLiteral("Test"),
                                      [&](int) { ++calls; }, nullptr) > 0);
        XClient keyboard;
        const xcb_keysym_t Control = 0xffe3, Shift = 0xffe1, F6 = 0xffc3;
        keyboard.fakeKey(Control, true);
        keyboard.fakeKey(Shift, true);
        // Five presses of F6 with no release, 20 ms apart, stand in for autorepeat.
        for (int repeat = 0; repeat < 5; ++repeat) {
            keyboard.fakeKey(F6, true);   // a key already down arrives as a repeat
            QTest::qWait(20);
        }
        keyboard.fakeKey(F6, false);
        QTRY_COMPARE(calls, 1);
        // The extra wait catches any late call caused by the repeated presses; the count must stay
        // at 1.
        QTest::qWait(100);
        QCOMPARE(calls, 1);

        // A full press and release after the earlier release counts as a new press, so the count
        // reaches 2.
        keyboard.fakeKey(F6, true);
        keyboard.fakeKey(F6, false);
        QTRY_COMPARE(calls, 2);
        // Releasing the modifiers keeps later tests from seeing them held.
        keyboard.fakeKey(Shift, false);
        keyboard.fakeKey(Control, false);
    }

    void combinationHeldElsewhereIsRefused()
    {
        XClient other;
        // Another client takes Control+Mod1+K first, so the engine's registration of Ctrl+Alt+K
        // below must fail.
        QVERIFY(other.grab('k', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
        RecordingPresenter boxes;
        TLxHotkeyEngine engine(m_session.get());
        // A refused registration returns 0, reports one "Error" box quoting both the key text and
        // the description, and adds nothing to the engine.
        QCOMPARE(engine.RegisterHotkey(QStringLiteral("Ctrl+Alt+K"), QStringLiteral("Call Dial"), {}, nullptr), 0);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Error"));
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("Unable to assign \"Ctrl+Alt+K\" as the hotkey for \"Call Dial\"."));
        QCOMPARE(engine.count(), 0);
    }

    void findsOurWindowAndProcess()
    {
        DesktopWindows windows(m_session.get());
        const qint64 pid = QCoreApplication::applicationPid();
        // With the flag true, lowercase "*probe 4711" still matches the title "Halcyte Probe
        // 4711"; with false it does not, while "Halcyte ?robe*" in matching case does. A match
        // returns the owning pid, and no match returns 0.
        QCOMPARE(windows.FindWindowLike(QStringLiteral("*probe 4711"), true), pid);
        QCOMPARE(windows.FindWindowLike(QStringLiteral("*probe 4711"), false), qint64(0));
        QCOMPARE(windows.FindWindowLike(QStringLiteral("Halcyte ?robe*"), false), pid);
        // ProcIdToHWnd maps the pid back to this test's only window.
        QCOMPARE(windows.ProcIdToHWnd(pid), WindowId(m_window.winId()));
    }

    void setWindowStyleHidesAndShows()
    {
        DesktopWindows windows(m_session.get());
        const WindowId id = m_window.winId();
        // Hiding the visible window returns 1 and showing the hidden one returns 0, so the result
        // tracks visibility before the call. An unknown command (42) and an unknown window id both
        // return 0.
        QCOMPARE(windows.SetWindowStyle(id, 0 /* SW_HIDE */), 1);
        // isWindowVisible returns an engaged optional here; false means the window is known and
        // hidden.
        QCOMPARE(m_session->isWindowVisible(id), std::optional(false));
        QCOMPARE(windows.SetWindowStyle(id, 5 /* SW_SHOW */), 0);
        QCOMPARE(m_session->isWindowVisible(id), std::optional(true));
        QCOMPARE(windows.SetWindowStyle(id, 42), 0);
        QCOMPARE(windows.SetWindowStyle(0x7fffffff, 5), 0);
    }

    void appActivateMakesTheWindowActive()
    {
        QWidget other;
        other.setWindowTitle(QStringLiteral("Other"));
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        // focusEdit makes m_window active first, so activating the other window is a real change
        // of focus.
        focusEdit();
        DesktopWindows windows(m_session.get());
        QVERIFY(windows.AppActivate(other.winId()));
        QTRY_VERIFY(other.isActiveWindow());
        // ForegroundWindow must report the window that AppActivate just raised.
        QCOMPARE(windows.ForegroundWindow(), WindowId(other.winId()));
        QVERIFY(windows.AppActivate(m_window.winId()));
        QTRY_VERIFY(m_window.isActiveWindow());
        // An id with no window behind it makes AppActivate return false.
        QVERIFY(!windows.AppActivate(0x7fffffff));
    }

private:
    // Activates the shared window and waits until it is active, then empties and focuses the edit.
    // A QVERIFY failure here returns only from this helper, not from the calling test.
    void focusEdit()
    {
        m_window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_window));
        m_edit->clear();
        m_edit->setFocus();
    }

    // The session is created in initTestCase; m_edit belongs to m_window through its layout and is
    // never deleted separately.
    std::unique_ptr<XcbDesktopSession> m_session;
    QWidget m_window;
    QLineEdit *m_edit = nullptr;
};

QTEST_MAIN(X11DesktopTest)
#include "tst_x11desktop.moc"
