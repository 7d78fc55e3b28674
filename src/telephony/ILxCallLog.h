#pragma once

class TLxTapiCall;

// Where call tracking writes each call that ends, before the call leaves
// the list. Reports its own failures to the user; never throws.
class ILxCallLog
{
public:
    virtual ~ILxCallLog() = default;
    virtual void WriteCall(const TLxTapiCall &call) = 0;
};
