/*
 * Assembles the Call History tab: a toolbar with Clear, Export and a logging toggle above the
 * history grid, plus a row menu and a double-click that redial a past call. All history work goes
 * to the TdmLxAccCallHist object when one is given; without it the page shows an empty grid with
 * its tools disabled. DialRemote borrows the telephone's current line and dial options for one
 * call, setting them from the history row and restoring them afterwards.
 */
#include "TLxCallHistoryPage.h"

#include "TLxCallHistoryGrid.h"
#include "TLxCallHistoryModel.h"
#include "TLxTelephone.h"
#include "TdmLxAccCallHist.h"

#include <QActionGroup>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TLxCallHistoryPage::TLxCallHistoryPage(TdmLxAccCallHist *history, TLxTelephone *telephone, QWidget *parent)
    : QWidget(parent), m_history(history), m_telephone(telephone), m_grid(new TLxCallHistoryGrid)
{
    setObjectName(QStringLiteral("rtbsCallHist"));
    setProperty("helpContext", HelpContext);

    auto *tools = new QToolBar;
    tools->setObjectName(QStringLiteral("tbCallHist"));
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction *clear = tools->addAction(QStringLiteral("Clear Call History"));
    clear->setObjectName(QStringLiteral("tlbClearHist"));
    clear->setToolTip(clear->text());
    QAction *exportLog = tools->addAction(QStringLiteral("Export Log"));
    exportLog->setObjectName(QStringLiteral("tblLogExport"));
    // Export is only passed on as a signal; the page does not write the log itself.
    connect(exportLog, &QAction::triggered, this, &TLxCallHistoryPage::exportRequested);

    auto *logging = new QMenu(this);
    logging->setObjectName(QStringLiteral("pabLogging"));
    m_loggingOn = logging->addAction(QStringLiteral("Logging O&n"));
    m_loggingOn->setObjectName(QStringLiteral("pumLoggingOn"));
    m_loggingOff = logging->addAction(QStringLiteral("Logging O&ff"));
    m_loggingOff->setObjectName(QStringLiteral("pumLoggingOff"));
    auto *group = new QActionGroup(this);
    for (QAction *item : {m_loggingOn, m_loggingOff}) {
        item->setCheckable(true);
        // The exclusive group makes the two items a radio pair, so one of them is checked once
        // ShowLogging has run.
        group->addAction(item);
    }
    m_loggingButton = new QToolButton;
    m_loggingButton->setObjectName(QStringLiteral("tlbLogging"));
    m_loggingButton->setMenu(logging);
    m_loggingButton->setPopupMode(QToolButton::MenuButtonPopup);
    tools->addWidget(m_loggingButton);
    // The button itself toggles: it chooses the other item.
    connect(m_loggingButton, &QToolButton::clicked, this, [this] {
        (m_loggingOn->isChecked() ? m_loggingOff : m_loggingOn)->trigger();
    });

    m_rowMenu = new QMenu(this);
    m_rowMenu->setObjectName(QStringLiteral("pabCallHistory"));
    QAction *dialRemote = m_rowMenu->addAction(QStringLiteral("Dial Remote"));
    dialRemote->setObjectName(QStringLiteral("pumDialRemote"));
    // The row the menu was opened on, even when the history changes meanwhile.
    connect(dialRemote, &QAction::triggered, this, [this] { DialRemote(m_menuRow); });
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Clicks on empty space, or with no history, open no menu; the clicked row is also made
    // current so the selection shows which call the menu is for.
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        const QModelIndex index = m_grid->indexAt(position);
        if (!index.isValid() || !m_history)
            return;
        m_grid->setCurrentIndex(index);
        // RowId turns the view row into an id that stays fixed, and DialRemote maps it back with
        // RowOf.
        m_menuRow = m_history->Model()->RowId(index.row());
        m_rowMenu->popup(m_grid->viewport()->mapToGlobal(position));
    });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && m_history)
            DialRemote(m_history->Model()->RowId(index.row()));
    });

    if (m_history) {
        m_grid->setModel(m_history->Model());
        // These connections use m_history as their context, so they stop reaching it once it is
        // destroyed.
        connect(clear, &QAction::triggered, m_history, &TdmLxAccCallHist::Clear);
        connect(m_loggingOn, &QAction::triggered, m_history, [this] { m_history->SetLogging(true); });
        connect(m_loggingOff, &QAction::triggered, m_history, [this] { m_history->SetLogging(false); });
        // The check marks follow the history's own loggingChanged rather than the click, so the
        // menu shows the state the history holds.
        connect(m_history, &TdmLxAccCallHist::loggingChanged, this, &TLxCallHistoryPage::ShowLogging);
        ShowLogging(m_history->Logging());
    } else {
        clear->setEnabled(false);
        exportLog->setEnabled(false);
        m_loggingButton->setEnabled(false);
        // Shows On with the button disabled, so the toggle cannot be used.
        ShowLogging(true);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools);
    layout->addWidget(m_grid);
}

void TLxCallHistoryPage::ShowLogging(bool on)
{
    (on ? m_loggingOn : m_loggingOff)->setChecked(true);
    // setChecked does not emit triggered, so showing the state does not call SetLogging again.
    m_loggingButton->setText(on ? QStringLiteral("Logging On") : QStringLiteral("Logging Off"));
}

void TLxCallHistoryPage::DialRemote(qint64 rowId)
{
    if (!m_history)
        return;
    const TLxCallHistoryModel *model = m_history->Model();
    // A row cleared or removed since the menu opened gives -1, and nothing is dialed.
    const int row = model->RowOf(rowId);
    if (row < 0)
        return;
    // Saved so that dialing from the history leaves the user's chosen line and options as they
    // were.
    const int savedLine = m_telephone->GetCurrentAddressIndex();
    const bool savedOptions[] = {m_telephone->GetCancelCallWaiting(), m_telephone->GetForceLocal(),
                                 m_telephone->GetForceLongDistance(), m_telephone->GetForceExternal()};

    const QString appearance = model->Value(row, TLxCallHistoryModel::Appearance).toString().trimmed();
    const TLxAddressList &lines = m_telephone->GetAddressList();
    // Each match overwrites the index, so with duplicate texts the last matching line is used;
    // with no match the current line is kept.
    for (int i = 0; i < lines.size(); ++i)
        if (lines.at(i).text.trimmed() == appearance)
            m_telephone->SetCurrentAddressIndex(i);
    m_telephone->SetCancelCallWaiting(model->Value(row, TLxCallHistoryModel::CancelCallWaiting).toBool());
    m_telephone->SetForceLocal(model->Value(row, TLxCallHistoryModel::ForceLocal).toBool());
    m_telephone->SetForceLongDistance(model->Value(row, TLxCallHistoryModel::ForceLongDist).toBool());
    m_telephone->SetForceExternal(model->Value(row, TLxCallHistoryModel::ForceExternal).toBool());
    // The dialed destination is preferred, and the remote number is used when it is blank.
    QString number = model->Value(row, TLxCallHistoryModel::DestAddress).toString().trimmed();
    if (number.isEmpty())
        number = model->Value(row, TLxCallHistoryModel::RemoteNumber).toString().trimmed();
    // The result is ignored: the settings below are restored whether or not a call was placed.
    m_telephone->DialText(number);

    m_telephone->SetCurrentAddressIndex(savedLine);
    m_telephone->SetCancelCallWaiting(savedOptions[0]);
    m_telephone->SetForceLocal(savedOptions[1]);
    m_telephone->SetForceLongDistance(savedOptions[2]);
    m_telephone->SetForceExternal(savedOptions[3]);
}
