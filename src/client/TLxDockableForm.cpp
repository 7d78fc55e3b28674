#include "TLxDockableForm.h"

#include "ScreenPlacement.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A small stay-on-top tool window whose only frame button is the close box.
constexpr Qt::WindowFlags FloatingFlags = Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint
                                          | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

} // namespace

TLxDockableForm::TLxDockableForm(const QString &caption, QObject *owner, QEvent::Type dockEventType)
    : QWidget(nullptr, FloatingFlags)
    , m_owner(owner)
    , m_dockEventType(dockEventType)
    , m_captionStrip(new QWidget)
    , m_content(new QVBoxLayout)
{
    setWindowTitle(caption);
    setAccessibleName(caption);

    // While docked there is no window frame: a thin strip names the form
    // and takes it out of its site (button or double-click).
    auto *title = new QLabel(caption);
    title->setObjectName(QStringLiteral("captionTitle"));
    auto *floatButton = new QToolButton;
    floatButton->setObjectName(QStringLiteral("floatButton"));
    floatButton->setAutoRaise(true);
    floatButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarNormalButton));
    floatButton->setToolTip(QStringLiteral("Float %1").arg(caption));
    floatButton->setAccessibleName(floatButton->toolTip());
    connect(floatButton, &QToolButton::clicked, this, &TLxDockableForm::undockRequested);
    auto *strip = new QHBoxLayout(m_captionStrip);
    strip->setContentsMargins(4, 0, 0, 0);
    strip->addWidget(title, 1);
    strip->addWidget(floatButton);
    m_captionStrip->installEventFilter(this);
    m_captionStrip->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_captionStrip);
    layout->addLayout(m_content, 1);
}

void TLxDockableForm::SetDocked(bool docked)
{
    m_docked = docked;
    if (docked && m_owner)
        QCoreApplication::postEvent(m_owner, new QEvent(m_dockEventType));
}

// Floating bounds are the client area's, read and written alike, so
// storing and restoring them round-trips whatever frame the window manager
// gives a tool window.
QRect TLxDockableForm::UndockBounds() const
{
    return IsFloating() && isVisible() ? geometry() : m_undockBounds;
}

void TLxDockableForm::SetUndockBounds(const QRect &bounds)
{
    m_undockBounds = bounds;
    if (IsFloating() && isVisible())
        setGeometry(bounds);
}

void TLxDockableForm::SetUndockBound(Bound which, int value)
{
    QRect bounds = UndockBounds();
    switch (which) {
    case Bound::Top: bounds.moveTop(value); break;
    case Bound::Left: bounds.moveLeft(value); break;
    case Bound::Width: bounds.setWidth(value); break;
    case Bound::Height: bounds.setHeight(value); break;
    }
    SetUndockBounds(bounds);
}

void TLxDockableForm::DockInto(QWidget *site)
{
    if (IsFloating() && isVisible())
        m_undockBounds = geometry();
    hide();
    setParent(site, Qt::Widget);
    if (site->layout())
        site->layout()->addWidget(this);
    m_captionStrip->show();
    show();
}

void TLxDockableForm::Float()
{
    if (!IsFloating())
        hide();
    m_captionStrip->hide();
    setParent(nullptr, FloatingFlags);
    setGeometry(ScreenPlacement::ontoScreen(m_undockBounds, ScreenPlacement::Bounds::ClientArea));
    show();
    raise();
}

void TLxDockableForm::closeEvent(QCloseEvent *event)
{
    // Never destroyed by the user: closing a floating form docks it.
    event->ignore();
    if (IsFloating()) {
        m_undockBounds = geometry();
        SetDocked(true);
    }
}

bool TLxDockableForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_captionStrip && event->type() == QEvent::MouseButtonDblClick) {
        Q_EMIT undockRequested();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
