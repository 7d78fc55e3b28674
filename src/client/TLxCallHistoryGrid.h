#pragma once

#include <QTableView>

// The grid of the "Call History" tab: the history's 26 columns, of which
// the call's end, type, remote number and name and its duration are shown,
// on the call display's light yellow with dotted grey lines. The widths of
// the shown columns are kept with the main window's layout, whatever
// model the grid shows.
class TLxCallHistoryGrid : public QTableView
{
    Q_OBJECT

public:
    explicit TLxCallHistoryGrid(QWidget *parent = nullptr);

    // Shows model and applies the grid's columns to it.
    void setModel(QAbstractItemModel *model) override;

    // Width by layout setting path ("Call Queue\Column Log Duration"); 0
    // for a path the grid does not keep, and writing one changes nothing.
    int ColumnWidthByPath(const QString &path) const;
    void SetColumnWidthByPath(const QString &path, int width);

private:
    void ApplyColumns();

    QList<int> m_widths;   // of the shown columns, in layout path order
};
