#pragma once

#include <QAbstractTableModel>

class TLxTapiDevice;

// The addresses of one device with their four flags, as the configuration
// wizard's grid shows them: "Hide", "Callable", "Internal", "Owner" as
// check boxes and the read-only "Appearance Name". Checking a box writes
// the flag into the address item at once; the settings store is written
// only when the wizard finishes.
class TLxAddressFlagsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { HideColumn, CallableColumn, InternalColumn, OwnerColumn, AppearanceColumn, ColumnCount };
    static constexpr int AppearanceWidth = 64;

    explicit TLxAddressFlagsModel(QObject *parent = nullptr);

    // Shows the addresses of device (none for nullptr).
    void setDevice(TLxTapiDevice *device);

    // The address name, then " - " and the dialable address as the line
    // gives it when that is not blank, cut to AppearanceWidth characters;
    // empty when either cannot be read.
    static QString appearanceName(const class TLxTapiAddress &address);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TLxTapiDevice *m_device = nullptr;
};
