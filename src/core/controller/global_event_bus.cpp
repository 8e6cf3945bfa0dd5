/*
 * Implements the bus's registry. Each subscription is an entry in a vector kept in subscription
 * order, holding a numeric id, a type key, an optional guarded context and a shared delivery
 * function. fire() wraps the value in a shared pointer, and _post queues a call on the bus's
 * thread, where _deliver runs each matching entry's function in order. A Subscription holds only
 * the id, so cancel, isActive and a context's destroyed signal all reach the single instance and
 * act through a lookup by id.
 */
#include "global_event_bus.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>

GlobalEventBus &GlobalEventBus::instance()
{
    // Never deleted: subscriptions may end during static destruction.
    static GlobalEventBus *bus = new GlobalEventBus;
    return *bus;
}

void GlobalEventBus::Subscription::cancel()
{
    // Id 0 marks an empty, moved-from or already cancelled handle; ids start at 1, so 0 never
    // names an entry.
    if (_id != 0) {
        GlobalEventBus::instance()._remove(_id);
        _id = 0;
    }
}

bool GlobalEventBus::Subscription::isActive() const
{
    if (_id == 0)
        return false;
    const auto &entries = GlobalEventBus::instance()._entries;
    return std::any_of(entries.begin(), entries.end(), [this](const Entry &e) {
        // An entry whose context pointer is already null counts as inactive, even before its
        // destroyed handler has removed it.
        return e.id == _id && (!e.hasContext || e.context);
    });
}

void GlobalEventBus::_post(std::type_index type, std::shared_ptr<const void> value)
{
    // A queued call keeps posting order and hops to the bus's (UI) thread.
    QMetaObject::invokeMethod(
            this, [this, type, value = std::move(value)] { _deliver(type, value.get()); },
            Qt::QueuedConnection);
}

void GlobalEventBus::_deliver(std::type_index type, const void *value)
{
    // Handlers may subscribe or unsubscribe while we deliver: walk a snapshot and
    // skip entries that are gone by the time their turn comes.
    std::vector<quint64> ids;
    for (const Entry &e : _entries)
        if (e.type == type)
            ids.push_back(e.id);
    for (quint64 id : ids) {
        auto it = std::find_if(_entries.begin(), _entries.end(),
                               [id](const Entry &e) { return e.id == id; });
        // An entry removed by an earlier handler in this same delivery, or whose context is
        // already null, is passed over.
        if (it == _entries.end() || (it->hasContext && !it->context))
            continue;
        std::shared_ptr<Deliver> deliver = it->deliver; // survives a self-unsubscribe
        (*deliver)(value);
    }
}

GlobalEventBus::Subscription GlobalEventBus::_subscribe(std::type_index type, QObject *context,
                                                        Deliver deliver)
{
    // Ids only grow, so an id freed by _remove is not given to a later subscription.
    const quint64 id = _nextId++;
    Entry entry{id, type, context, context != nullptr,
                std::make_shared<Deliver>(std::move(deliver)), {}};
    if (context)
        entry.contextGone =
                QObject::connect(context, &QObject::destroyed, this, [this, id] { _remove(id); });
    _entries.push_back(std::move(entry));
    return Subscription(id);
}

void GlobalEventBus::_remove(quint64 id)
{
    auto it = std::find_if(_entries.begin(), _entries.end(),
                           [id](const Entry &e) { return e.id == id; });
    if (it == _entries.end())
        return;
    // Dropping the destroyed connection means the context's later destruction no longer calls back
    // into the bus for this id.
    QObject::disconnect(it->contextGone);
    _entries.erase(it);
}

int GlobalEventBus::_countOf(std::type_index type) const
{
    return int(std::count_if(_entries.begin(), _entries.end(), [type](const Entry &e) {
        return e.type == type && (!e.hasContext || e.context);
    }));
}
