#include "TLxCallHistoryGrid.h"

#include "TdmQelConfigCnt.h"

#include <QHeaderView>
#include <QStandardItemModel>

namespace {

struct Column
{
    const char *field;
    const char *label;
    int width;
};

const Column Columns[] = {
    {"EventTime", "Call Ended", 112}, {"calcCallType", "Call Type", 100}, {"calcRemoteNbr", "Remote Number", 100},
    {"calcRemoteName", "Remote Name", 100}, {"CallerName", "Caller Name", 100}, {"CallerNbr", "Caller Number", 100},
    {"CalledName", "Called Name", 100}, {"CalledNbr", "Called Number", 100}, {"Trunk", "Trunk", 64},
    {"Account", "Account", 100}, {"Comment", "Comment", 64}, {"CallHistID", "CallHistID", 64},
    {"CallID", "CallID", 100}, {"Posted", "Posted", 40}, {"Connected", "Connected", 58},
    {"Inbound", "Inbound", 46}, {"TimeRing", "TimeRing", 112}, {"TimeHold", "TimeHold", 112},
    {"TimeCall", "Duration", 112}, {"Extension", "Extension", 58}, {"Appearance", "Appearance", 196},
    {"CancelCallWaiting", "CancelCallWaiting", 106}, {"ForceLocal", "ForceLocal", 64},
    {"ForceLongDist", "ForceLongDist", 82}, {"ForceExternal", "ForceExternal", 82}, {"DestAddress", "DestAddress", 196},
};

// The shown columns, in the order of TdmQelConfigCnt::ClientColumnPaths().
const int ShownColumns[] = {0, 1, 2, 3, 18};

} // namespace

TLxCallHistoryGrid::TLxCallHistoryGrid(QWidget *parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("odbgrdCallHist"));
    setAccessibleName(QStringLiteral("Call History"));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setGridStyle(Qt::DotLine);
    setStyleSheet(QStringLiteral("QTableView { background-color: rgb(255, 255, 185); gridline-color: grey; }"));
    setWordWrap(false);
    verticalHeader()->setFixedWidth(11);
    verticalHeader()->setDefaultSectionSize(21);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setFixedHeight(21);
    horizontalHeader()->setHighlightSections(false);
    for (const int column : ShownColumns)
        m_widths.append(Columns[column].width);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        const auto shown = std::find(std::begin(ShownColumns), std::end(ShownColumns), column);
        if (shown != std::end(ShownColumns) && width > 0)
            m_widths[int(shown - std::begin(ShownColumns))] = width;
    });

    // Until the history is opened the grid shows its columns without rows.
    auto *empty = new QStandardItemModel(0, int(std::size(Columns)), this);
    for (int column = 0; column < int(std::size(Columns)); ++column)
        empty->setHeaderData(column, Qt::Horizontal, QString::fromLatin1(Columns[column].label));
    setModel(empty);
}

void TLxCallHistoryGrid::setModel(QAbstractItemModel *model)
{
    QTableView::setModel(model);
    ApplyColumns();
}

void TLxCallHistoryGrid::ApplyColumns()
{
    if (!model())
        return;
    const QList<int> widths = m_widths;   // resizing below reports back into m_widths
    for (int column = 0; column < model()->columnCount(); ++column) {
        const auto shown = std::find(std::begin(ShownColumns), std::end(ShownColumns), column);
        setColumnHidden(column, shown == std::end(ShownColumns));
        if (shown != std::end(ShownColumns))
            setColumnWidth(column, widths.at(int(shown - std::begin(ShownColumns))));
        else if (column < int(std::size(Columns)))
            setColumnWidth(column, Columns[column].width);
    }
    m_widths = widths;
}

int TLxCallHistoryGrid::ColumnWidthByPath(const QString &path) const
{
    const int index = TdmQelConfigCnt::ClientColumnPaths().indexOf(path);
    return index >= 0 && index < m_widths.size() ? m_widths.at(index) : 0;
}

void TLxCallHistoryGrid::SetColumnWidthByPath(const QString &path, int width)
{
    const int index = TdmQelConfigCnt::ClientColumnPaths().indexOf(path);
    if (index < 0 || index >= m_widths.size() || width <= 0)
        return;
    m_widths[index] = width;
    setColumnWidth(ShownColumns[index], width);
}
