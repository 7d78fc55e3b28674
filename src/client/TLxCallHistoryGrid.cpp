/*
 * Sets up a read-only table with single-row selection over the call history model and hides every
 * column except the five in ShownColumns. The widths of those five are kept in m_widths, indexed
 * in layout path order, so they outlast a change of model. The header's resize signal writes into
 * m_widths, ApplyColumns writes it back onto each new model, and the by-path accessors map a
 * layout path to a slot.
 */
#include "TLxCallHistoryGrid.h"

#include "TLxCallHistoryModel.h"
#include "TdmQelConfigCnt.h"

#include <QHeaderView>

namespace {

// The columns' widths, in the history's column order.
const int Widths[] = {112, 100, 100, 100, 100, 100, 100, 100, 64, 100, 64, 64, 100,
                      40,  58,  46,  112, 112, 112, 58,  196, 106, 64, 82, 82, 196};
// Makes Widths[column] valid for every history column, including each entry of ShownColumns.
static_assert(std::size(Widths) == TLxCallHistoryModel::ColumnCount);

// The shown columns, in the order of TdmQelConfigCnt::ClientColumnPaths().
const int ShownColumns[] = {TLxCallHistoryModel::EventTime, TLxCallHistoryModel::CallType,
                            TLxCallHistoryModel::RemoteNumber, TLxCallHistoryModel::RemoteName,
                            TLxCallHistoryModel::TimeCall};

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
    // Seeds the kept widths from the defaults, one slot for each shown column.
    for (const int column : ShownColumns)
        m_widths.append(Widths[column]);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        const auto shown = std::find(std::begin(ShownColumns), std::end(ShownColumns), column);
        // Widths of zero or less are not kept, so a stored width is always one the column can be
        // shown at.
        if (shown != std::end(ShownColumns) && width > 0)
            m_widths[int(shown - std::begin(ShownColumns))] = width;
    });

    // Without a database the grid shows the history's columns, no rows.
    setModel(new TLxCallHistoryModel(this));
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
        // Hides every column not in ShownColumns; any column beyond Widths, from a wider model,
        // keeps whatever width the view gives it.
        setColumnHidden(column, shown == std::end(ShownColumns));
        if (shown != std::end(ShownColumns))
            setColumnWidth(column, widths.at(int(shown - std::begin(ShownColumns))));
        else if (column < int(std::size(Widths)))
            setColumnWidth(column, Widths[column]);
    }
    // Restores the copy, undoing whatever the resize signals wrote into m_widths during the loop.
    m_widths = widths;
}

int TLxCallHistoryGrid::ColumnWidthByPath(const QString &path) const
{
    const int index = TdmQelConfigCnt::ClientColumnPaths().indexOf(path);
    // Example: a path absent from ClientColumnPaths gives indexOf -1, and the result is 0.
    return index >= 0 && index < m_widths.size() ? m_widths.at(index) : 0;
}

void TLxCallHistoryGrid::SetColumnWidthByPath(const QString &path, int width)
{
    const int index = TdmQelConfigCnt::ClientColumnPaths().indexOf(path);
    if (index < 0 || index >= m_widths.size() || width <= 0)
        return;
    m_widths[index] = width;
    // This relies on ClientColumnPaths listing the paths in ShownColumns' order; the index check
    // against m_widths keeps ShownColumns[index] in range.
    setColumnWidth(ShownColumns[index], width);
}
