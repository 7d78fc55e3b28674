/*
 * Runs lastReleased() with a per-thread nesting depth; past 32 nested releases, objects are queued
 * and drained by the outermost call.
 */
#include "RefCounted.h"

#include <vector>

namespace VBScript {

void RefCounted::destroy(RefCounted *object) noexcept
{
    thread_local int depth = 0;
    thread_local std::vector<RefCounted *> pending;
    if (depth >= 32) {
        pending.push_back(object);
        return;
    }
    ++depth;
    object->lastReleased();
    // Only the outermost call drains, so queued objects are freed on a shallow stack.
    if (depth == 1) {
        while (!pending.empty()) {
            RefCounted *next = pending.back();
            pending.pop_back();
            next->lastReleased();
        }
    }
    --depth;
}

} // namespace VBScript
