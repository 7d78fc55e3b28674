#pragma once

#include "LayoutInterfaces.h"
#include "TLxDockableForm.h"

class QAbstractItemModel;
class QItemSelectionModel;
class QTableView;

// "Call Display": the live calls as a grid whose current row is the
// current call. It sits docked at the bottom of the main window or floats
// as a small stay-on-top tool window; closing it when it floats docks it.
// Six of the record's fields are shown (appearance, remote number and
// name, direction, trunk, state), in a font of 8 to 16 points.
class TfrmQelCalls : public TLxDockableForm, public ILxCallsLayout
{
    Q_OBJECT

public:
    // The grid shows model with selection as its current row; owner
    // receives WM_DOCK_CALLS when the display wants to dock.
    TfrmQelCalls(QAbstractItemModel *model, QItemSelectionModel *selection, QObject *owner);

    QTableView *Grid() const { return m_grid; }

    // Shows the header while docked, hides it while floating.
    void SetDocked(bool docked) override;

    // ILxCallsLayout
    bool GetDocked() const override { return Docked(); }
    // While docked, the height of the pane that holds the display (set by
    // the owner with SetDockPaneHeight()); while floating, the stored one.
    int GetDockHeight() const override;
    void SetDockHeight(int height) override { m_dockHeight = height; }
    int GetUndockTop() const override { return UndockBounds().top(); }
    void SetUndockTop(int top) override { SetUndockBound(Bound::Top, top); }
    int GetUndockLeft() const override { return UndockBounds().left(); }
    void SetUndockLeft(int left) override { SetUndockBound(Bound::Left, left); }
    int GetUndockWidth() const override { return UndockBounds().width(); }
    void SetUndockWidth(int width) override { SetUndockBound(Bound::Width, width); }
    int GetUndockHeight() const override { return UndockBounds().height(); }
    void SetUndockHeight(int height) override { SetUndockBound(Bound::Height, height); }
    int GetColumnWidth(const QString &path) const override;
    void SetColumnWidth(const QString &path, int width) override;
    // 8, 10, 12, 14 or 16 points with header and row heights of 20 to 28;
    // any other size gives 8 points and 20.
    void SetTextSize(int points) override;
    int GetTextSize() const override { return m_textSize; }

    // The owner reports the height of the docked pane as the user sizes it.
    void SetDockPaneHeight(int height) { m_paneHeight = height; }

Q_SIGNALS:
    // A double-click on a row: the owner answers the call when it can.
    void rowDoubleClicked();
    // A right click: the row under the pointer is current; the owner shows
    // the call menu.
    void callMenuRequested();

private:
    int ColumnForPath(const QString &path) const;

    QTableView *m_grid;
    int m_dockHeight = 100;
    int m_paneHeight = -1;
    int m_textSize = 8;
    QList<int> m_storedWidths;
};
