/*
 * Builds the telephony module. It creates the one TLxTAPI as a child and activates it in the
 * constructor, and it draws the seven state lamps once so every window uses the same icons.
 */
#include "TdmLxXpTapi.h"

#include <QPainter>
#include <QPixmap>

namespace {

// One round lamp per call state, coloured as desk telephones light them.
QIcon lamp(const QColor &color)
{
    // A 16x16 transparent pixmap with an antialiased circle inset by 2.5; the outline is the fill
    // colour darkened by a factor of 1.6.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(color.darker(160));
    painter.setBrush(color);
    painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return QIcon(pixmap);
}

} // namespace

TdmLxXpTapi::TdmLxXpTapi(TLxTAPI::ServiceFactory factory, QObject *parent)
    : QObject(parent)
    , m_tapi(new TLxTAPI(std::move(factory), this))
    , m_phoneStates{
          lamp(QColor(0x9e, 0x9e, 0x9e)),   // idle
          lamp(QColor(0xff, 0xb3, 0x00)),   // in progress
          lamp(QColor(0x2e, 0x7d, 0x32)),   // connected
          lamp(QColor(0x61, 0x61, 0x61)),   // disconnected
          lamp(QColor(0xe5, 0x39, 0x35)),   // offering
          lamp(QColor(0x1e, 0x88, 0xe5)),   // on hold
          lamp(QColor(0x8e, 0x24, 0xaa)),   // queued
      }
{
    // Activation comes last, after the lamps exist; its exception leaves the constructor.
    m_tapi->SetActive(true);
}

QIcon TdmLxXpTapi::PhoneStateIcon(int callState) const
{
    // The list index is the call state. For example, 2 gives the connected lamp, while -1 or 7
    // give an empty icon.
    return callState >= 0 && callState < m_phoneStates.size() ? m_phoneStates.at(callState) : QIcon();
}
