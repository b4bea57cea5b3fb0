#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>
#include <vector>

namespace db {

// A list of handlers called in order; unlike a Qt signal, an exception thrown by a handler
// propagates to the code that raised the hook (a before-post handler aborts the post this way).
// A handler bound to a context object is skipped once that object is gone.
template <typename... Args>
class Hook {
public:
    using Handler = std::function<void(Args...)>;

    int connect(Handler handler) { return connect(nullptr, std::move(handler)); }
    int connect(const QObject* context, Handler handler) {
        entries_.push_back(
            {++lastId_, context != nullptr, QPointer<const QObject>(context), std::move(handler)});
        return lastId_;
    }
    void disconnect(int id) {
        std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
    }
    void disconnectAll() { entries_.clear(); }
    bool isEmpty() const { return entries_.empty(); }

    void operator()(Args... args) const {
        // Copy so a handler may connect or disconnect while the hook runs.
        const auto entries = entries_;
        for (const Entry& e : entries) {
            if (e.hasContext && e.context.isNull())
                continue;
            e.handler(args...);
        }
    }

private:
    struct Entry {
        int id;
        bool hasContext;
        QPointer<const QObject> context;
        Handler handler;
    };
    std::vector<Entry> entries_;
    int lastId_ = 0;
};

}  // namespace db
