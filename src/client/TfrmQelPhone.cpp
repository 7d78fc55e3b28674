/*
 * Builds the soft phone's two pages and keeps them in step with the telephone. The General page
 * holds the number box, the twelve-key pad and the Dial, Unpark, Clear and Disconnect buttons. The
 * Advanced page holds the line list and the four dial options. Every button and box forwards its
 * work to TLxTelephone, which reports option and number changes back through signals so
 * ShowDialOptions and the number handler can refresh the widgets. Both pages must exist before
 * AddressChanged first runs, because it touches widgets on each of them.
 */
#include "TfrmQelPhone.h"

#include "ClientEvents.h"
#include "DialNumberFilter.h"
#include "TLxTapiAddress.h"
#include "TLxTelephone.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// One pad key and the letters shown as its tooltip; an empty hint gives the key no tooltip.
struct PadKey
{
    char key;
    const char *hint;
};
// Listed row by row, three to a row, so entry i lands at row i / 3, column i % 3; for example '*'
// at index 9 goes to row 3, column 0.
const PadKey PadKeys[] = {{'1', ""},    {'2', "ABC"}, {'3', "DEF"}, {'4', "GHI"}, {'5', "JKL"}, {'6', "MNO"},
                          {'7', "PRS"}, {'8', "TUV"}, {'9', "WXY"}, {'*', ""},    {'0', ""},    {'#', ""}};

} // namespace

TfrmQelPhone::TfrmQelPhone(TLxTelephone *telephone, QObject *owner)
    : TLxDockableForm(QStringLiteral("Telephone"), owner, ClientEvents::WM_DOCK_PHONE)
    , m_telephone(telephone)
    , m_pages(new QTabWidget)
{
    setObjectName(QStringLiteral("frmQelPhone"));
    setProperty("helpContext", HelpContext);
    // Never smaller than the pad and its buttons need.
    setMinimumSize(230, 210);
    resize(230, 210);
    m_pages->addTab(CreateGeneralPage(), QStringLiteral("General"));
    m_pages->addTab(CreateAdvancedPage(), QStringLiteral("Advanced"));
    m_pages->setCurrentIndex(0);
    ContentLayout()->addWidget(m_pages);

    // The line box mirrors the telephone's address list in the same order, so a box index is also
    // the telephone's address index.
    const TLxAddressList &lines = m_telephone->GetAddressList();
    for (const TLxAddressEntry &entry : lines)
        m_addresses->addItem(entry.text);
    m_addresses->setCurrentIndex(m_telephone->GetCurrentAddressIndex());
    // Connected only after the stored line is selected, so that selection triggers nothing; the
    // explicit call that follows then sets the enabled states for that line.
    connect(m_addresses, &QComboBox::currentIndexChanged, this, &TfrmQelPhone::AddressChanged);
    AddressChanged();

    connect(m_telephone, &TLxTelephone::dialOptionsChanged, this, &TfrmQelPhone::ShowDialOptions);
    // A disabled number box stays empty, and text the box already shows is not written again,
    // which would move the cursor and run the filter once more.
    connect(m_telephone, &TLxTelephone::dialNumberChanged, this, [this](const QString &number) {
        if (m_number->isEnabled() && m_number->currentText() != number)
            m_number->setEditText(number);
    });
    ShowDialOptions();
}

QWidget *TfrmQelPhone::CreateGeneralPage()
{
    auto *page = new QWidget;
    m_number = new QComboBox;
    m_number->setObjectName(QStringLiteral("cboNumber"));
    m_number->setEditable(true);
    // The list holds what was dialed; Enter dials, it does not add.
    m_number->setInsertPolicy(QComboBox::NoInsert);
    m_number->setAccessibleName(QStringLiteral("Number"));
    connect(m_number->lineEdit(), &QLineEdit::textChanged, this, &TfrmQelPhone::FilterNumberBox);
    // Enter in the number box dials, the same as the default Dial button.
    connect(m_number->lineEdit(), &QLineEdit::returnPressed, this, &TfrmQelPhone::DialClicked);

    auto *pad = new QGridLayout;
    pad->setSpacing(2);
    for (int i = 0; i < int(std::size(PadKeys)); ++i) {
        const QChar key = QLatin1Char(PadKeys[i].key);
        // The leading ampersand makes each key its own mnemonic, so Alt plus the digit presses it.
        auto *button = new QPushButton(QStringLiteral("&") + key);
        button->setObjectName(QStringLiteral("cmdKey") + key);
        button->setAccessibleName(key);
        // Without auto-default a focused pad key cannot take Enter away from Dial. Tab-only focus
        // means clicking a key leaves the focus in the number box.
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::TabFocus);
        if (*PadKeys[i].hint)
            button->setToolTip(QString::fromLatin1(PadKeys[i].hint));
        connect(button, &QPushButton::clicked, this, [this, key] { KeyPressed(key); });
        pad->addWidget(button, i / 3, i % 3);
    }

    auto makeButton = [](const char *name, const QString &caption) {
        auto *button = new QPushButton(caption);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoDefault(false);
        return button;
    };
    m_dial = makeButton("cmdDial", QStringLiteral("Dial"));
    m_dial->setDefault(true);
    m_unpark = makeButton("cmdUnpark", QStringLiteral("Unpark"));
    m_clear = makeButton("cmdClear", QStringLiteral("Clear"));
    m_disconnect = makeButton("cmdDisconnect", QStringLiteral("Disconnect"));
    connect(m_dial, &QPushButton::clicked, this, &TfrmQelPhone::DialClicked);
    connect(m_unpark, &QPushButton::clicked, this, &TfrmQelPhone::UnparkClicked);
    connect(m_clear, &QPushButton::clicked, this, &TfrmQelPhone::ClearClicked);
    // Disconnect acts on the call selected in the telephone, not on anything typed in the number
    // box.
    connect(m_disconnect, &QPushButton::clicked, this, [this] { m_telephone->DisconnectSelected(); });
    auto *buttons = new QVBoxLayout;
    for (QPushButton *button : {m_dial, m_unpark, m_clear, m_disconnect})
        buttons->addWidget(button);
    buttons->addStretch();

    auto *number = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("Number:"));
    label->setBuddy(m_number);
    number->addWidget(label);
    number->addWidget(m_number, 1);
    auto *padColumn = new QVBoxLayout;
    padColumn->addLayout(pad);
    padColumn->addStretch();
    auto *body = new QHBoxLayout;
    body->addLayout(padColumn, 1);
    body->addLayout(buttons);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(number);
    layout->addLayout(body, 1);
    return page;
}

QWidget *TfrmQelPhone::CreateAdvancedPage()
{
    auto *page = new QWidget;
    m_addresses = new QComboBox;
    m_addresses->setObjectName(QStringLiteral("cboAddr"));
    m_addresses->setAccessibleName(QStringLiteral("Use Appearance"));
    auto makeBox = [](const char *name, const QString &caption) {
        auto *box = new QCheckBox(caption);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    m_cancelCallWaiting = makeBox("chkCancelCallWaiting", QStringLiteral("Cancel call waiting"));
    m_forceLocal = makeBox("chkForceLocal", QStringLiteral("Force local"));
    m_forceLongDistance = makeBox("chkForceLongDistance", QStringLiteral("Force long distance "));
    m_forceExternal = makeBox("chkForceExternal", QStringLiteral("Force external call"));

    // Each box writes its flag; the telephone reports the change back and
    // ShowDialOptions() shows the result, so the boxes never disagree with
    // what the next dial uses.
    connect(m_cancelCallWaiting, &QCheckBox::clicked, m_telephone, &TLxTelephone::SetCancelCallWaiting);
    // Force local and force long distance exclude each other: turning one on first clears the
    // other in the telephone.
    connect(m_forceLocal, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            m_telephone->SetForceLongDistance(false);
        m_telephone->SetForceLocal(on);
    });
    connect(m_forceLongDistance, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            m_telephone->SetForceLocal(false);
        m_telephone->SetForceLongDistance(on);
    });
    // Force external clears both of the other options before it is set.
    connect(m_forceExternal, &QCheckBox::clicked, this, [this](bool on) {
        if (on) {
            m_telephone->SetForceLocal(false);
            m_telephone->SetForceLongDistance(false);
        }
        m_telephone->SetForceExternal(on);
    });

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *label = new QLabel(QStringLiteral("Use Appearance:"));
    label->setBuddy(m_addresses);
    layout->addWidget(label);
    layout->addWidget(m_addresses);
    for (QCheckBox *box : {m_cancelCallWaiting, m_forceLocal, m_forceLongDistance, m_forceExternal})
        layout->addWidget(box);
    layout->addStretch();
    return page;
}

void TfrmQelPhone::ShowDialOptions()
{
    // Blocked so that writing the boxes from the telephone's state emits nothing from them.
    const QSignalBlocker blockCancel(m_cancelCallWaiting), blockLocal(m_forceLocal),
        blockLongDistance(m_forceLongDistance), blockExternal(m_forceExternal);
    m_cancelCallWaiting->setChecked(m_telephone->GetCancelCallWaiting());
    m_forceLocal->setChecked(m_telephone->GetForceLocal());
    m_forceLongDistance->setChecked(m_telephone->GetForceLongDistance());
    m_forceExternal->setChecked(m_telephone->GetForceExternal());
    // While force external is on, the other two options cannot be ticked.
    m_forceLocal->setEnabled(!m_telephone->GetForceExternal());
    m_forceLongDistance->setEnabled(!m_telephone->GetForceExternal());
}

// With no line selected (index -1, as with an empty list) every control stays disabled and the
// telephone's line is left unchanged.
void TfrmQelPhone::AddressChanged()
{
    const int index = m_addresses->currentIndex();
    bool numberEnabled = false;
    bool unparkEnabled = false;
    if (index >= 0) {
        m_telephone->SetCurrentAddressIndex(index);
        if (const TLxTapiAddress *line = m_telephone->GetCurrentAddress()) {
            // Number, Dial and Clear need a line that can make calls. Unpark and Force external
            // are offered only on an internal line.
            numberEnabled = line->CanMakeCall();
            unparkEnabled = line->AddrInternal();
        }
    }
    m_number->setEnabled(numberEnabled);
    m_unpark->setEnabled(unparkEnabled);
    m_forceExternal->setVisible(unparkEnabled);
    // Any change of line turns force external off, so the option never carries over to another
    // line.
    if (m_telephone->GetForceExternal())
        m_telephone->SetForceExternal(false);
    m_dial->setEnabled(numberEnabled);
    m_clear->setEnabled(numberEnabled);
    // A line that cannot call also loses the number typed for it.
    if (!numberEnabled)
        m_number->setEditText(QString());
}

QString TfrmQelPhone::NumberText() const
{
    return m_number->currentText();
}

void TfrmQelPhone::FilterNumberBox()
{
    // Typed or pasted, only what a dial string may hold stays.
    QLineEdit *edit = m_number->lineEdit();
    const QString text = edit->text();
    const QString kept = DialNumberFilter::keepDialCharacters(text);
    if (kept == text)
        return;
    // The cursor moves back by the number of characters dropped and is clamped at zero. For
    // example, with "55a12" typed and the cursor at 3, keeping "5512" puts the cursor at 2.
    const int cursor = edit->cursorPosition() - (text.size() - kept.size());
    edit->setText(kept);
    edit->setCursorPosition(std::max(0, cursor));
}

void TfrmQelPhone::DialClicked()
{
    const QString text = m_number->currentText();
    // Only a number the telephone accepts is remembered and cleared; on failure it stays in the
    // box so it can be corrected.
    if (m_telephone->DialText(text)) {
        RememberNumber(text);
        m_number->setEditText(QString());
    }
}

void TfrmQelPhone::RememberNumber(const QString &number)
{
    // A number already in the list is not added twice. Otherwise the oldest entries, from index 0,
    // are removed until there is room. With ten numbers held, one is removed and the new one is
    // appended, so the list still holds ten.
    if (m_number->findText(number) >= 0)
        return;
    while (m_number->count() >= MostRecentNumbers)
        m_number->removeItem(0);
    m_number->addItem(number);
}

void TfrmQelPhone::UnparkClicked()
{
    if (m_telephone->Unpark(m_number->currentText()))
        m_number->setEditText(QString());
}

void TfrmQelPhone::ClearClicked()
{
    m_number->setEditText(QString());
    m_telephone->ClearDialNumber();
}

void TfrmQelPhone::KeyPressed(QChar key)
{
    // The tone goes to the call, and the digit is also appended to the number box.
    m_telephone->SendDigit(key);
    m_number->setEditText(m_number->currentText() + key);
}

QString TfrmQelPhone::GetAppearance() const
{
    // With nothing selected, the first line is reported, or an empty string when there are no
    // lines.
    if (m_addresses->currentIndex() >= 0)
        return m_addresses->currentText();
    return m_addresses->count() > 0 ? m_addresses->itemText(0) : QString();
}

void TfrmQelPhone::SetAppearance(const QString &appearance)
{
    // Surrounding spaces are ignored, and an unknown name leaves the selection as it was.
    const int index = m_addresses->findText(appearance.trimmed());
    if (index < 0)
        return;
    m_addresses->setCurrentIndex(index);
    // Called even when the index did not change, because in that case the box emits no signal.
    AddressChanged();
}
