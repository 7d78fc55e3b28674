#pragma once

#include <QString>

#include <memory>

class ILxCallDialogHost;
class ITBasicCallControl;
class ITCallInfo;

// The calls the transfer and conference dialogs place themselves. They are
// not on the main call list while a dialog looks after them; once it no
// longer does, a call still under way goes to the list, so it is shown,
// can be hung up and is logged.
namespace ConsultationCalls {

// Whether the call is under way: dialed, ringing, connected or held. A
// call whose state cannot be read counts as ended.
bool isLive(const std::shared_ptr<ITCallInfo> &call);

// Hands the call to the host's call list when it is live.
void handOver(ILxCallDialogHost *host, const std::shared_ptr<ITCallInfo> &call,
              const std::shared_ptr<ITBasicCallControl> &control, const QString &dialedNumber);

// Hangs the call up, swallowing failures (it may have ended already); one
// that is still live afterwards is handed over.
void drop(ILxCallDialogHost *host, const std::shared_ptr<ITCallInfo> &call,
          const std::shared_ptr<ITBasicCallControl> &control, const QString &dialedNumber);

} // namespace ConsultationCalls
