/*
 * Builds the calls grid on a shared model and selection model, showing six of the model's fields
 * and hiding the rest. It keeps a width per shown column for the layout settings. Stored widths
 * are indexed like ShownColumns and like the settings' column paths, follow the user's drags, and
 * are pushed to the grid by SetColumnWidth. SetTextSize scales font, header height and row height
 * together.
 */
#include "TfrmQelCalls.h"

#include "ClientEvents.h"
#include "TLxCallListModel.h"
#include "TdmQelConfigCnt.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

namespace {

using Field = TLxCallListModel::Field;

// The shown columns, in the order of their width settings
// (TdmQelConfigCnt::CallsColumnPaths()).
const Field ShownColumns[] = {TLxCallListModel::fldAppearance, TLxCallListModel::fldRemoteNumber,
                              TLxCallListModel::fldRemoteName,  TLxCallListModel::fldCilDirection,
                              TLxCallListModel::fldCilTrunk,    TLxCallListModel::fldCallStateDesc};

// The widths rely on the field enumeration's order: appearance 90, origin and state 94, trunk 64,
// any field from caller-ID name through calling-party ID 196, and all others 128.
int columnDefaultWidth(int column)
{
    switch (column) {
    case TLxCallListModel::fldAppearance:
        return 90;
    case TLxCallListModel::fldCilOrigin:
    case TLxCallListModel::fldCallState:
        return 94;
    case TLxCallListModel::fldCilTrunk:
        return 64;
    default:
        return column >= TLxCallListModel::fldCisCallerIdName && column <= TLxCallListModel::fldCisCallingPartyId ? 196 : 128;
    }
}

} // namespace

TfrmQelCalls::TfrmQelCalls(QAbstractItemModel *model, QItemSelectionModel *selection, QObject *owner)
    : TLxDockableForm(QStringLiteral("Call Display"), owner, ClientEvents::WM_DOCK_CALLS)
    , m_grid(new QTableView)
{
    setObjectName(QStringLiteral("frmQelCalls"));
    resize(690, 78);

    m_grid->setObjectName(QStringLiteral("odbgrdCalls"));
    m_grid->setAccessibleName(QStringLiteral("Calls"));
    m_grid->setModel(model);
    m_grid->setSelectionModel(selection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setGridStyle(Qt::DotLine);
    m_grid->setStyleSheet(QStringLiteral("QTableView { background-color: rgb(255, 255, 185); gridline-color: red; }"));
    m_grid->setWordWrap(false);
    // The row indicator column: a narrow vertical header without numbers.
    m_grid->verticalHeader()->setFixedWidth(11);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->horizontalHeader()->setHighlightSections(false);
    // Model columns are taken to be numbered like TLxCallListModel fields; every one gets a
    // default width, and all but the six in ShownColumns are hidden.
    for (int column = 0; column < TLxCallListModel::FieldCount; ++column) {
        m_grid->setColumnWidth(column, columnDefaultWidth(column));
        m_grid->setColumnHidden(column, std::find(std::begin(ShownColumns), std::end(ShownColumns), column)
                                            == std::end(ShownColumns));
    }
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        // The menu acts on the call it was opened on.
        const QModelIndex index = m_grid->indexAt(position);
        // A click on empty space leaves the selection alone, but the menu is still requested.
        if (index.isValid())
            m_grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect
                                                                 | QItemSelectionModel::Rows);
        Q_EMIT callMenuRequested();
    });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &TfrmQelCalls::rowDoubleClicked);
    ContentLayout()->addWidget(m_grid);

    // The stored widths are seeded from the defaults, so GetColumnWidth has a value before any
    // settings load or drag.
    for (const Field column : ShownColumns)
        m_storedWidths.append(columnDefaultWidth(column));
    // The widths the user drags are the ones kept; a grid that was never
    // laid out keeps the stored ones.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        const auto shown = std::find(std::begin(ShownColumns), std::end(ShownColumns), column);
        // Hidden columns report width 0; the guard keeps them, and columns outside ShownColumns,
        // from overwriting stored values.
        if (shown != std::end(ShownColumns) && width > 0)
            m_storedWidths[int(shown - std::begin(ShownColumns))] = width;
    });
    SetTextSize(8);
}

void TfrmQelCalls::SetDocked(bool docked)
{
    m_grid->horizontalHeader()->setVisible(docked);
    TLxDockableForm::SetDocked(docked);
}

int TfrmQelCalls::GetDockHeight() const
{
    // m_paneHeight is -1 until the owner reports a docked pane, so a fresh or floating display
    // returns m_dockHeight, initially 100.
    if (Docked() && !IsFloating() && m_paneHeight > 0)
        return m_paneHeight;
    return m_dockHeight;
}

int TfrmQelCalls::ColumnForPath(const QString &path) const
{
    const int index = TdmQelConfigCnt::CallsColumnPaths().indexOf(path);
    // Only the first six paths map to shown columns; any later or unknown path gives -1.
    return index >= 0 && index < int(std::size(ShownColumns)) ? index : -1;
}

int TfrmQelCalls::GetColumnWidth(const QString &path) const
{
    const int index = ColumnForPath(path);
    // Unknown paths read as width 0.
    if (index < 0)
        return 0;
    return m_storedWidths.at(index);
}

void TfrmQelCalls::SetColumnWidth(const QString &path, int width)
{
    const int index = ColumnForPath(path);
    if (index < 0)
        return;
    // A zero or negative width is still stored and read back, but the grid keeps its current
    // width.
    m_storedWidths[index] = width;
    if (width > 0)
        m_grid->setColumnWidth(ShownColumns[index], width);
}

void TfrmQelCalls::SetTextSize(int points)
{
    static const int Sizes[] = {8, 10, 12, 14, 16};
    // Any size outside the list falls back to 8 points.
    if (std::find(std::begin(Sizes), std::end(Sizes), points) == std::end(Sizes))
        points = 8;
    m_textSize = points;
    // Heights grow one pixel per point: 12 points gives 20 + 4 = 24 for the header and for each
    // row.
    const int rowHeight = 20 + (points - 8);
    QFont font = m_grid->font();
    font.setPointSize(points);
    m_grid->setFont(font);
    m_grid->horizontalHeader()->setFixedHeight(rowHeight);
    m_grid->verticalHeader()->setMinimumSectionSize(rowHeight);
    m_grid->verticalHeader()->setDefaultSectionSize(rowHeight);
}
