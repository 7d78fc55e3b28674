#pragma once

#include <memory>
#include <vector>

template<typename Item>
class TLxCollection;

// Base of the items of a TLxCollection: an item knows its collection, its
// position in it, and the id the collection gave it at creation.
template<typename Item>
class TLxCollectionItem
{
public:
    virtual ~TLxCollectionItem() = default;

    int ID() const { return m_id; }
    TLxCollection<Item> *Collection() const { return m_collection; }
    // The item's current position; it changes when an earlier item is deleted.
    int Index() const { return m_collection ? m_collection->IndexOfItem(static_cast<const Item *>(this)) : -1; }

protected:
    TLxCollectionItem() = default;

private:
    friend class TLxCollection<Item>;
    TLxCollection<Item> *m_collection = nullptr;
    int m_id = -1;
};

// An owned list of items of one class. Ids are handed out in order of
// creation from 0 and never reused while the collection lives; deleting an
// item does not renumber the others.
template<typename Item>
class TLxCollection
{
public:
    TLxCollection() = default;
    TLxCollection(const TLxCollection &) = delete;
    TLxCollection &operator=(const TLxCollection &) = delete;
    virtual ~TLxCollection() = default;

    int Count() const { return int(m_items.size()); }
    Item *Items(int index) const { return m_items.at(std::size_t(index)).get(); }

    // Appends a new empty item with the next id.
    Item *Add()
    {
        auto item = CreateItem();
        item->m_collection = this;
        item->m_id = m_nextId++;
        m_items.push_back(std::move(item));
        return m_items.back().get();
    }

    void Delete(int index) { m_items.erase(m_items.begin() + index); }
    void Clear() { m_items.clear(); }

    // The item whose id is id, or nullptr.
    Item *FindItemID(int id) const
    {
        for (const auto &item : m_items)
            if (item->ID() == id)
                return item.get();
        return nullptr;
    }

    int IndexOfItem(const Item *item) const
    {
        for (std::size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i].get() == item)
                return int(i);
        return -1;
    }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

protected:
    virtual std::unique_ptr<Item> CreateItem() { return std::make_unique<Item>(); }

private:
    std::vector<std::unique_ptr<Item>> m_items;
    int m_nextId = 0;
};
