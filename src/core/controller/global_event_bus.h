#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

// The one event bus between the device link and the rest of the program.
// Any value type may be posted; a subscriber asks for one type. fire() returns
// at once, from any thread, and every subscriber of that type receives the value
// later on the UI loop: values in posting order, subscribers in subscription order.
class GlobalEventBus final : public QObject
{
public:
    // Ends the subscription when destroyed (or cancelled); the subscription also
    // ends when its context object dies.
    class Subscription
    {
    public:
        Subscription() = default;
        ~Subscription() { cancel(); }
        Subscription(Subscription &&other) noexcept : _id(std::exchange(other._id, 0)) { }
        Subscription &operator=(Subscription &&other) noexcept
        {
            if (this != &other) {
                cancel();
                _id = std::exchange(other._id, 0);
            }
            return *this;
        }
        Subscription(const Subscription &) = delete;
        Subscription &operator=(const Subscription &) = delete;

        void cancel();
        bool isActive() const;

    private:
        friend class GlobalEventBus;
        explicit Subscription(quint64 id) : _id(id) { }
        quint64 _id = 0;
    };

    // Created on first use, on the UI thread; lives until the program ends.
    static GlobalEventBus &instance();
    static GlobalEventBus &_getInstance() { return instance(); }

    template<class T>
    void fire(T value)
    {
        _post(std::type_index(typeid(T)), std::make_shared<T>(std::move(value)));
    }

    template<class T, class Handler>
    [[nodiscard]] Subscription on(QObject *context, Handler &&handler)
    {
        return _subscribe(std::type_index(typeid(T)), context,
                          [h = std::forward<Handler>(handler)](const void *value) mutable {
                              h(*static_cast<const T *>(value));
                          });
    }

    // Number of live subscriptions of a type (for tests and diagnostics).
    template<class T>
    int subscriberCount() const
    {
        return _countOf(std::type_index(typeid(T)));
    }

private:
    using Deliver = std::function<void(const void *)>;
    struct Entry
    {
        quint64 id;
        std::type_index type;
        QPointer<QObject> context;
        bool hasContext;
        std::shared_ptr<Deliver> deliver;
        QMetaObject::Connection contextGone;
    };

    GlobalEventBus() = default;
    void _post(std::type_index type, std::shared_ptr<const void> value);
    void _deliver(std::type_index type, const void *value);
    Subscription _subscribe(std::type_index type, QObject *context, Deliver deliver);
    void _remove(quint64 id);
    int _countOf(std::type_index type) const;

    std::vector<Entry> _entries; // in subscription order
    quint64 _nextId = 1;
};
