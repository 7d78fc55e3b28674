#pragma once

#include <QEvent>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QLabel;
class QToolButton;
class QVBoxLayout;

// A window that lives either docked in a site of its owner window or
// floating on its own as a stay-on-top tool window. It moves between the
// two by reparenting, so it keeps its widgets, models and selection.
//
// Docking is the owner's business: the form only says it wants to dock
// (it posts dockEventType() to the owner) or to float (undockRequested());
// the owner then calls DockInto() or Float(). A floating form refuses to
// close: the close box docks it again.
class TLxDockableForm : public QWidget
{
    Q_OBJECT

public:
    TLxDockableForm(const QString &caption, QObject *owner, QEvent::Type dockEventType);

    bool Docked() const { return m_docked; }
    // Stores the flag; true asks the owner to dock the form.
    virtual void SetDocked(bool docked);

    // The bounds the form takes while floating: its own while it floats,
    // the stored ones otherwise.
    QRect UndockBounds() const;
    // Stores the bounds; a floating form also moves there.
    void SetUndockBounds(const QRect &bounds);
    // One edge or extent of the floating bounds, as the layouts store them.
    enum class Bound { Top, Left, Width, Height };
    void SetUndockBound(Bound which, int value);

    // Puts the form into site, filling it, with its caption strip shown.
    void DockInto(QWidget *site);
    // Takes the form out of its site and shows it as a tool window at the
    // floating bounds, moved onto a screen when they lie on none.
    void Float();
    bool IsFloating() const { return isWindow(); }

    // The form's content goes here.
    QVBoxLayout *ContentLayout() const { return m_content; }

Q_SIGNALS:
    // The user asked to take the docked form out of its site.
    void undockRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QObject> m_owner;
    QEvent::Type m_dockEventType;
    bool m_docked = false;
    QRect m_undockBounds;
    QWidget *m_captionStrip;
    QVBoxLayout *m_content;
};
