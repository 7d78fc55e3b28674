#pragma once

#include "TLxCollection.h"
#include "TLxTapiCall.h"

#include <memory>

class ITCallInfo;

// The live calls. Owned by the main window; call tracking adds a call when
// it first hears of it and deletes it once it is disconnected and logged.
class TLxTapiCalls : public TLxCollection<TLxTapiCall>
{
public:
    // The position of the call, or -1. A call is found by identity, or by
    // its trunk: two call objects on the same address and the same trunk
    // number above 0 are the same call, and the first such item wins. A
    // call transferred to another line keeps its trunk but is a call of
    // its own there.
    int IndexOf(const std::shared_ptr<ITCallInfo> &callInfo) const;
};
