/*
 * Presents the addresses of one telephony device as a table. Each row is the address at that index
 * in the device's address list. Four check-box columns read and write that address's flags
 * directly, and a fifth, read-only column shows its appearance text. setDevice swaps the device
 * inside a model reset so attached views refetch everything, and with no device the table is
 * empty. Edits change the address objects at once and emit dataChanged for the single cell;
 * nothing here stores them.
 */
#include "TLxAddressFlagsModel.h"

#include "ITAddress.h"
#include "TLxTapiDevice.h"
#include "TapiReads.h"

TLxAddressFlagsModel::TLxAddressFlagsModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void TLxAddressFlagsModel::setDevice(TLxTapiDevice *device)
{
    // The reset brackets the pointer change so views drop every index into the old device before
    // rowCount reads the new one; assigning without it would leave views with stale row counts.
    beginResetModel();
    m_device = device;
    endResetModel();
}

QString TLxAddressFlagsModel::appearanceName(const TLxTapiAddress &address)
{
    // A null line yields an empty appearance instead of reaching the getters.
    const auto line = address.Address();
    if (!line)
        return {};
    // Both reads share one catch, so a failure reading the dialable address discards the name too.
    try {
        const QString name = line->get_AddressName();
        const QString dialable = line->get_DialableAddress();
        const QString text = dialable.trimmed().isEmpty() ? name : name + QLatin1String(" - ") + dialable;
        // Truncates to AppearanceWidth (64) characters, so a long name can cut off the separator
        // and the dialable part entirely.
        return text.left(AppearanceWidth);
    } catch (const TapiError &) {
        return {};
    }
}

int TLxAddressFlagsModel::rowCount(const QModelIndex &parent) const
{
    // Valid parents have no children; the count follows the device's address list live, so that
    // list must not change outside a reset.
    return parent.isValid() || !m_device ? 0 : m_device->Addresses()->Count();
}

int TLxAddressFlagsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TLxAddressFlagsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_device)
        return {};
    // Rows map straight to indexes in the device's address list, the same list rowCount reports.
    const TLxTapiAddress *address = m_device->Addresses()->Items(index.row());
    // The appearance column answers only DisplayRole, so it never shows a check box.
    if (index.column() == AppearanceColumn)
        return role == Qt::DisplayRole ? QVariant(appearanceName(*address)) : QVariant();
    // Flag columns answer only CheckStateRole and carry no display text.
    if (role != Qt::CheckStateRole)
        return {};
    bool flag = false;
    switch (index.column()) {
    case HideColumn: flag = address->Hide(); break;
    case CallableColumn: flag = address->CanMakeCall(); break;
    case InternalColumn: flag = address->AddrInternal(); break;
    case OwnerColumn: flag = address->AddrOwner(); break;
    }
    return flag ? Qt::Checked : Qt::Unchecked;
}

bool TLxAddressFlagsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Rejects edits with no device, with any role but check state, and on the read-only appearance
    // column.
    if (!index.isValid() || !m_device || role != Qt::CheckStateRole || index.column() == AppearanceColumn)
        return false;
    TLxTapiAddress *address = m_device->Addresses()->Items(index.row());
    // Only Qt::Checked sets the flag; a partially checked value clears it.
    const bool flag = value.toInt() == Qt::Checked;
    switch (index.column()) {
    case HideColumn: address->SetHide(flag); break;
    case CallableColumn: address->SetCanMakeCall(flag); break;
    case InternalColumn: address->SetAddrInternal(flag); break;
    case OwnerColumn: address->SetAddrOwner(flag); break;
    }
    // Only this cell and only the check-state role change, since no other column is derived from
    // the flag.
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

// The appearance column is enabled but not checkable; the other columns get ItemIsUserCheckable so
// views route clicks into setData.
Qt::ItemFlags TLxAddressFlagsModel::flags(const QModelIndex &index) const
{
    if (index.column() == AppearanceColumn)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}

QVariant TLxAddressFlagsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display headers are named; the wizard hides the vertical header.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case HideColumn: return QStringLiteral("Hide");
    case CallableColumn: return QStringLiteral("Callable");
    case InternalColumn: return QStringLiteral("Internal");
    case OwnerColumn: return QStringLiteral("Owner");
    case AppearanceColumn: return QStringLiteral("Appearance Name");
    }
    return {};
}
