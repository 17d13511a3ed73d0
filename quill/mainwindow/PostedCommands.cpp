/*
 * Keeps two tables of window openers, one keyed by a (group, item) pair and one by a DirectWindow
 * value, and opens a window from them at once or queues it for later. A key counts as registered
 * only while its stored function is non-empty, so an empty opener leaves the command disabled.
 * Post checks this before queuing, and the queued call reaches the owner through Dispatch.
 */
#include "PostedCommands.h"

#include <QMetaObject>
#include <QPointer>

void PostedCommands::RegisterPosted(std::int16_t group, std::int16_t item, Opener open) {
    // Registering the same pair again replaces the earlier opener.
    posted_[{group, item}] = std::move(open);
}

void PostedCommands::RegisterDirect(DirectWindow window, Opener open) { direct_[window] = std::move(open); }

bool PostedCommands::HasPosted(std::int16_t group, std::int16_t item) const {
    const auto found = posted_.find({group, item});
    return found != posted_.end() && found->second;
}

bool PostedCommands::HasDirect(DirectWindow window) const {
    const auto found = direct_.find(window);
    return found != direct_.end() && found->second;
}

bool PostedCommands::Open(std::int16_t group, std::int16_t item, const OpenerCall& call) const {
    if (!HasPosted(group, item)) return false;
    posted_.at({group, item})(call);
    return true;
}

bool PostedCommands::Open(DirectWindow window, const OpenerCall& call) const {
    if (!HasDirect(window)) return false;
    direct_.at(window)(call);
    return true;
}

void PostedCommands::Post(std::int16_t group, std::int16_t item) {
    if (!HasPosted(group, item)) return;
    // Queued, so the menu has closed and the handler returned before it runs.
    QMetaObject::invokeMethod(
        this,
        [this, group, item] {
            // Dispatch is read when the queued call runs, not when it is posted; while it is unset
            // the call does nothing. With this as the context object, Qt drops the call if the
            // object is destroyed before it runs.
            if (Dispatch) Dispatch(group, item);
        },
        Qt::QueuedConnection);
}
